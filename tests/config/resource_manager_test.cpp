// Tests of the configuration store: resources, raw values, the dump.
#include "config/resource_manager.h"

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "config/sample_configuration.h"
#include "format/resource_ids.h"
#include "helpers/chosen_resources.h"
#include "helpers/trace_capture.h"
#include "platform/conventions.h"
#include "support/file_tools.h"

namespace {

// The first entry is the sample's one-byte NUL key. Its explicit length, 13 characters of prefix
// plus the NUL plus '=', makes 15, which keeps the NUL and the '=' that follows it.
std::vector<std::string> sampleDumpProperties() {
    return {
        std::string(" - Property: \0=", 15),
        " - Property: arguments=a2b",
        " - Property: bundledvm=jre",
        " - Property: classpath=program.jar;lib\\comm.jar",
        " - Property: currentdir=",
        " - Property: embedjar=false",
        " - Property: javapropertiescount=0",
        " - Property: jvmsearch=registry;javahome;jrepath;jdkpath;exepath;jview",
        " - Property: mainclassname=JFrame",
        " - Property: maxversion=",
        " - Property: minversion=1.4",
        " - Property: skel_Debug=0",
        " - Property: skel_Message=No compatible Java version has been found on your computer. Do you want to "
        "download it?",
        " - Property: skel_SingleProcess=0",
        " - Property: skel_URL=http://www.java.com",
    };
}

// Without an archive resource, the store's last error names the missing archive and baseDirectory
// stays empty. The dump is four header lines followed by one line per property in key order.
TEST(ResourceManagerTest, SampleConfigurationDumpWithoutArchive) {
    ChosenResources resources(sampleConfigurationText());
    ChosenStore store;
    EXPECT_EQ(store.getLastError(), "Can't find JAR resource!");
    EXPECT_FALSE(store.hasArchive());
    const Configuration configuration = readConfiguration(store);
    EXPECT_EQ(configuration.baseDirectory, "");
    TraceCapture capture;
    store.traceConfiguration(configuration.baseDirectory);
    std::vector<std::string> expected = {
        "ResourceManager resource configuration:",
        " - Resource category: JAVA",
        " - Current directory: ",
        " - Property count: 15",
    };
    for (const std::string& line : sampleDumpProperties()) {
        expected.push_back(line);
    }
    EXPECT_EQ(capture.lines(), expected);
}

// With an archive and an empty currentdir, baseDirectory is the executable directory, and the dump
// shows it. Four header lines plus 15 properties make 19 lines.
TEST(ResourceManagerTest, SampleConfigurationDumpWithArchiveShowsTheExecutableDirectory) {
    ChosenResources resources(sampleConfigurationText(), "PK");
    ChosenStore store;
    EXPECT_EQ(store.getLastError(), "");
    EXPECT_TRUE(store.hasArchive());
    const Configuration configuration = readConfiguration(store);
    TraceCapture capture;
    store.traceConfiguration(configuration.baseDirectory);
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[2], " - Current directory: " + FileTools::getExecutableDirectory());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()), sampleDumpProperties());
}

// The dump reflects changes made after loading: two loaded keys plus one set key give a count of
// 3, listed in sorted key order.
TEST(ResourceManagerTest, DumpShowsTheStateAtTheTimeOfTheCall) {
    ChosenResources resources(std::string("b=2\na=1\n"), "");
    ChosenStore store;
    store.setProperty("arguments", "x y");
    TraceCapture capture;
    store.traceConfiguration("");
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], " - Property count: 3");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
              (std::vector<std::string>{" - Property: a=1", " - Property: arguments=x y", " - Property: b=2"}));
}

// A missing configuration resource leaves the store empty, and hasArchive is false even though an
// archive resource was given. The configuration read from it falls back to an empty main class, an
// empty base directory, no Java properties and no embedding.
TEST(ResourceManagerTest, MissingPropertiesResourceLeavesAnEmptyStore) {
    ChosenResources resources(std::nullopt, "PK");
    ChosenStore store;
    EXPECT_EQ(store.getLastError(), "Can't find resource 'main name'");
    EXPECT_EQ(store.getProperty("mainclassname"), "");
    EXPECT_FALSE(store.hasArchive());
    const Configuration configuration = readConfiguration(store);
    EXPECT_EQ(configuration.mainClass, "");
    EXPECT_EQ(configuration.baseDirectory, "");
    EXPECT_TRUE(configuration.javaProperties.empty());
    EXPECT_FALSE(configuration.embedsArchive);
    TraceCapture capture;
    store.traceConfiguration(configuration.baseDirectory);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"ResourceManager resource configuration:", " - Resource category: JAVA",
                                        " - Current directory: ", " - Property count: 0"}));
}

// After the reset, neither resource is found, and a store built now reports the missing
// configuration resource.
TEST(ResourceManagerTest, TheTestProgramItselfCarriesNoResources) {
    platform::resetTestResources();
    EXPECT_FALSE(platform::findResource(format::resourceType, format::configurationId));
    EXPECT_FALSE(platform::findResource(format::resourceType, format::archiveId));
    ChosenStore store;
    EXPECT_EQ(store.getLastError(), "Can't find resource 'main name'");
}

// The store looks up the type and the two ids it is given, so the configuration under the default
// type is never read. Resetting the resources after construction leaves the values in place, which
// shows they are read in the constructor.
TEST(ResourceManagerTest, ResourcesAreLookedUpByTheGivenTypeAndIds) {
    platform::setTestResource("OTHER", 7, std::string("mainclassname=Seven\n"));
    platform::setTestResource("OTHER", 8, std::string("jar"));
    platform::setTestResource(format::resourceType, format::configurationId, std::string("mainclassname=Wrong\n"));
    ResourceManager store("OTHER", 7, 8);
    platform::resetTestResources();
    EXPECT_EQ(store.getProperty("mainclassname"), "Seven");
    EXPECT_EQ(store.getLastError(), "");
    TraceCapture capture;
    store.traceConfiguration("");
    EXPECT_TRUE(capture.has(" - Resource category: OTHER"));
}

// Lookups need the exact key and return "" when it is missing. setProperty replaces an existing
// value or adds a new key.
TEST(ResourceManagerTest, PropertiesAreExactAndCaseSensitive) {
    ChosenResources resources(sampleConfigurationText());
    ChosenStore store;
    EXPECT_EQ(store.getProperty("mainclassname"), "JFrame");
    EXPECT_EQ(store.getProperty("MainClassName"), "");
    EXPECT_EQ(store.getProperty("absent"), "");
    EXPECT_EQ(store.getProperty("classpath"), "program.jar;lib\\comm.jar");
    store.setProperty("arguments", "\"a b\" c");
    EXPECT_EQ(store.getProperty("arguments"), "\"a b\" c");
    store.setProperty("new", "value");
    EXPECT_EQ(store.getProperty("new"), "value");
}

}  // namespace
