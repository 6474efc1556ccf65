// In-process launches against the machine's real JDK; a process holds one VM, so ctest runs each case alone.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "format/resource_ids.h"
#include "helpers/launch_calls.h"
#include "helpers/build_jdk.h"
#include "helpers/chosen_resources.h"
#include "helpers/trace_capture.h"
#include "helpers/user_directory.h"
#include "helpers/variable_override.h"
#include "app/driver.h"
#include "launch/application_exit.h"
#include "launch/in_process.h"
#include "launch/process_launch.h"
#include "launch/vm_candidate.h"
#include "launch/vm_version.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "support/file_tools.h"
#include "trace/trace_console.h"

namespace {


namespace fs = std::filesystem;

const std::string jdkHome = buildJdkHome();
const std::string libjvm = jdkHome + "/lib/server/libjvm.so";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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

VmCandidate buildJdk() {
    VmCandidate vm;
    vm.runtimeLibrary = libjvm;
    vm.home = jdkHome;
    vm.version = VersionNumber(jdkReleaseVersion(jdkHome));
    return vm;
}

// A process gets one try at creating a VM; ctest runs each case alone, a whole-binary run skips the rest.
bool firstVmOfTheProcess() {
    static bool tried = false;
    const bool first = !tried;
    tried = true;
    return first;
}
const char* const secondVmNote = "this process has already tried a VM; run each case in a process of its own";

// Whatever the process writes meanwhile to its standard output (the VM's System.out), or with
// `withErrors` to both standard streams, goes to a file.
class StdoutToFile {
public:
    explicit StdoutToFile(bool withErrors = false)
        : path((fs::temp_directory_path() / ("karvelo-vm-out-" + std::to_string(getpid()))).string()) {
        std::fflush(stdout);
        std::fflush(stderr);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (int stream : withErrors ? std::vector<int>{1, 2} : std::vector<int>{1}) {
            saved.emplace_back(stream, dup(stream));
            dup2(file, stream);
        }
        close(file);
    }
    // What was written so far.
    std::string soFar() const {
        std::fflush(stdout);
        return readFile(path);
    }
    // Restores the streams and returns what was written.
    std::string finish() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (const auto& [stream, copy] : saved) {
            dup2(copy, stream);
            close(copy);
        }
        const std::string text = readFile(path);
        fs::remove(path);
        return text;
    }

private:
    std::string path;
    std::vector<std::pair<int, int>> saved;
};

const std::string casesJar = KARVELO_CASES_JAR_PATH;

TEST(RealVmInProcess, StartsTheEmbeddedSampleApplication) {
    if (!firstVmOfTheProcess()) {
        GTEST_SKIP() << secondVmNote;
    }
    const std::string sampleJar = readFile(KARVELO_SAMPLE_JAR_PATH);
    ASSERT_FALSE(sampleJar.empty()) << "the sample application is built as " << KARVELO_SAMPLE_JAR_PATH;
    ChosenResources resources(
        "mainclassname=sample.SampleApp\n"
        "embedjar=true\n"
        "classpath=lib/extra.jar\n"
        "maxheap=67108864\n"
        "initialheap=16777216\n"
        "arguments=-title \"My App\" 'a b' C:\\\\data\\\\x.txt \"\" 'c\\\\'\n"
        "javapropertiescount=2\n"
        "javaproperty_name_0=sample.mode\n"
        "javaproperty_value_0=${VMSPAWNTYPE}:${VMSELECTION}\n"
        "javaproperty_name_1=sample.greeting\n"
        "javaproperty_value_1=hello world\n",
        sampleJar);
    UserDirectory user;
    ChosenStore store;
    Configuration config = readConfiguration(store);
    std::string reason;
    ASSERT_TRUE(store.makeArchiveCopy(reason)) << reason;
    VmCandidate vm = buildJdk();
    TraceCapture capture;
    StdoutToFile output;
    // The driver's hook: called once the VM is there, before main has printed anything.
    int startedCalls = 0;
    std::string printedAtStart;
    std::vector<std::string> tracedAtStart;
    LaunchSettings settings;
    settings.onStarted = [&](std::uint32_t) {
        ++startedCalls;
        printedAtStart = output.soFar();
        tracedAtStart = capture.lines();
    };
    vm.origin = "registry";
    const LaunchOutcome outcome = InProcess::run(vm, config, store, settings);
    const std::vector<std::string> printed = linesOf(output.finish());
    ASSERT_TRUE(outcome.ran());
    EXPECT_EQ(outcome.exitCode(), 0);
    EXPECT_EQ(startedCalls, 1);
    EXPECT_EQ(printedAtStart.find("SAMPLE STARTED"), std::string::npos) << printedAtStart;
    ASSERT_FALSE(tracedAtStart.empty());
    EXPECT_EQ(tracedAtStart.back(), "CLASS FOUND");

    const std::vector<std::string> traces = capture.lines();
    ASSERT_FALSE(traces.empty());
    const std::string archive = store.archiveCopyPath();
    EXPECT_EQ(archive.rfind(user.archives(), 0), 0u) << archive;
    const std::string classPath = archive + ":" + FileTools::getExecutableDirectory() + "lib/extra.jar";
    EXPECT_TRUE(contains(traces, "Classpath: -Djava.class.path=" + classPath));
    EXPECT_EQ(traces.back(), "VM DESTROYED !!");

    EXPECT_TRUE(contains(printed, "SAMPLE STARTED"));
    EXPECT_TRUE(contains(printed, "class path: " + classPath));
    EXPECT_TRUE(contains(printed, "java version: " + jdkReleaseVersion(jdkHome)));
    EXPECT_TRUE(contains(printed, "property sample.mode=JVMDLL:registry"));
    EXPECT_TRUE(contains(printed, "property sample.greeting=hello world"));
    // Split as a child VM's C runtime splits them: apostrophes are ordinary, backslashes literal,
    // an empty quoted argument kept.
    EXPECT_TRUE(contains(printed, "argument count: 7"));
    EXPECT_TRUE(contains(printed, "argument 0: <-title>"));
    EXPECT_TRUE(contains(printed, "argument 1: <My App>"));
    EXPECT_TRUE(contains(printed, "argument 2: <'a>"));
    EXPECT_TRUE(contains(printed, "argument 3: <b'>"));
    EXPECT_TRUE(contains(printed, "argument 4: <C:\\data\\x.txt>"));
    EXPECT_TRUE(contains(printed, "argument 5: <>"));
    EXPECT_TRUE(contains(printed, "argument 6: <'c\\'>"));
    EXPECT_TRUE(contains(printed, "SAMPLE ENDED"));
    // The collector may keep part of the heap back from maxMemory, never more than -Xmx64m.
    const auto heapLine = std::find_if(printed.begin(), printed.end(),
                                       [](const std::string& line) { return line.rfind("max heap: ", 0) == 0; });
    ASSERT_NE(heapLine, printed.end());
    const long long maxHeap = std::stoll(heapLine->substr(10));
    EXPECT_LE(maxHeap, 64LL * 1048576);
    EXPECT_GT(maxHeap, 48LL * 1048576);
}

// Steps after creation that fail leave the VM alive; a later in-process launch then loads nothing
// and fails, and the search would go on.
TEST(RealVmInProcess, MissingMainClassThenASecondAttempt) {
    if (!firstVmOfTheProcess()) {
        GTEST_SKIP() << secondVmNote;
    }
    ChosenResources resources("mainclassname=sample.NoSuchApp\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    VmCandidate vm = buildJdk();
    TraceCapture capture;
    EXPECT_FALSE(runInProcess(vm, config, store, "registry"));
    std::vector<std::string> traces = capture.lines();
    ASSERT_GE(traces.size(), 5u);
    EXPECT_EQ(
        std::vector<std::string>(traces.end() - 5, traces.end()),
        (std::vector<std::string>{"VM Created !!", "FOUND java.lang.system !", "Look for sample/NoSuchApp",
                                  "Cant find <sample/NoSuchApp> at all!", "Can't Find CLASS <sample/NoSuchApp>"}));
    capture.clear();
    EXPECT_FALSE(runInProcess(vm, config, store, "registry"));
    traces = capture.lines();
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.back(), "Can't create VM: this process already created one");
}

// What a java tool user expects in-process: an absolute class path entry kept as written, a "*"
// entry expanded to the .jar and .JAR files of its directory (not below it; an empty one gives
// nothing), sun.java.command naming the main class and the arguments, sun.java.launcher set.
TEST(RealVmInProcess, ClassPathWildcardsAbsoluteEntriesAndTheJavaToolsProperties) {
    if (!firstVmOfTheProcess()) {
        GTEST_SKIP() << secondVmNote;
    }
    const fs::path root = fs::temp_directory_path() / ("karvelo-wildcard-" + std::to_string(getpid()));
    fs::create_directories(root / "lib" / "below");
    fs::create_directories(root / "empty");
    fs::copy_file(casesJar, root / "lib" / "cases.jar");
    fs::copy_file(casesJar, root / "lib" / "OTHER.JAR");
    fs::copy_file(casesJar, root / "lib" / "below" / "deeper.jar");
    std::ofstream(root / "lib" / "notes.txt") << "not an archive\n";
    fs::copy_file(casesJar, root / "absolute.jar");
    const std::string dir = root.string();
    ChosenResources resources("mainclassname=cases.InProcessCases\n"
                              "arguments=javatool \"a b\" c\n"
                              "classpath=" + dir + "/lib/*;" + dir + "/empty/*;" + dir + "/absolute.jar\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    VmCandidate vm = buildJdk();
    TraceCapture capture;
    StdoutToFile output;
    const bool ran = runInProcess(vm, config, store, "registry").ran();
    const std::vector<std::string> printed = linesOf(output.finish());
    fs::remove_all(root);
    ASSERT_TRUE(ran);
    const std::vector<std::string> traces = capture.lines();
    EXPECT_TRUE(contains(traces, "Class path wildcard " + dir + "/lib/*: 2 archives"));
    EXPECT_TRUE(contains(traces, "Class path wildcard " + dir + "/empty/*: 0 archives"));
    const std::string classPath = dir + "/lib/OTHER.JAR:" + dir + "/lib/cases.jar:" + dir + "/absolute.jar";
    EXPECT_TRUE(contains(printed, "java.class.path=" + classPath));
    EXPECT_TRUE(contains(printed, "sun.java.command=cases.InProcessCases javatool a b c"));
    EXPECT_TRUE(contains(printed, "sun.java.launcher=SUN_STANDARD"));
}

// A runtime library of another JDK under /usr/lib/jvm (not the build's, whatever the links); "" when none.
std::string otherJdkLibrary() {
    std::error_code error;
    const fs::path own = fs::canonical(libjvm, error);
    for (const fs::directory_entry& home : fs::directory_iterator("/usr/lib/jvm", error)) {
        const fs::path library = home.path() / "lib/server/libjvm.so";
        std::error_code missing;
        const fs::path real = fs::canonical(library, missing);
        if (!missing && real != own) {
            return library.string();
        }
    }
    return "";
}

// The first library's VM stays alive after its main class was not found; the second library is
// never loaded (loading it and creating its VM crashed the process).
TEST(RealVmInProcess, TwoRuntimeLibrariesInOneProcess) {
    if (!firstVmOfTheProcess()) {
        GTEST_SKIP() << secondVmNote;
    }
    const std::string other = otherJdkLibrary();
    if (other.empty()) {
        GTEST_SKIP() << "only one JDK on this machine; a second one under /usr/lib/jvm is needed";
    }
    ChosenResources resources("mainclassname=sample.NoSuchApp\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    VmCandidate first = buildJdk();
    first.runtimeLibrary = other;
    VmCandidate second = buildJdk();
    TraceCapture capture;
    EXPECT_FALSE(runInProcess(first, config, store, "registry"));
    EXPECT_EQ(capture.lines().back(), "Can't Find CLASS <sample/NoSuchApp>");
    capture.clear();
    EXPECT_FALSE(runInProcess(second, config, store, "registry"));
    EXPECT_EQ(capture.lines().back(), "Can't create VM: this process already created one");
    std::ifstream maps("/proc/self/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), {});
    EXPECT_EQ(mapped.find(fs::canonical(libjvm).string()), std::string::npos) << "the second library was loaded";
}

TEST(RealVmInProcess, ClassWithoutMain) {
    if (!firstVmOfTheProcess()) {
        GTEST_SKIP() << secondVmNote;
    }
    ChosenResources resources("mainclassname=java.lang.Object\narguments=x\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    VmCandidate vm = buildJdk();
    TraceCapture capture;
    EXPECT_FALSE(runInProcess(vm, config, store, "registry"));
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
    ChosenStore store;
    Configuration config = readConfiguration(store);
    VmCandidate vm = buildJdk();
    TraceCapture capture;
    EXPECT_FALSE(runInProcess(vm, config, store, "registry"));
    const std::vector<std::string> traces = capture.lines();
    ASSERT_GE(traces.size(), 2u);
    EXPECT_EQ(traces[traces.size() - 2], "OPTIONS SET!");
    EXPECT_EQ(traces.back(), "Can't create VM");
}

struct CheckedCase {
    const char* name;
    const char* configuration;
    bool started;
    const char* lastTrace;
    const char* printed;  // a piece of what the VM prints on its standard streams
};

class RealVmCheckedJni : public ::testing::TestWithParam<CheckedCase> {};

// With the VM's JNI checks on, no launch makes a JNI call while an exception is pending, and the
// exception's stack trace is printed as the java tool prints it.
TEST_P(RealVmCheckedJni, NoCallWithAnExceptionPending) {
    if (!firstVmOfTheProcess()) {
        GTEST_SKIP() << secondVmNote;
    }
    const CheckedCase& c = GetParam();
    VariableOverride checks("JAVA_TOOL_OPTIONS", std::string("-Xcheck:jni"));
    ChosenResources resources(std::string(c.configuration) + "embedjar=true\n", readFile(casesJar));
    UserDirectory user;
    ChosenStore store;
    Configuration config = readConfiguration(store);
    std::string reason;
    ASSERT_TRUE(store.makeArchiveCopy(reason)) << reason;
    VmCandidate vm = buildJdk();
    TraceCapture capture;
    StdoutToFile output(true);
    const LaunchOutcome outcome = runInProcess(vm, config, store, "registry");
    const std::string printed = output.finish();
    EXPECT_EQ(outcome.ran(), c.started);
    EXPECT_EQ(capture.lines().back(), c.lastTrace);
    EXPECT_EQ(printed.find("JNI call made with exception pending"), std::string::npos) << printed;
    EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    if (c.started) {
        EXPECT_EQ(outcome.exitCode(), 1) << "as the java tool after an uncaught exception";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealVmCheckedJni,
    ::testing::Values(CheckedCase{"MissingClass", "mainclassname=cases.NoSuchClass\n", false,
                                  "Can't Find CLASS <cases/NoSuchClass>",
                                  "java.lang.NoClassDefFoundError: cases/NoSuchClass"},
                      CheckedCase{"ClassWithoutMain", "mainclassname=java.lang.Object\narguments=x y\n", false,
                                  "Can't find method !", "java.lang.NoSuchMethodError"},
                      CheckedCase{"MainThrows", "mainclassname=cases.InProcessCases\narguments=throw\n", true,
                                  "VM DESTROYED !!", "java.lang.IllegalStateException: thrown by main"}),
    [](const ::testing::TestParamInfo<CheckedCase>& info) { return std::string(info.param.name); });

// The arguments reach main character for character, from the launcher's UTF-8; bytes that are not
// UTF-8 arrive as U+FFFD.
TEST(RealVmInProcess, ExactStrings) {
    if (!firstVmOfTheProcess()) {
        GTEST_SKIP() << secondVmNote;
    }
    ChosenResources resources(
        "mainclassname=cases.InProcessCases\nembedjar=true\n"
        "arguments=codepoints d\xC3\xA9j\xC3\xA0 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 a\xFFz\n",
        readFile(casesJar));
    UserDirectory user;
    ChosenStore store;
    Configuration config = readConfiguration(store);
    std::string reason;
    ASSERT_TRUE(store.makeArchiveCopy(reason)) << reason;
    VmCandidate vm = buildJdk();
    StdoutToFile output;
    const bool started = runInProcess(vm, config, store, "registry").ran();
    const std::vector<std::string> printed = linesOf(output.finish());
    ASSERT_TRUE(started);
    EXPECT_EQ(printed, (std::vector<std::string>{"units 0064 00E9 006A 00E0", "units 65E5 672C", "units D83D DE00",
                                                 "units 0061 FFFD 007A"}));
}

struct EndCase {
    const char* name;
    const char* configuration;
    int exitCode;
    const char* vmCode;  // as the last console line gives it
    const char* standardError;  // a pattern of what the process writes there
};

// A run's place without a user directory (XDG_CACHE_HOME below a file cannot be made one), so that
// the archive's copy goes into the run's private directory in TMPDIR; removed with its owner.
class RunWithoutUserDirectory {
public:
    explicit RunWithoutUserDirectory(const std::string& name)
        : temporary(prepared(fs::temp_directory_path() / (name + std::to_string(getpid())))),
          consoleFile((temporary / "console.txt").string()),
          tmpdir("TMPDIR", temporary.string()),
          cache("XDG_CACHE_HOME", (temporary / "file").string()) {}
    ~RunWithoutUserDirectory() { fs::remove_all(temporary); }
    RunWithoutUserDirectory(const RunWithoutUserDirectory&) = delete;
    RunWithoutUserDirectory& operator=(const RunWithoutUserDirectory&) = delete;

    // In the run's process: the console's bytes, and a line for each key it waits for, into consoleFile.
    void captureConsole() const {
        const std::string file = consoleFile;
        platform::setConsoleTestSeam([file](const std::string& bytes) { std::ofstream(file, std::ios::app) << bytes; },
                                     [file] { std::ofstream(file, std::ios::app) << "KEY\r\n"; });
    }

    // What the run left in the temporary directory, besides the test's own files.
    std::vector<std::string> leftovers(const std::vector<std::string>& testFiles) const {
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(temporary)) {
            const std::string name = entry.path().filename().string();
            if (name != "file" && name != "console.txt" &&
                std::find(testFiles.begin(), testFiles.end(), name) == testFiles.end()) {
                left.push_back(name);
            }
        }
        return left;
    }

    const fs::path temporary;
    const std::string consoleFile;

private:
    static fs::path prepared(const fs::path& path) {
        fs::remove_all(path);
        fs::create_directories(path);
        std::ofstream((path / "file").string()) << "x";
        return path;
    }

    VariableOverride tmpdir;
    VariableOverride cache;
};

class RealVmEndsTheProcess : public ::testing::TestWithParam<EndCase> {};

// A VM that ends the process, in its creation or through System.exit: the process ends through the
// driver's end and exit handler, so the console has its last line and key wait and the run's private
// directory, where the archive's copy goes when the user has no directory for it, is gone with the
// copy. The run happens in a child process, set up as the driver sets up its own.
TEST_P(RealVmEndsTheProcess, CleanupRunsAndTheConsoleSaysSo) {
    if (!firstVmOfTheProcess()) {
        GTEST_SKIP() << secondVmNote;
    }
    const EndCase& c = GetParam();
    const RunWithoutUserDirectory place("karvelo-vm-end-");
    const std::string configuration = std::string(c.configuration) + "embedjar=true\n";
    const std::string jar = readFile(casesJar);
    EXPECT_EXIT(
        {
            place.captureConsole();
            ChosenResources resources(configuration, jar);
            std::atexit(launcher::exitHandler);
            globalResourceManager =
                std::make_unique<ResourceManager>(format::resourceType, format::configurationId, format::archiveId);
            globalConfiguration = std::make_unique<Configuration>(readConfiguration(*globalResourceManager));
            globalTraceConsole = std::make_unique<TraceConsole>();
            ApplicationExit::setProcessEnd(launcher::endProcessWithTheVm);
            ApplicationExit::setStartGivenUp(launcher::endProcessWithAVmThatGaveUp);
            std::string reason;
            if (!globalResourceManager->makeArchiveCopy(reason) ||
                globalResourceManager->archiveCopyPath().rfind(place.temporary.string(), 0) != 0) {
                std::_Exit(98);  // the copy belongs in the run's private directory
            }
            VmCandidate vm = buildJdk();
            runInProcess(vm, *globalConfiguration, *globalResourceManager, "registry");
            std::_Exit(99);  // the VM ended the process before
        },
        ::testing::ExitedWithCode(c.exitCode), c.standardError);
    const std::vector<std::string> lines = linesOf(readFile(place.consoleFile));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{std::string("The VM ended the process with exit code ") + c.vmCode + "\r",
                                        "--PRESS A KEY--\r", "KEY\r"}));
    const std::vector<std::string> left = place.leftovers({});
    EXPECT_TRUE(left.empty()) << left.front();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealVmEndsTheProcess,
    // A start given up is a VM that could not start, told with what the VM printed, and ends with 1.
    ::testing::Values(EndCase{"TinyHeapInCreation", "mainclassname=cases.InProcessCases\nmaxheap=1048576\n", 1, "1",
                              "Java VM error: The Java VM could not start:.*Error occurred during initialization of VM"},
                      EndCase{"TinyHeapExitCodePassed",
                              "mainclassname=cases.InProcessCases\nmaxheap=1048576\nskel_ExitCode=1\n", 1, "1",
                              "The Java VM could not start:"},
                      EndCase{"SystemExit", "mainclassname=cases.InProcessCases\narguments=exit 3\n", 0, "3", ""},
                      EndCase{"SystemExitCodePassed",
                              "mainclassname=cases.InProcessCases\narguments=exit 3\nskel_ExitCode=1\n", 3, "3", ""}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

struct LeftVmCase {
    const char* name;
    const char* exitCodeRule;  // configuration line
    int exitCode;
};

class RealVmLeftInTheProcess : public ::testing::TestWithParam<LeftVmCase> {};

// Noted by an exit-processing handler of the run's process: where to, and that it ran.
char exitProcessingNote[4096];
void noteExitProcessing() {
    int threads = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* task = readdir(tasks)) {
            threads += task->d_name[0] != '.';
        }
        closedir(tasks);
    }
    if (FILE* note = std::fopen(exitProcessingNote, "w")) {
        std::fprintf(note, "exit processing ran with %d threads in the process", threads);
        std::fclose(note);
    }
}

// A whole run, as main makes it, whose VM is created in-process and then not used (its main class is
// missing), after which a child VM of the same JDK runs: the VM's threads still run when the run is
// over, so the process ends without the runtime's exit processing, yet with all the normal end does:
// the console's last lines, the run's private directory gone with the archive's copy, the run's exit
// code. The run happens in a child process.
TEST_P(RealVmLeftInTheProcess, EndsWithoutExitProcessingYetCleansUp) {
    if (!firstVmOfTheProcess()) {
        GTEST_SKIP() << secondVmNote;
    }
    const LeftVmCase& c = GetParam();
    const RunWithoutUserDirectory place("karvelo-vm-left-");
    const std::string note = (place.temporary / "exit-processing.txt").string();
    std::snprintf(exitProcessingNote, sizeof exitProcessingNote, "%s", note.c_str());
    // Only the build's JDK, found among the machine's installed VMs: in-process first, then as a child.
    const std::string version = jdkReleaseVersion(jdkHome);
    const std::string configuration =
        "mainclassname=cases.NoSuchClass\njvmsearch=registry\nskel_SingleProcess=1\n"
        "skel_Debug=1\nembedjar=true\nminversion=" +
        version + "\nmaxversion=" + version + "\n" + c.exitCodeRule;
    const std::string jar = readFile(casesJar);
    EXPECT_EXIT(
        {
            place.captureConsole();
            ChosenResources resources(configuration, jar);
            std::atexit(noteExitProcessing);
            std::exit(launcher::launchApplication(""));
        },
        ::testing::ExitedWithCode(c.exitCode), "");
    EXPECT_FALSE(fs::exists(note)) << readFile(note);
    const std::vector<std::string> lines = linesOf(readFile(place.consoleFile));
    EXPECT_TRUE(contains(lines, "Can't Find CLASS <cases/NoSuchClass>\r"));
    EXPECT_TRUE(contains(lines, "WAIT ENDED\r")) << "the child VM ran";
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"NORMAL EXIT\r", "--PRESS A KEY--\r", "KEY\r"}));
    const std::vector<std::string> left = place.leftovers({"exit-processing.txt"});
    EXPECT_TRUE(left.empty()) << left.front();
}

// The child VM ends with 1 (its main class is missing too).
INSTANTIATE_TEST_SUITE_P(Cases, RealVmLeftInTheProcess,
                         ::testing::Values(LeftVmCase{"ExitCodeZero", "", 0},
                                           LeftVmCase{"ExitCodePassed", "skel_ExitCode=1\n", 1}),
                         [](const ::testing::TestParamInfo<LeftVmCase>& info) { return std::string(info.param.name); });

// A library of the JDK without the invocation exports: nothing is traced after the load.
TEST(RealVmInProcess, LibraryWithoutTheExports) {
    ChosenResources resources("mainclassname=sample.SampleApp\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    VmCandidate vm = buildJdk();
    vm.runtimeLibrary = jdkHome + "/lib/server/libjsig.so";
    ASSERT_TRUE(fs::exists(vm.runtimeLibrary));
    TraceCapture capture;
    EXPECT_FALSE(runInProcess(vm, config, store, "registry"));
    const std::vector<std::string> traces = capture.lines();
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.back(), "VM12 LOADED!");
}

}  // namespace

// The binary's own end: after a case that left its VM alive (a missing main class, say) the process
// ends as the launcher's then does, without the exit processing that would race the VM's threads.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (InProcess::vmLeftInThisProcess()) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
