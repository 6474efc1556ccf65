// In-process launches against the machine's real JDK; a process holds one VM, so ctest runs each case alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/resource_manager.h"
#include "format/resource_ids.h"
#include "helpers/build_jdk.h"
#include "helpers/chosen_resources.h"
#include "helpers/trace_capture.h"
#include "launchers/sun_jvm_launcher.h"
#include "platform/environment.h"
#include "support/file_tools.h"

namespace {

namespace fs = std::filesystem;

// Computed at static initialisation, before any test runs.
const std::string jdkHome = buildJdkHome();
// The server VM's library in the JDK's lib/server directory.
const std::string libjvm = jdkHome + "/lib/server/libjvm.so";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only pieces ending in '\n' are returned, so "a\nb" gives {"a"}.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

SunJVMLauncher buildJdk() {
    SunJVMLauncher vm;
    vm.runtimeLibPath = libjvm;
    vm.javaHome = jdkHome;
    // The version comes from the JDK's release file, not from a probe.
    vm.version = VersionNumber(jdkReleaseVersion(jdkHome));
    return vm;
}

// A process gets one try at creating a VM; ctest runs each case alone, a whole-binary run skips the rest.
bool firstVmOfTheProcess() {
    // Static, so only the first call in the process returns true. Each VM-creating test calls it
    // first.
    static bool tried = false;
    const bool first = !tried;
    tried = true;
    return first;
}
const char* const secondVmNote = "this process has already tried a VM; run each case in a process of its own";

// Whatever the process writes to its standard output meanwhile (the VM's System.out) goes to a file.
class StdoutToFile {
public:
    // Named by process id so parallel test processes do not share the file.
    StdoutToFile() : path((fs::temp_directory_path() / ("karvelo-vm-out-" + std::to_string(getpid()))).string()) {
        // Flushes first so text buffered before the redirect still reaches the real standard
        // output.
        std::fflush(stdout);
        saved = dup(1);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 1);
        // fd 1 now holds the file, so this descriptor is no longer needed.
        close(file);
    }
    // Restores the standard output and returns what was written.
    std::string finish() {
        // Flushes C stdio buffers into the file before fd 1 goes back.
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        const std::string text = readFile(path);
        fs::remove(path);
        return text;
    }

private:
    std::string path;
    int saved;
};

TEST(RealVmInProcess, StartsTheEmbeddedSampleApplication) {
    if (!firstVmOfTheProcess()) {
        GTEST_SKIP() << secondVmNote;
    }
    const std::string sampleJar = readFile(KARVELO_SAMPLE_JAR_PATH);
    ASSERT_FALSE(sampleJar.empty()) << "the sample application is built as " << KARVELO_SAMPLE_JAR_PATH;
    // 67108864 is 64 MiB and 16777216 is 16 MiB. The quoted arguments must give three words. The
    // first property's placeholders are expected to expand to "JVMDLL:registry", with "registry"
    // coming from run's second argument.
    ChosenResources resources(
        "mainclassname=sample.SampleApp\n"
        "embedjar=true\n"
        "classpath=lib/extra.jar\n"
        "maxheap=67108864\n"
        "initialheap=16777216\n"
        "arguments=-title \"My App\" 'a b'\n"
        "javapropertiescount=2\n"
        "javaproperty_name_0=sample.mode\n"
        "javaproperty_value_0=${VMSPAWNTYPE}:${VMSELECTION}\n"
        "javaproperty_name_1=sample.greeting\n"
        "javaproperty_value_1=hello world\n",
        sampleJar);
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    SunJVMLauncher vm = buildJdk();
    TraceCapture capture;
    StdoutToFile output;
    const bool started = vm.run(store, "registry");
    // finish runs before the ASSERT so standard output is restored even when the launch fails.
    const std::vector<std::string> printed = linesOf(output.finish());
    ASSERT_TRUE(started);

    const std::vector<std::string> traces = capture.lines();
    const std::string prefix = "Created temporary filename to hold the jar (";
    ASSERT_FALSE(traces.empty());
    const auto copyLine =
        std::find_if(traces.begin(), traces.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    ASSERT_NE(copyLine, traces.end());
    // Drops the prefix and the final character, the closing parenthesis, leaving the extracted
    // archive's path.
    const std::string archive = copyLine->substr(prefix.size(), copyLine->size() - prefix.size() - 1);
    // The extracted archive, then lib/extra.jar under the executable's directory, each entry
    // followed by ':' including the last.
    const std::string classPath = archive + ":" + FileTools::getExecutableDirectory() + "lib/extra.jar:";
    EXPECT_TRUE(contains(traces, "Classpath: -Djava.class.path=" + classPath));
    EXPECT_EQ(traces.back(), "VM DESTROYED !!");

    EXPECT_TRUE(contains(printed, "SAMPLE STARTED"));
    EXPECT_TRUE(contains(printed, "class path: " + classPath));
    EXPECT_TRUE(contains(printed, "java version: " + jdkReleaseVersion(jdkHome)));
    EXPECT_TRUE(contains(printed, "property sample.mode=JVMDLL:registry"));
    EXPECT_TRUE(contains(printed, "property sample.greeting=hello world"));
    EXPECT_TRUE(contains(printed, "argument count: 3"));
    EXPECT_TRUE(contains(printed, "argument 0: <-title>"));
    EXPECT_TRUE(contains(printed, "argument 1: <My App>"));
    EXPECT_TRUE(contains(printed, "argument 2: <a b>"));
    EXPECT_TRUE(contains(printed, "SAMPLE ENDED"));
    // The collector may keep part of the heap back from maxMemory, never more than -Xmx64m.
    const auto heapLine = std::find_if(printed.begin(), printed.end(),
                                       [](const std::string& line) { return line.rfind("max heap: ", 0) == 0; });
    ASSERT_NE(heapLine, printed.end());
    // Skips the 10 characters of "max heap: ".
    const long long maxHeap = std::stoll(heapLine->substr(10));
    EXPECT_LE(maxHeap, 64LL * 1048576);
    // The lower bound of 48 MiB checks that -Xmx64m was applied.
    EXPECT_GT(maxHeap, 48LL * 1048576);
}

// Steps after creation that fail leave the VM alive; a second creation in the process then fails
// too, and the search would go on.
TEST(RealVmInProcess, MissingMainClassThenASecondAttempt) {
    if (!firstVmOfTheProcess()) {
        GTEST_SKIP() << secondVmNote;
    }
    ChosenResources resources("mainclassname=sample.NoSuchApp\n");
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    SunJVMLauncher vm = buildJdk();
    TraceCapture capture;
    // The VM is created, then the class lookup fails; these five traces are the last of that path.
    EXPECT_FALSE(vm.runInProcess(store, "registry"));
    std::vector<std::string> traces = capture.lines();
    ASSERT_GE(traces.size(), 5u);
    EXPECT_EQ(
        std::vector<std::string>(traces.end() - 5, traces.end()),
        (std::vector<std::string>{"VM Created !!", "FOUND java.lang.system !", "Look for sample/NoSuchApp",
                                  "Cant find <sample/NoSuchApp> at all!", "Can't Find CLASS <sample/NoSuchApp>"}));
    capture.clear();
    // The same launcher tries again in a process that already holds a VM, and fails at creation.
    EXPECT_FALSE(vm.runInProcess(store, "registry"));
    traces = capture.lines();
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.back(), "Can't create VM");
}

TEST(RealVmInProcess, ClassWithoutMain) {
    if (!firstVmOfTheProcess()) {
        GTEST_SKIP() << secondVmNote;
    }
    // java.lang.Object is found but has no main method.
    ChosenResources resources("mainclassname=java.lang.Object\narguments=x\n");
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    SunJVMLauncher vm = buildJdk();
    TraceCapture capture;
    EXPECT_FALSE(vm.runInProcess(store, "registry"));
    const std::vector<std::string> traces = capture.lines();
    ASSERT_GE(traces.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(traces.end() - 3, traces.end()),
              (std::vector<std::string>{"Look for java/lang/Object", "CLASS FOUND", "Can't find method !"}));
}

// An unreadable heap size becomes -Xmx0, which the VM refuses; the launch fails without harm.
TEST(RealVmInProcess, RefusedOptionsFailTheCreation) {
    if (!firstVmOfTheProcess()) {
        GTEST_SKIP() << secondVmNote;
    }
    ChosenResources resources("mainclassname=sample.SampleApp\nmaxheap=abc\n");
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    SunJVMLauncher vm = buildJdk();
    TraceCapture capture;
    EXPECT_FALSE(vm.runInProcess(store, "registry"));
    const std::vector<std::string> traces = capture.lines();
    ASSERT_GE(traces.size(), 2u);
    // The options were built, and then the VM refused them at creation.
    EXPECT_EQ(traces[traces.size() - 2], "OPTIONS SET!");
    EXPECT_EQ(traces.back(), "Can't create VM");
}

// A library of the JDK without the invocation exports: nothing is traced after the load.
TEST(RealVmInProcess, LibraryWithoutTheExports) {
    // No firstVmOfTheProcess check: libjsig.so lacks the invocation exports, so the last trace is
    // its load and the test can run in any process.
    ChosenResources resources("mainclassname=sample.SampleApp\n");
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    SunJVMLauncher vm = buildJdk();
    vm.runtimeLibPath = jdkHome + "/lib/server/libjsig.so";
    ASSERT_TRUE(fs::exists(vm.runtimeLibPath));
    TraceCapture capture;
    EXPECT_FALSE(vm.runInProcess(store, "registry"));
    const std::vector<std::string> traces = capture.lines();
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.back(), "VM12 LOADED!");
}

}  // namespace
