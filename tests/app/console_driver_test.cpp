// The launch driver's console switch, skel_Console: whole runs of launchApplication with a VM on the PATH and
// one in the standard places, looking at which tool started and what it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/driver.h"
#include "discovery/registry_vm_finder.h"
#include "helpers/chosen_resources.h"
#include "helpers/fake_vm.h"
#include "helpers/registry_fixture.h"
#include "helpers/search_environment.h"
#include "platform/console.h"
#include "platform/desktop.h"
#include "platform/system.h"

namespace {

const bool windows = platform::directorySeparator == '\\';

// What the tests' own standard output leads to (POSIX: the target of descriptor 1), to compare with
// what a child VM received.
std::string ownStandardOutput() {
    if (windows) {
        return "";
    }
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/1", error).string();
}

std::string ownStandardError() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/2", error).string();
}

class ConsoleDriverTest : public ::testing::Test {
protected:
    ConsoleDriverTest() {
        platform::setConsoleTestSeam([this](const std::string& bytes) { console += bytes; }, [] {});
        platform::setQuestionBoxTestSeam([](const std::string&, const std::string&) { return false; });
    }
    ~ConsoleDriverTest() override {
        launcher::exitHandler();
        platform::setConsoleTestSeam(nullptr, nullptr);
        platform::setQuestionBoxTestSeam(nullptr);
    }

    int runDriver(const std::string& configuration) {
        console.clear();
        // A class path entry, without which no VM is tried at all.
        ChosenResources resources(configuration + "classpath=app.jar\n");
        const int exitCode = launcher::launchApplication("");
        launcher::exitHandler();
        return exitCode;
    }
    // The console and the windowed tool on the PATH, answering with `version`.
    void installPathTools(const std::string& exitCode = "0") {
        const std::string directory = environment.pathDirectory.path() + platform::directorySeparatorText;
        for (const char* name : {platform::pathJavaConsole, platform::pathJavaWindowed}) {
            FakeVm::install(directory + name);
            FakeVm::setSetting(directory + name, "version.txt", "java version \"1.6.0\"\n");
            FakeVm::setSetting(directory + name, "exit-code.txt", exitCode);
        }
    }
    bool traced(const std::string& line) const { return console.find(line + "\r\n") != std::string::npos; }

    SearchEnvironment environment;
    std::string console;
};

// Any non-zero number starts the console tool with the launcher's standard handles; anything else
// the windowed one, detached (natively with the launcher's standard streams), as without the key.
TEST_F(ConsoleDriverTest, ANonZeroSkelConsoleStartsTheConsoleToolWithTheLaunchersHandles) {
    const std::string directory = environment.pathDirectory.path();
    installPathTools();
    const struct {
        const char* line;
        bool console;
    } cases[] = {{"", false},
                 {"skel_Console=\n", false},
                 {"skel_Console=0\n", false},
                 {"skel_Console=no\n", false},
                 {"skel_Console=1\n", true},
                 {"skel_Console=-1\n", true},
                 {"skel_Console= 2x\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::filesystem::remove(directory + platform::directorySeparatorText + "standin-record.txt");
        environment.forgetRememberedVersions();
        runDriver(std::string(c.line) + "skel_Debug=1\njvmsearch=exepath\nmainclassname=app.Main\n");
        const std::string expected = c.console ? platform::pathJavaConsole : platform::pathJavaWindowed;
        EXPECT_TRUE(traced("Found valid java machine " + expected + " on PATH (1.6.0)"));

        const std::vector<VmStart> starts = FakeVm::starts(directory);
        ASSERT_EQ(starts.size(), 2u);  // the version probe, then the application
        const VmStart& run = starts[1];
        EXPECT_EQ(std::filesystem::path(run.program).filename().string(), expected);
        EXPECT_TRUE(run.ended);
        if (windows) {
            // The test runs with handles of some kind; a detached child has none.
            for (const std::string& handle : {run.standardInput, run.standardOutput, run.standardError}) {
                EXPECT_EQ(handle == "none", !c.console) << handle;
            }
        } else {
            // No windowed VM tool exists here: the windowed child keeps the launcher's streams too, so
            // that what it writes (a class not found, a refused option) is seen.
            EXPECT_EQ(run.sessionLeader, !c.console);
            EXPECT_EQ(run.standardOutput, ownStandardOutput());
            EXPECT_EQ(run.standardError, ownStandardError());
        }
    }
}

// A console application passes its exit code on unless skel_ExitCode is there and 0; 1 when no VM
// could be started, whatever skel_ExitCode says.
TEST_F(ConsoleDriverTest, AConsoleApplicationsExitCodeIsPassedOnByDefault) {
    installPathTools("7");
    const std::string started = "jvmsearch=exepath\nmainclassname=app.Main\n";
    const std::string none = "jvmsearch=;\nmainclassname=app.Main\n";
    const struct {
        std::string configuration;
        int exitCode;
    } cases[] = {
        {started + "skel_Console=1\n", 7},
        {started + "skel_Console=1\nskel_ExitCode=\n", 7},
        {started + "skel_Console=1\nskel_ExitCode=1\n", 7},
        {started + "skel_Console=1\nskel_ExitCode=0\n", 0},
        {started + "skel_Console=1\nskel_ExitCode=off\n", 0},
        {started + "skel_Console=0\n", 0},
        {started + "skel_Console=0\nskel_ExitCode=1\n", 7},
        {none + "skel_Console=1\n", 1},
        {none + "skel_Console=1\nskel_ExitCode=0\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration);
        EXPECT_EQ(runDriver(c.configuration), c.exitCode);
    }
}

// With no fitting VM, a console application writes the message and the download address on its
// standard error and asks nothing: a script or a job has nobody to answer a box. A windowed one asks.
TEST_F(ConsoleDriverTest, AConsoleApplicationWithoutAVmSaysSoOnStandardError) {
    int questions = 0;
    platform::setQuestionBoxTestSeam([&questions](const std::string&, const std::string&) {
        ++questions;
        return false;
    });
    const std::string none = "jvmsearch=;\nmainclassname=app.Main\n";
    const struct {
        std::string configuration;
        std::string standardError;
        int questions;
        int exitCode;
    } cases[] = {
        {none + "skel_Console=1\nskel_Message=Install Java 17, please.\nskel_URL=https://java.example/get\n",
         "Install Java 17, please.\nDownload: https://java.example/get\n", 0, 1},
        {none + "skel_Console=1\nminversion=1.8\nskel_URL=https://java.example/get\n",
         "This application needs a Java runtime of version 1.8.0 or later.\nDownload: https://java.example/get\n", 0, 1},
        {none + "skel_Console=1\n", "This application needs a Java runtime.\n", 0, 1},
        {none + "skel_Message=Install Java.\n", "", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration);
        questions = 0;
        ::testing::internal::CaptureStderr();
        const int exitCode = runDriver(c.configuration);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.standardError);
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(exitCode, c.exitCode);
    }
}

// A console application is started as a child process first even when skel_SingleProcess asks
// for the VM in this process.
TEST_F(ConsoleDriverTest, WithAConsoleRegistryCandidatesAreStartedAsChildrenFirst) {
    RegistryFixture registry;
    ASSERT_TRUE(registry.registerOneClassicVm());
    if (RegistryVmFinder::findAll().empty()) {
        GTEST_SKIP() << "no VM is installed in the standard directories";
    }
    for (const bool consoleOn : {false, true}) {
        SCOPED_TRACE(consoleOn);
        // A minimum above every version keeps each candidate from starting.
        runDriver(std::string("skel_Debug=1\nmainclassname=app.Main\nminversion=99\njvmsearch=registry\nskel_SingleProcess=1\n") +
                  (consoleOn ? "skel_Console=1\n" : ""));
        EXPECT_EQ(traced("DONT USE CONSOLE == FALSE"), consoleOn);
        EXPECT_EQ(traced("Trying to run the JVM as a DLL call (executing in this process)..."), !consoleOn);
    }
}

}  // namespace
