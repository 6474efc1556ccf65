// Tests of the configuration store: resources, Java system properties, working directory, the dump.
#include "config/resource_manager.h"

#include <gtest/gtest.h>

#include "config/sample_configuration.h"
#include "helpers/chosen_resources.h"
#include "helpers/trace_capture.h"
#include "support/file_tools.h"

namespace {

TEST(ResourceManagerTest, SampleConfigurationDumpWithoutArchive) {
    ChosenResources resources(sampleConfigurationText());
    ResourceManager store("JAVA", 103, 102);
    EXPECT_EQ(store.getLastError(), "Can't find JAR resource!");
    EXPECT_EQ(store.getCurrentDirectory(), "");
    TraceCapture capture;
    store.traceConfiguration();
    const std::vector<std::string> expected = {
        "ResourceManager resource configuration:",
        " - Resource category: JAVA",
        " - Current directory: ",
        " - Property count: 15",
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
    EXPECT_EQ(capture.lines(), expected);
}

}  // namespace
