// A VM's runtime library that is no regular file, in a directory others can write: refused at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "discovery/vm_search_manager.h"
#include "discovery/vm_sources.h"
#include "helpers/chosen_resources.h"
#include "helpers/fake_vm.h"
#include "helpers/fixture_directory.h"
#include "helpers/search_environment.h"
#include "helpers/trace_capture.h"
#include "launch/vm_candidate.h"
#include "platform/conventions.h"

namespace {

struct NotRegularCase {
    const char* name;
    // Puts the library's stand-in at the path.
    void (*make)(const std::string& path);
};

void makeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }
void linkToDevice(const std::string& path) { std::filesystem::create_symlink("/dev/null", path); }

class RuntimeLibraryNotARegularFile : public ::testing::TestWithParam<NotRegularCase> {};

// Tried in-process first (skel_SingleProcess): the header check and the load give up at once, without
// waiting for a writer, and the search goes on to start the same VM as a child.
TEST_P(RuntimeLibraryNotARegularFile, TheSearchGoesOnToTheChildAtOnce) {
    SearchEnvironment environment;
    FixtureDirectory home;
    home.makeDirectory("lib/server");
    const std::string library = home.path("lib/server/libjvm.so");
    GetParam().make(library);
    FakeVm::install(home.path() + platform::javaWindowedSuffix);
    VmCandidate candidate;
    candidate.home = home.path();
    candidate.runtimeLibrary = library;
    candidate.version = VersionNumber("17.0.2");
    candidate.origin = "registry";
    std::vector<VmSource> sources = standardSources();
    for (VmSource& source : sources) {
        if (source.keyword == "registry") {
            source.findAtStart = [candidate](const Configuration&) { return std::vector<VmCandidate>{candidate}; };
        }
    }
    ChosenResources resources("mainclassname=Main\njvmsearch=registry\n");
    // In a child process, bounded: a read that waits for a writer would wait for good.
    EXPECT_EXIT(
        {
            alarm(20);
            ChosenStore store;
            const Configuration config = readConfiguration(store);
            VmSearchManager search(config, store, sources);
            TraceCapture capture;
            const bool ran = search.run({ConsoleUse::none, true, nullptr}).ran();
            const std::vector<std::string> lines = capture.lines();
            const auto cannotLoad = std::find(lines.begin(), lines.end(), "CAN'T LOAD DLL");
            const bool wentOn = cannotLoad != lines.end() && cannotLoad + 1 != lines.end() &&
                                cannotLoad[1] ==
                                    "Well, couldn't use a DLL (see traces above), so falling back into normal process "
                                    "creation mode";
            for (const std::string& line : lines) {
                std::fprintf(stderr, "%s\n", line.c_str());
            }
            std::fflush(stderr);
            std::_Exit(ran && wentOn && FakeVm::starts(home.path() + "/bin").size() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, RuntimeLibraryNotARegularFile,
                         ::testing::Values(NotRegularCase{"Fifo", makeFifo},
                                           NotRegularCase{"LinkToADevice", linkToDevice}),
                         [](const ::testing::TestParamInfo<NotRegularCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
