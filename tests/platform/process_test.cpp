// The process service: command-line splitting, child creation and its failures, output capture, waiting.
#include "platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "helpers/fake_vm.h"
#include "helpers/fixture_directory.h"
#include "helpers/variable_override.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/system.h"

using testing::ElementsAreArray;

namespace {

using Arguments = std::vector<std::string>;

struct SplitCase {
    std::string commandLine;
    Arguments expected;
};

// On Windows the system's own CommandLineToArgvW answers; on POSIX the launcher's splitter. Both
// must give the same table.
TEST(SplitCommandLine, WindowsRules) {
    const SplitCase cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"C:\\jre\\bin\\javaw.exe  -Xmx64m  -classpath \"C:\\t\\temp0.jar;C:\\app\\p.jar;\" JFrame a2b",
         {"C:\\jre\\bin\\javaw.exe", "-Xmx64m", "-classpath", "C:\\t\\temp0.jar;C:\\app\\p.jar;", "JFrame", "a2b"}},
        {"\"C:\\my vm\\bin\\java.exe\" -version", {"C:\\my vm\\bin\\java.exe", "-version"}},
        {"\"C:\\a b\\x.exe\"rest more", {"C:\\a b\\x.exe", "rest", "more"}},
        {"C:\\x\\\"y z", {"C:\\x\\\"y", "z"}},
        {"p \"-Dd=C:\\dir\\\\\" Main", {"p", "-Dd=C:\\dir\\", "Main"}},
        {"p \"-Dd=C:\\dir\\\\\\\\\" Main", {"p", "-Dd=C:\\dir\\\\", "Main"}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},
        {"p a\\\\b c\\", {"p", "a\\\\b", "c\\"}},
        {"p \"\" x", {"p", "", "x"}},
        {"p \"a\"\"b c\"", {"p", "a\"b", "c"}},
        {"p \"\"\"\"", {"p", "\""}},
        {"p a\"b c\"d e", {"p", "ab cd", "e"}},
        {"p\t\"a b\"\tc  ", {"p", "a b", "c"}},
        {"jview.exe  /cp:p \"C:\\app\\p.jar;\" JFrame", {"jview.exe", "/cp:p", "C:\\app\\p.jar;", "JFrame"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_THAT(platform::splitCommandLine(c.commandLine), ElementsAreArray(c.expected));
    }
}

class ChildProcessTest : public testing::Test {
protected:
    FixtureDirectory fixture;
    std::string bin = fixture.path("vm/bin");
    std::string tool = fixture.path(FakeVm::windowsTools() ? "vm/bin/java.exe" : "vm/bin/java");
    const platform::LaunchOptions detachedOptions{platform::ChildStreams::detached};
};

TEST_F(ChildProcessTest, MissingOrUnusableProgramIsNotCreated) {
    fixture.makeFile("vm/bin/readme.txt", "not a program");
    const std::string missing = fixture.path("vm/bin/absent.exe");
    platform::ChildProcess child = platform::ChildProcess::start({missing, "-version"}, detachedOptions);
    EXPECT_FALSE(child.created());
    // Each system's own code: ERROR_FILE_NOT_FOUND (2) or ENOENT, and its own words for it.
    const int fileNotFound = FakeVm::windowsTools() ? 2 : ENOENT;
    EXPECT_EQ(child.failure(), platform::StartFailure::other);
    EXPECT_EQ(child.failureCode(), std::to_string(fileNotFound));
    EXPECT_EQ(child.failureText(), FakeVm::windowsTools() ? "File not found." : std::strerror(ENOENT));
    EXPECT_EQ(child.wait(), -1);

    platform::ChildProcess notProgram = platform::ChildProcess::start({fixture.path("vm/bin/readme.txt")}, {});
    EXPECT_FALSE(notProgram.created());
    EXPECT_EQ(notProgram.failure(), platform::StartFailure::other);
    EXPECT_NE(notProgram.failureCode(), "0");
    EXPECT_NE(notProgram.failureText(), "");
}

TEST_F(ChildProcessTest, CommandLineBeyondTheSystemsLimitIsNotCreated) {
    FakeVm::install(tool);
    // Beyond Windows' 32767 UTF-16 units and Linux's 128 KiB for one word.
    platform::ChildProcess child = platform::ChildProcess::start({tool, std::string(300000, 'x')}, detachedOptions);
    EXPECT_FALSE(child.created());
    EXPECT_EQ(child.failure(), platform::StartFailure::commandLineTooLong);
    EXPECT_TRUE(FakeVm::starts(bin).empty());
}

TEST_F(ChildProcessTest, WaitsForTheChildAndGivesItsExitCode) {
    FakeVm::install(tool);
    FakeVm::setSetting(tool, "delay-ms.txt", "400");
    FakeVm::setSetting(tool, "exit-code.txt", "7");
    const auto begin = std::chrono::steady_clock::now();
    platform::ChildProcess child = platform::ChildProcess::start({tool, "a", "b"}, detachedOptions);
    ASSERT_TRUE(child.created());
    EXPECT_EQ(child.failure(), platform::StartFailure::none);
    EXPECT_EQ(child.failureCode(), "0");
    EXPECT_EQ(child.failureText(), "");
    EXPECT_EQ(child.wait(), 7);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(350));
    const std::vector<VmStart> starts = FakeVm::starts(bin);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].ended);
    EXPECT_EQ(starts[0].exitCode, "7");
    EXPECT_THAT(starts[0].arguments, ElementsAreArray(Arguments{tool, "a", "b"}));
    EXPECT_EQ(starts[0].workingDirectory, platform::getCurrentDirectory());
}

TEST_F(ChildProcessTest, BareNameIsLookedUpOnThePath) {
    FakeVm::install(tool);
    platform::ChildProcess child = [&] {
        const std::string path = platform::getEnvironmentVariable("PATH").value_or("");
        VariableOverride pathWithTool("PATH", bin + (FakeVm::windowsTools() ? ";" : ":") + path);
        return platform::ChildProcess::start({FakeVm::windowsTools() ? "java.exe" : "java", "x"}, detachedOptions);
    }();
    ASSERT_TRUE(child.created());
    child.wait();
    const std::vector<VmStart> starts = FakeVm::starts(bin);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments.back(), "x");
}

TEST_F(ChildProcessTest, DetachedChildIsStartedApartFromTheLauncher) {
    FakeVm::install(tool);
    platform::ChildProcess detached = platform::ChildProcess::start({tool, "detached"}, detachedOptions);
    ASSERT_TRUE(detached.created());
    detached.wait();
    platform::ChildProcess attached =
        platform::ChildProcess::start({tool, "attached"}, {platform::ChildStreams::launcher});
    ASSERT_TRUE(attached.created());
    attached.wait();

    const std::vector<VmStart> starts = FakeVm::starts(bin);
    ASSERT_EQ(starts.size(), 2u);
    if (FakeVm::windowsTools()) {
        EXPECT_EQ(starts[0].standardOutput, "none");
        EXPECT_EQ(starts[0].standardInput, "none");
        EXPECT_NE(starts[1].standardOutput, "none");
    } else {
        // A session of its own, with the launcher's standard streams: there is no windowed VM tool
        // here, and what the VM writes must not be lost.
        std::error_code error;
        const std::string ownOutput = std::filesystem::read_symlink("/proc/self/fd/1", error).string();
        const std::string ownError = std::filesystem::read_symlink("/proc/self/fd/2", error).string();
        EXPECT_TRUE(starts[0].sessionLeader);
        EXPECT_EQ(starts[0].standardOutput, ownOutput);
        EXPECT_EQ(starts[0].standardError, ownError);
        EXPECT_FALSE(starts[1].sessionLeader);
        EXPECT_EQ(starts[1].standardOutput, ownOutput);
    }
}

TEST_F(ChildProcessTest, OutputFileTakesStandardOutputAndError) {
    FakeVm::install(tool);
    FakeVm::setSetting(tool, "version-stdout.txt", "to standard output\n");
    FakeVm::setSetting(tool, "version.txt", "to standard error\n");
    const std::string outputPath = fixture.path("out.tmp");
    platform::ChildOutputFile output = platform::ChildOutputFile::createNew(outputPath);
    ASSERT_TRUE(output.isOpen());
    platform::ChildProcess child =
        platform::ChildProcess::start({tool, "-version"}, platform::LaunchOptions::intoFile(output));
    ASSERT_TRUE(child.created());
    child.wait();
    output.close();
    EXPECT_EQ(platform::readFileStart(outputPath, 4096), "to standard output\nto standard error\n");
    EXPECT_EQ(platform::readFileStart(outputPath, 5), "to st");
    EXPECT_EQ(platform::readFileStart(fixture.path("absent.tmp"), 10), std::nullopt);
    const std::vector<VmStart> starts = FakeVm::starts(bin);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].standardOutput, FakeVm::windowsTools() ? "file" : outputPath);
}

TEST_F(ChildProcessTest, OutputFileIsCreatedOnlyWhereNothingExists) {
    fixture.makeFile("taken.tmp", "someone else's");
    fixture.makeDirectory("folder.tmp");
    EXPECT_FALSE(platform::ChildOutputFile::createNew(fixture.path("taken.tmp")).isOpen());
    EXPECT_FALSE(platform::ChildOutputFile::createNew(fixture.path("folder.tmp")).isOpen());
    EXPECT_FALSE(platform::ChildOutputFile::createNew(fixture.path("no/such/dir/x.tmp")).isOpen());
    EXPECT_EQ(FixtureDirectory::read(fixture.path("taken.tmp")), "someone else's");
    platform::ChildOutputFile fresh = platform::ChildOutputFile::createNew(fixture.path("fresh.tmp"));
    EXPECT_TRUE(fresh.isOpen());
    fresh.close();
    EXPECT_FALSE(fresh.isOpen());
    EXPECT_TRUE(platform::pathExists(fixture.path("fresh.tmp")));
}

// A child's own child may inherit the output handle and outlive it (Wine's console host for a
// console child does): the output is read and the file removed all the same, and it goes once the
// last holder closes it. The test's handle, left open, stands for that holder.
TEST_F(ChildProcessTest, OutputFileStillHeldElsewhereIsReadAndRemoved) {
    FakeVm::install(tool);
    FakeVm::setSetting(tool, "version.txt", "java version \"1.6.0_45\"\n");
    const std::string outputPath = fixture.path("held.tmp");
    platform::ChildOutputFile holder = platform::ChildOutputFile::createNew(outputPath);
    ASSERT_TRUE(holder.isOpen());
    platform::ChildProcess child =
        platform::ChildProcess::start({tool, "-version"}, platform::LaunchOptions::intoFile(holder));
    ASSERT_TRUE(child.created());
    child.wait();
    EXPECT_EQ(platform::readFileStart(outputPath, 4096), "java version \"1.6.0_45\"\n");
    EXPECT_TRUE(platform::deleteFile(outputPath));
    holder.close();
    EXPECT_FALSE(platform::pathExists(outputPath));
}

// A child that does not end in time is left running by waitFor and ended by terminate.
TEST_F(ChildProcessTest, WaitForGivesUpInTimeAndTerminateEndsTheChild) {
    FakeVm::install(tool);
    FakeVm::setSetting(tool, "delay-ms.txt", "20000");
    platform::ChildProcess hanging = platform::ChildProcess::start({tool, "-version"}, detachedOptions);
    ASSERT_TRUE(hanging.created());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(hanging.waitFor(300), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    hanging.terminate();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(hanging.waitFor(0), std::nullopt);

    FakeVm::setSetting(tool, "delay-ms.txt", "0");
    FakeVm::setSetting(tool, "exit-code.txt", "3");
    platform::ChildProcess quick = platform::ChildProcess::start({tool, "-version"}, detachedOptions);
    ASSERT_TRUE(quick.created());
    EXPECT_EQ(quick.waitFor(30000), 3);
    EXPECT_EQ(quick.wait(), 3);
    EXPECT_EQ(platform::ChildProcess().waitFor(0), std::nullopt);
}

// Only a regular file is read, up to the cap: a directory is refused, a large file costs its cap.
TEST_F(ChildProcessTest, ReadFileStartReadsARegularFileUpToItsCap) {
    fixture.makeFile("release", "JAVA_VERSION=\"17\"\n");
    std::filesystem::resize_file(fixture.path("release"), 1ull << 30);
    fixture.makeDirectory("folder");
    const auto start = std::chrono::steady_clock::now();
    const std::optional<std::string> head = platform::readFileStart(fixture.path("release"), 65536);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->size(), 65536u);
    EXPECT_EQ(head->substr(0, 18), "JAVA_VERSION=\"17\"\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(platform::readFileStart(fixture.path("folder"), 65536), std::nullopt);
}

}  // namespace
