// The Microsoft VM launch: the version check against 1.1.99, the jview command line, its failures.
#include "launch/microsoft_vm_launcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "format/resource_ids.h"
#include "format/sha256.h"
#include "helpers/chosen_resources.h"
#include "helpers/fake_vm.h"
#include "helpers/fixture_directory.h"
#include "helpers/stored_configuration.h"
#include "helpers/trace_capture.h"
#include "helpers/user_directory.h"
#include "helpers/variable_override.h"
#include "platform/conventions.h"
#include "platform/environment.h"
#include "platform/system.h"
#include "support/file_tools.h"

using testing::ElementsAre;

namespace {

using Lines = std::vector<std::string>;

class MicrosoftVmTest : public testing::Test {
protected:
    // All members, including the temporary-directory override that names fixture "tmp", are
    // initialized before this body runs. Both "tmp" and "msvm" therefore exist by the time a test
    // body starts, but not while the members are being set up.
    MicrosoftVmTest() {
        fixture.makeDirectory("tmp");
        fixture.makeDirectory("msvm");
    }
    // Builds a configuration store from `text`, with the archive bytes "PK archive". The store is
    // made while `resources` is in scope, and every test relies on its configuration reflecting
    // `text`. An embedded archive is copied here, before the launcher runs, so `copy` can be
    // expected at the front of the class path.
    std::unique_ptr<StoredConfiguration> store(const std::string& text) {
        ChosenResources resources(text, "PK archive");
        auto made = std::make_unique<StoredConfiguration>();
        std::string reason;
        if (made->config.embedsArchive) {
            // A failed copy fails the test and reports its reason, but the store is still
            // returned.
            EXPECT_TRUE(made->store.makeArchiveCopy(reason)) << reason;
        }
        return made;
    }

    // jview found through the PATH, as the system looks up a bare program name.
    void installJview() {
        FakeVm::install(fixture.path("msvm/jview.exe"));
        // The fake jview's directory goes ahead of the inherited PATH, joined by ";". With PATH
        // unset the value is just the msvm directory followed by ";".
        path.emplace("PATH", fixture.path("msvm") + ";" + platform::getEnvironmentVariable("PATH").value_or(""));
    }

    FixtureDirectory fixture;
    // Before the temporary directory moves to one that is made only in the constructor's body.
    UserDirectory user;
    TemporaryDirectoryOverride temporaryDirectory{fixture.path("tmp")};
    std::string tmp = fixture.path("tmp") + platform::directorySeparator;
    // The archive's copy, named by the digest of "PK archive".
    std::string copy = user.archives() + format::sha256Hex(reinterpret_cast<const unsigned char*>("PK archive"), 10).substr(0, 32) +
                       platform::directorySeparator + "app.jar";
    // Relative class-path entries resolve against this directory, so "program.jar" is expected as
    // exeDir + "program.jar".
    std::string exeDir = FileTools::getExecutableDirectory();
    // Stays empty unless installJview runs, so tests that skip it see the PATH as it was.
    std::optional<VariableOverride> path;
    MicrosoftVmLauncher launcher;
};

TEST_F(MicrosoftVmTest, JviewCommandLine) {
    // The skip comes before installJview, so an unsupported system has its PATH left unchanged.
    if (!platform::microsoftVmSupported) {
        GTEST_SKIP() << "no Microsoft VM on this system";
    }
    installJview();
    // Each "\\\\" in the source is "\\" in the configuration text and one backslash once read:
    // lib\comm.jar and C:\dir\. The `arguments` value is set only to show that jview gets no
    // arguments after the main class. ${VMSELECTION}/${VMSPAWNTYPE} is expected to expand to
    // jview/PROC.
    auto resources = store(
        "mainclassname=JFrame\narguments=not for jview\nembedjar=true\n"
        "classpath=program.jar;lib\\\\comm.jar\njavapropertiescount=2\n"
        "javaproperty_name_0=sample.how\njavaproperty_value_0=${VMSELECTION}/${VMSPAWNTYPE}\n"
        "javaproperty_name_1=sample.dir\njavaproperty_value_1=C:\\\\dir\\\\\n");
    TraceCapture capture;
    // ConsoleUse::none is why the fake records "none" as its standard output below.
    EXPECT_TRUE(launcher.runAsChild(resources->config, resources->store, {ConsoleUse::none, nullptr}));
    const std::string program = exeDir + "program.jar";
    const std::string comm = exeDir + "lib\\comm.jar";
    // A trailing backslash is doubled before the closing quote, so that the rest of the line stays
    // words of their own; no arguments follow the main class.
    const std::string commandLine = fixture.path("msvm") +
                                    "\\jview.exe  \"/d:sample.how=jview/PROC\" \"/d:sample.dir=C:\\dir\\\\\" /cp:p \"" +
                                    copy + ";" + program + ";" + comm + "\" JFrame";
    // The trace lists only the configured class-path elements and not the archive copy, even
    // though the copy comes first on the command line.
    EXPECT_EQ(capture.lines(), (Lines{
                                   "Running JVIEW new process",
                                   "ClassPath element 0=" + program,
                                   "ClassPath element 1=" + comm,
                                   "CLASSNAME = <JFrame>",
                                   "EXELINE: " + commandLine,
                                   "JVIEW result = 1",
                               }));
    const std::vector<VmStart> starts = FakeVm::starts(fixture.path("msvm"));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].commandLine, commandLine);
    // Split as the tool reads it, the doubled trailing backslash comes back as one (C:\dir\), and
    // the quoted class path stays a single argument.
    EXPECT_THAT(starts[0].arguments,
                ElementsAre(fixture.path("msvm") + "\\jview.exe", "/d:sample.how=jview/PROC", "/d:sample.dir=C:\\dir\\",
                            "/cp:p", copy + ";" + program + ";" + comm, "JFrame"));
    // runAsChild returned only after the child had ended.
    EXPECT_TRUE(starts[0].ended);
    EXPECT_EQ(starts[0].standardOutput, "none");
}

TEST_F(MicrosoftVmTest, SampleLineWithoutProperties) {
    if (!platform::microsoftVmSupported) {
        GTEST_SKIP() << "no Microsoft VM on this system";
    }
    installJview();
    struct Case {
        std::string settings;
        std::string classPath;
    };
    // With the archive embedded, the copy comes first. Without it only program.jar is left. With
    // no class path at all, /cp:p is still passed, followed by an empty quoted string.
    const Case cases[] = {
        {"embedjar=true\nclasspath=program.jar\n", copy + ";" + exeDir + "program.jar"},
        {"classpath=program.jar\n", exeDir + "program.jar"},
        {"", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.settings);
        std::filesystem::remove(fixture.path("msvm/standin-record.txt"));
        auto resources = store("mainclassname=JFrame\n" + k.settings);
        // With launcherConsole the child gets real standard output, unlike the "none" of
        // JviewCommandLine.
        EXPECT_TRUE(launcher.runAsChild(resources->config, resources->store, {ConsoleUse::launcherConsole, nullptr}));
        const std::vector<VmStart> starts = FakeVm::starts(fixture.path("msvm"));
        ASSERT_EQ(starts.size(), 1u);
        // Two blanks still follow jview.exe even with no properties, because the property part is
        // an empty slot between fixed blanks.
        EXPECT_EQ(starts[0].commandLine, fixture.path("msvm") + "\\jview.exe  /cp:p \"" + k.classPath + "\" JFrame");
        EXPECT_NE(starts[0].standardOutput, "none");
    }
}

// Runs on every system. Where the Microsoft VM is unsupported, nothing may start and the trace
// stops after its first line.
TEST_F(MicrosoftVmTest, VersionBoundsAgainst1_1_99) {
    installJview();
    struct Case {
        std::string bounds;
        bool admitted;
    };
    // A minimum compares whole versions: 1.2 rejects 1.1.99 and 1.1 admits it. A maximum of 1.1.98
    // lies below 1.1.99, and no bounds admit it.
    const Case cases[] = {
        // A maximum admits every version that begins with its parts: 1.1 admits 1.1.99, 1.0 does not.
        {"minversion=1.2\n", false},   {"minversion=1.1\n", true},     {"maxversion=1.1\n", true},
        {"maxversion=1.0\n", false},   {"maxversion=1.1.99\n", true}, {"maxversion=1.1.98\n", false},
        {"", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bounds);
        auto resources = store("mainclassname=Main\n" + k.bounds);
        TraceCapture capture;
        const bool started =
            launcher.runAsChild(resources->config, resources->store, {ConsoleUse::none, nullptr}).ran();
        EXPECT_EQ(started, k.admitted && platform::microsoftVmSupported);
        // A refused version, or an unsupported system, leaves only the opening trace line, so the
        // refusal comes before any search for jview.
        if (!k.admitted || !platform::microsoftVmSupported) {
            EXPECT_THAT(capture.lines(), ElementsAre("Running JVIEW new process"));
        }
    }
}

TEST_F(MicrosoftVmTest, MissingJview) {
    if (!platform::microsoftVmSupported) {
        GTEST_SKIP() << "no Microsoft VM on this system";
    }
    // One dropped in the current directory is not the PATH's.
    FakeVm::install(fixture.path("planted/jview.exe"));
    // The working directory is restored before the assertions below, so a failed expectation does
    // not leave the process in "planted".
    const std::string before = platform::getCurrentDirectory();
    ASSERT_TRUE(platform::setCurrentDirectory(fixture.path("planted")));
    auto resources = store("mainclassname=Main\n");
    TraceCapture capture;
    // installJview is not called here, so the PATH holds no jview and only the planted copy
    // exists.
    EXPECT_FALSE(launcher.runAsChild(resources->config, resources->store, {ConsoleUse::none, nullptr}));
    platform::setCurrentDirectory(before);
    EXPECT_THAT(capture.lines(), ElementsAre("Running JVIEW new process", "jview.exe is not on the PATH"));
    // The planted copy was never started.
    EXPECT_TRUE(FakeVm::starts(fixture.path("planted")).empty());
}

}  // namespace
