// Tests of the configuration store: resources, Java system properties, working directory, the dump.
#include "config/resource_manager.h"

#include <gtest/gtest.h>

#include "config/sample_configuration.h"
#include "format/resource_ids.h"
#include "helpers/chosen_resources.h"
#include "helpers/trace_capture.h"
#include "helpers/variable_override.h"
#include "platform/conventions.h"
#include "platform/environment.h"
#include "support/file_tools.h"

namespace {

// The separator as a configuration text writes it: a backslash is doubled there.
std::string escapedSeparator() {
    return platform::directorySeparator == '\\' ? "\\\\" : "/";
}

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

TEST(ResourceManagerTest, SampleConfigurationDumpWithoutArchive) {
    ChosenResources resources(sampleConfigurationText());
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    EXPECT_EQ(store.getLastError(), "Can't find JAR resource!");
    EXPECT_EQ(store.getCurrentDirectory(), "");
    TraceCapture capture;
    store.traceConfiguration();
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

TEST(ResourceManagerTest, SampleConfigurationDumpWithArchiveShowsTheExecutableDirectory) {
    ChosenResources resources(sampleConfigurationText(), "PK");
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    EXPECT_EQ(store.getLastError(), "");
    TraceCapture capture;
    store.traceConfiguration();
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[2], " - Current directory: " + FileTools::getExecutableDirectory());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()), sampleDumpProperties());
}

TEST(ResourceManagerTest, DumpShowsTheStateAtTheTimeOfTheCall) {
    ChosenResources resources(std::string("b=2\na=1\n"), "");
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    store.setProperty("arguments", "x y");
    TraceCapture capture;
    store.traceConfiguration();
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], " - Property count: 3");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
              (std::vector<std::string>{" - Property: a=1", " - Property: arguments=x y", " - Property: b=2"}));
}

TEST(ResourceManagerTest, MissingPropertiesResourceLeavesAnEmptyStore) {
    ChosenResources resources(std::nullopt, "PK");
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    EXPECT_EQ(store.getLastError(), "Can't find resource 'main name'");
    EXPECT_EQ(store.getProperty("mainclassname"), "");
    EXPECT_EQ(store.getMainClass(), "");
    EXPECT_EQ(store.getCurrentDirectory(), "");
    EXPECT_TRUE(store.getJavaProperties().empty());
    EXPECT_FALSE(store.isJarEmbedded());
    TraceCapture capture;
    store.traceConfiguration();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"ResourceManager resource configuration:",
                                                         " - Resource category: JAVA", " - Current directory: ",
                                                         " - Property count: 0"}));
}

TEST(ResourceManagerTest, TheTestProgramItselfCarriesNoResources) {
    platform::resetTestResources();
    EXPECT_FALSE(platform::findResource(format::resourceType, format::configurationId));
    EXPECT_FALSE(platform::findResource(format::resourceType, format::archiveId));
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    EXPECT_EQ(store.getLastError(), "Can't find resource 'main name'");
}

TEST(ResourceManagerTest, ResourcesAreLookedUpByTheGivenTypeAndIds) {
    platform::setTestResource("OTHER", 7, std::string("mainclassname=Seven\n"));
    platform::setTestResource("OTHER", 8, std::string("jar"));
    platform::setTestResource(format::resourceType, format::configurationId, std::string("mainclassname=Wrong\n"));
    ResourceManager store("OTHER", 7, 8);
    platform::resetTestResources();
    EXPECT_EQ(store.getMainClass(), "Seven");
    EXPECT_EQ(store.getLastError(), "");
    TraceCapture capture;
    store.traceConfiguration();
    EXPECT_TRUE(capture.has(" - Resource category: OTHER"));
}

TEST(ResourceManagerTest, PropertiesAreExactAndCaseSensitive) {
    ChosenResources resources(sampleConfigurationText());
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    EXPECT_EQ(store.getMainClass(), "JFrame");
    EXPECT_EQ(store.getProperty("mainclassname"), "JFrame");
    EXPECT_EQ(store.getProperty("MainClassName"), "");
    EXPECT_EQ(store.getProperty("absent"), "");
    EXPECT_EQ(store.getProperty("classpath"), "program.jar;lib\\comm.jar");
    store.setProperty("arguments", "\"a b\" c");
    EXPECT_EQ(store.getProperty("arguments"), "\"a b\" c");
    store.setProperty("new", "value");
    EXPECT_EQ(store.getProperty("new"), "value");
}

TEST(ResourceManagerTest, CurrentDirectoryIsTheExecutableDirectoryJoinedWithCurrentdir) {
    const std::string exe = FileTools::getExecutableDirectory();
    const std::string s(1, platform::directorySeparator);
    struct Case {
        std::string configuration;
        std::string expected;
    };
    const Case cases[] = {
        {"mainclassname=M\n", exe},
        {"currentdir=\n", exe},
        {"currentdir=app\n", exe + "app"},
        {"currentdir=app" + escapedSeparator() + "\n", exe + "app" + s},
        {"currentdir=.." + escapedSeparator() + "up\n", exe + ".." + s + "up"},
    };
    for (const Case& c : cases) {
        ChosenResources resources(c.configuration, "");
        ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
        EXPECT_EQ(store.getCurrentDirectory(), c.expected) << c.configuration;
    }
}

struct JavaPropertyCase {
    std::string configuration;
    std::vector<std::pair<std::string, std::string>> expected;
};

std::vector<std::pair<std::string, std::string>> javaPropertiesOf(const std::string& configuration,
                                                                  std::optional<std::string> archive = "PK") {
    ChosenResources resources(configuration, std::move(archive));
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    std::vector<std::pair<std::string, std::string>> result;
    for (const JavaProperty& property : store.getJavaProperties()) {
        result.emplace_back(property.getName(), property.getValue());
    }
    return result;
}

TEST(ResourceManagerTest, JavaPropertiesWithVariables) {
    VariableOverride set("KARVELO_TEST_SET", "fromenv");
    VariableOverride unset("KARVELO_TEST_UNSET", std::nullopt);
    const std::string exe = FileTools::getExecutableDirectory();
    const std::string name = FileTools::getExecutableFileName();
    const std::string computer = FileTools::getComputerName();
    const JavaPropertyCase cases[] = {
        // A second index without keys still gives a record, empty on both sides.
        {"javapropertiescount=2\njavaproperty_name_0=app.home\njavaproperty_value_0=${EXECUTABLEPATH}data\n",
         {{"app.home", exe + "data"}, {"", ""}}},
        {"javapropertiescount=1\njavaproperty_name_0=p\njavaproperty_value_0=%KARVELO_TEST_SET%/x\n",
         {{"p", "fromenv/x"}}},
        {"javapropertiescount=1\njavaproperty_name_0=p\njavaproperty_value_0=a%KARVELO_TEST_UNSET%b\n",
         {{"p", "ab"}}},
        {"javapropertiescount=1\njavaproperty_name_0=exe\njavaproperty_value_0=${EXECUTABLENAME}\n",
         {{"exe", name}}},
        {"javapropertiescount=1\njavaproperty_name_0=${COMPUTERNAME}\n"
         "javaproperty_value_0=${COMPUTERNAME}-${COMPUTERNAME}\n",
         {{"${COMPUTERNAME}", computer + "-" + computer}}},
        // Variables of the launchers stay for them to replace.
        {"javapropertiescount=1\njavaproperty_name_0=vm\njavaproperty_value_0=${VMSELECTION}\n",
         {{"vm", "${VMSELECTION}"}}},
        {"javapropertiescount=-1\njavaproperty_name_0=p\njavaproperty_value_0=v\n", {}},
        {"javapropertiescount=two\njavaproperty_name_0=p\njavaproperty_value_0=v\n", {}},
        {"javaproperty_name_0=p\njavaproperty_value_0=v\n", {}},
    };
    for (const JavaPropertyCase& c : cases) {
        EXPECT_EQ(javaPropertiesOf(c.configuration), c.expected) << c.configuration;
    }
}

TEST(ResourceManagerTest, ExpansionOfEnvironmentIsNotSearchedForExecutableVariables) {
    // The environment is expanded first, so a variable whose value names ${EXECUTABLENAME} gets it replaced;
    // the executable's directory inserted for ${EXECUTABLEPATH} is not searched again.
    VariableOverride set("KARVELO_TEST_SET", "${EXECUTABLENAME}");
    EXPECT_EQ(
        javaPropertiesOf("javapropertiescount=1\njavaproperty_name_0=p\njavaproperty_value_0=%KARVELO_TEST_SET%\n"),
        (std::vector<std::pair<std::string, std::string>>{{"p", FileTools::getExecutableFileName()}}));
}

TEST(ResourceManagerTest, JavaPropertiesNeedTheArchiveResource) {
    EXPECT_TRUE(javaPropertiesOf("javapropertiescount=1\njavaproperty_name_0=p\njavaproperty_value_0=v\n",
                                 std::nullopt)
                    .empty());
}

// A count above the number of entries is cut to it (the records for indexes without keys kept up
// to there), so that a huge count cannot exhaust the memory.
TEST(ResourceManagerTest, JavaPropertiesCountBoundedByTheEntries) {
    const struct {
        const char* count;
        const char* traced;  // null: no trace
        std::size_t records;
    } cases[] = {
        {"2147483647", "javapropertiescount 2147483647 is more than the configuration holds; using 3", 3},
        {"4", "javapropertiescount 4 is more than the configuration holds; using 3", 3},
        {"3", nullptr, 3},
        {"2", nullptr, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        TraceCapture capture;
        const auto properties = javaPropertiesOf(std::string("javapropertiescount=") + c.count +
                                                 "\njavaproperty_name_0=p\njavaproperty_value_0=v\n");
        ASSERT_EQ(properties.size(), c.records);
        EXPECT_EQ(properties[0], (std::pair<std::string, std::string>{"p", "v"}));
        EXPECT_EQ(properties.back(), (std::pair<std::string, std::string>{"", ""}));
        bool bounded = false;
        for (const std::string& line : capture.lines()) {
            bounded = bounded || line.rfind("javapropertiescount ", 0) == 0;
        }
        EXPECT_EQ(bounded, c.traced != nullptr);
        if (c.traced != nullptr) {
            EXPECT_TRUE(capture.has(c.traced));
        }
    }
}

TEST(ResourceManagerTest, JavaPropertiesAreTracedWhileBuilding) {
    TraceCapture capture;
    javaPropertiesOf("javapropertiescount=1\njavaproperty_name_0=p\njavaproperty_value_0=%KARVELO_TEST_UNSET%v\n");
    EXPECT_TRUE(capture.has("Setting up java properties: p=v"));
    EXPECT_TRUE(capture.has("REPLACING <KARVELO_TEST_UNSET> with "));
}

}  // namespace
