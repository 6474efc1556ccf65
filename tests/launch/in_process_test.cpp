// Tests of the in-process launch that need no VM: version dispatch and the failures before a library is loaded.
#include "launch/in_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "helpers/launch_calls.h"
#include "helpers/chosen_resources.h"
#include "helpers/search_environment.h"
#include "helpers/trace_capture.h"
#include "launch/process_launch.h"
#include "launch/vm_candidate.h"
#include "launch/vm_version.h"
#include "platform/conventions.h"
#include "platform/library.h"
#include "support/file_tools.h"

namespace {


namespace fs = std::filesystem;

// A path under the temporary directory where nothing exists.
std::string missingPath(const std::string& name) {
    const fs::path path = fs::temp_directory_path() / ("karvelo-missing-" + name);
    fs::remove_all(path);
    return path.string();
}

VmCandidate candidate(const std::string& version, const std::string& runtimeLibPath, const std::string& home) {
    VmCandidate vm;
    vm.version = VersionNumber(version);
    vm.runtimeLibrary = runtimeLibPath;
    vm.home = home;
    return vm;
}

struct DispatchCase {
    const char* version;
    const char* bounds;   // configuration lines for minversion/maxversion
    bool launched;        // whether "Launching" is traced
    const char* branch;   // the trace line naming the launch taken, "" for none
    const char* failure;  // the first line of the failed launch, "" for none
};

class RunDispatchTest : public ::testing::TestWithParam<DispatchCase> {};

// `run` checks the version and the bounds, then picks the launch by generation; every launch here
// fails at its library, which shows which one was taken.
TEST_P(RunDispatchTest, PicksTheLaunchByVersion) {
    const DispatchCase& c = GetParam();
    ChosenResources resources(std::string("mainclassname=com.acme.Main\n") + c.bounds);
    ChosenStore store;
    Configuration config = readConfiguration(store);
    const std::string home = missingPath("home");
    VmCandidate vm = candidate(c.version, missingPath("jvm.lib"), home);
    TraceCapture capture;
    EXPECT_FALSE(run(vm, config, store, "registry"));
    std::vector<std::string> expected;
    if (c.launched) {
        expected.push_back("Launching <" + home + "><" + vm.runtimeLibrary + "><" + vm.version.toString() + ">");
    }
    if (*c.branch != '\0') {
        expected.push_back(c.branch);
        expected.push_back(c.failure);
    }
    EXPECT_EQ(capture.lines(), expected);
    EXPECT_EQ(vm.version.toString(), VersionNumber(c.version).toString()) << "run never changes the candidate";
}

INSTANTIATE_TEST_SUITE_P(Versions, RunDispatchTest,
                         ::testing::Values(DispatchCase{"", "", false, "", ""},  // unset: no probe, no trace
                                           DispatchCase{"1.3.1", "minversion=1.4\n", false, "", ""},
                                           DispatchCase{"1.5.0", "maxversion=1.4\n", false, "", ""},
                                           DispatchCase{"1.0.2", "", true, "", ""},  // a 1.0 VM is never started
                                           DispatchCase{"1.1.8", "", true, "RUNNING L VM11 = 1.1.8",
                                                        "JVM1.1: CAN'T FIND DLL !!!"},
                                           DispatchCase{"1.2.0", "", true, "RUNNING L VM 1.2.0", "CAN'T LOAD DLL"},
                                           DispatchCase{"1.4.0", "minversion=1.4\nmaxversion=1.4\n", true,
                                                        "RUNNING L VM 1.4.0", "CAN'T LOAD DLL"}));

// The run's archive copy, made before the search, leads the class path; the attempt reads its
// arguments before the library is tried.
TEST(InProcessTest, EmptyLibraryPathFailsAfterTheArguments) {
    SearchEnvironment environment;
    ChosenResources resources("mainclassname=Main\nembedjar=true\narguments=one \"two three\" 'four'\n",
                              std::string("PK archive bytes"));
    ChosenStore store;
    Configuration config = readConfiguration(store);
    std::string reason;
    ASSERT_TRUE(store.makeArchiveCopy(reason)) << reason;
    std::ifstream copy(store.archiveCopyPath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "PK archive bytes");
    VmCandidate vm = candidate("1.4.2", "", "");
    TraceCapture capture;
    EXPECT_FALSE(runInProcess(vm, config, store, "bundled"));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"ARG:: <one>", "ARG:: <two three>", "ARG:: <'four'>", "CAN'T LOAD DLL"}));
}

// The 1.1 launch reads the class path before it looks for a library, and writes no argument lines.
TEST(InProcessTest, NoOneOneLibraryFailsAfterTheClassPath) {
    SearchEnvironment environment;
    ChosenResources resources("mainclassname=Main\nembedjar=true\nclasspath=program.jar\narguments=a b\n",
                              std::string("archive"));
    ChosenStore store;
    Configuration config = readConfiguration(store);
    std::string reason;
    ASSERT_TRUE(store.makeArchiveCopy(reason)) << reason;
    VmCandidate vm = candidate("1.1.8", "", missingPath("vm11"));
    TraceCapture capture;
    EXPECT_FALSE(runInProcess11(vm, config, store, "registry"));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"ClassPath element 0=" + FileTools::getExecutableDirectory() + "program.jar",
                                                         "JVM1.1: CAN'T FIND DLL !!!"}));
}

// A file that exists but is no library is chosen, then fails to load, named in the trace.
TEST(InProcessTest, OneOneLibraryThatCannotBeLoaded) {
    ChosenResources resources("mainclassname=Main\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    const fs::path notALibrary = fs::temp_directory_path() / "karvelo-not-a-library.txt";
    std::ofstream(notALibrary) << "not a library\n";
    VmCandidate vm = candidate("1.1.8", notALibrary.string(), missingPath("vm11"));
    TraceCapture capture;
    EXPECT_FALSE(runInProcess11(vm, config, store, "registry"));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"CAN'T LOAD DLL " + notALibrary.string()}));
    fs::remove(notALibrary);
}

// A library of another architecture (the header of a 32-bit one under this launcher, or a 64-bit
// one under a 32-bit launcher) is never loaded; both launches say why.
TEST(InProcessTest, LibraryOfAnotherArchitecture) {
    const bool windows = platform::directorySeparator == '\\';
    const bool wide = sizeof(void*) == 8;
    std::string header;
    if (windows) {
        // MZ, the PE header at 0x40, "PE\0\0" and the Machine of the other width.
        header = std::string("MZ") + std::string(0x3A, '\0') + std::string("\x40\0\0\0", 4) + std::string("PE\0\0", 4) +
                 (wide ? std::string("\x4C\x01", 2) : std::string("\x64\x86", 2)) + std::string(0x40, '\0');
    } else {
        // An ELF header of the other class: 32-bit i386 under a 64-bit launcher, 64-bit x86-64 otherwise.
        header = std::string(
                     "\x7F"
                     "ELF",
                     4) +
                 (wide ? '\x01' : '\x02') + std::string("\x01\x01", 2) + std::string(9, '\0') +
                 std::string("\x03\0", 2) + (wide ? std::string("\x03\0", 2) : std::string("\x3E\0", 2)) +
                 std::string(0x40, '\0');
    }
    const fs::path library = fs::temp_directory_path() / "karvelo-other-architecture.lib";
    std::ofstream(library, std::ios::binary) << header;
    ChosenResources resources("mainclassname=Main\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    const std::string path = library.string();
    {
        VmCandidate vm = candidate("1.8.0", path, "");
        TraceCapture capture;
        EXPECT_FALSE(runInProcess(vm, config, store, "registry"));
        EXPECT_EQ(capture.lines(),
                  (std::vector<std::string>{"Not a runtime library for this architecture: " + path, "CAN'T LOAD DLL"}));
    }
    {
        VmCandidate vm = candidate("1.1.8", path, missingPath("vm11"));
        TraceCapture capture;
        EXPECT_FALSE(runInProcess11(vm, config, store, "registry"));
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Not a runtime library for this architecture: " + path,
                                                             "CAN'T LOAD DLL " + path}));
    }
    EXPECT_TRUE(platform::libraryFitsThisProcess(FileTools::getExecutableDirectory() + "missing.lib"));
    fs::remove(library);
}

}  // namespace
