// In-process launches against copies of the stand-in VM library, with the launcher's exact Windows texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "helpers/launch_calls.h"
#include "helpers/chosen_resources.h"
#include "helpers/trace_capture.h"
#include "helpers/user_directory.h"
#include "launch/application_exit.h"
#include "launch/in_process.h"
#include "launch/in_process_common.h"
#include "launch/process_launch.h"
#include "launch/vm_candidate.h"
#include "launch/vm_version.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "support/file_tools.h"
#include "support/string_tools.h"

namespace {


namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// Reads the whole file as raw bytes. If the file cannot be opened, the stream yields no
// characters, so a missing record or archive reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits text into lines at each '\n' and keeps any '\r'. Only terminated lines are kept, so
// "a\nb\nc" gives {"a", "b"} and the unterminated "c" is dropped. Empty text gives no lines.
Lines linesOf(const std::string& text) {
    Lines lines;
    std::size_t start = 0;
    // Each pass takes the text between start and the next '\n', then moves start past that
    // newline. The loop ends once no newline remains after start.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

Lines tail(const Lines& lines, std::size_t count) {
    return count >= lines.size() ? lines : Lines(lines.end() - static_cast<std::ptrdiff_t>(count), lines.end());
}

// Whole-line, exact comparison: a line that only starts with the wanted text does not count.
bool contains(const Lines& lines, const std::string& line) {
    for (const std::string& each : lines) {
        if (each == line) {
            return true;
        }
    }
    return false;
}

// Reads the directory that SetDllDirectory-style calls added to this process's DLL search. When
// none is set the length is 0 and the result is empty, which is what the cases expect once no VM
// is alive.
std::string dllDirectory() {
    char buffer[MAX_PATH * 4] = {};
    const DWORD length = GetDllDirectoryA(sizeof(buffer), buffer);
    return std::string(buffer, length);
}

// A VM home of its own, holding fresh copies of the stand-in library: a loaded library stays in the
// process, so each case loads copies nobody loaded before.
class StandinHome {
public:
    // Each object gets its own directory under the temp path, named from the process id and a
    // per-process counter. Cases in one run therefore never share copies, and neither do runs in
    // other processes.
    StandinHome() {
        static int serial = 0;
        home = (fs::temp_directory_path() /
                ("karvelo-jni-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial)))
                   .string();
        // Clears whatever an earlier process with the same id and counter left there, so the
        // copies below never meet an existing target.
        fs::remove_all(home);
        fs::create_directories(home);
    }
    ~StandinHome() {
        // The error_code overload keeps a failed removal from throwing out of a destructor that
        // runs during stack unwinding.
        std::error_code ignored;
        fs::remove_all(home, ignored);  // loaded copies stay behind
    }
    // Copying is deleted because every copy's destructor would remove the same directory.
    StandinHome(const StandinHome&) = delete;
    StandinHome& operator=(const StandinHome&) = delete;

    // Copies the stand-in (or its variant without JNI_GetDefaultJavaVMInitArgs) to home\<relative>.
    std::string install(const std::string& relative, const std::string& control = "", bool withDefaults = true) {
        // The source sits next to the test executable. withDefaults=false picks the variant that
        // lacks the default-arguments export, which the missing-export cases rely on.
        const std::string source = FileTools::getExecutableDirectory() +
                                   (withDefaults ? "karvelo_jni_standin.dll" : "karvelo_jni_standin_nodefaults.dll");
        const fs::path target = fs::path(home) / relative;
        // Creates the nested directories first, so relatives such as "a\bin\server\jvm.dll" work.
        fs::create_directories(target.parent_path());
        // copy_file with default options throws if the target exists, so each relative path can be
        // installed only once per home. The multi-case tests therefore use a distinct path per
        // case, or a fresh home.
        fs::copy_file(source, target);
        // Writes the control text as <library>.control beside the copy; an empty control still
        // creates the file. The copied library reads it to decide which classes it finds, what its
        // creation returns, and so on.
        std::ofstream(target.string() + ".control", std::ios::binary) << control;
        return target.string();
    }

    // The copied library writes its calls to <library>.record. A missing record reads as no lines,
    // so callers that need a non-empty record assert it first.
    static Lines record(const std::string& library) { return linesOf(readFile(library + ".record")); }
    // Existence alone tells whether the loaded library recorded anything at all, without reading
    // the file.
    static bool recorded(const std::string& library) { return fs::exists(library + ".record"); }

    // Root of this VM home; expected paths such as home + "\bin" are built from it.
    std::string home;
};

// A stand-in keeps no VM, so each case may create one as if its process were new.
class FreshProcessForEachCase : public ::testing::EmptyTestEventListener {
    // Clears the launcher's memory that this process already created a VM, before every test.
    // Tests that launch several times in a loop call it again per iteration.
    void OnTestStart(const ::testing::TestInfo&) override { InProcess::forgetVmCreationForTests(); }
};
// Runs once at static initialization, before any test starts. Google Test takes ownership of an
// appended listener; the bool exists only to run the lambda.
const bool freshProcessListener = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessForEachCase);
    return true;
}();

// Control text naming the classes the copied library reports as found. Cases that leave out a name
// make FindClass fail for it.
const char* const standardClasses = "classes=java/lang/System;java/lang/String;com/acme/Main\n";

// The stack the system reserves for a thread that asks for `size` bytes (whole allocation units, at
// least its own least), measured on such a thread.
std::size_t reserved(std::size_t size) {
    // Measures the stack the system actually reserves for a thread created with the given size.
    // Expected "thread stack" records compare against this measurement rather than the requested
    // number.
    std::size_t measured = 0;
    auto measure = [&measured] {
        ULONG_PTR low = 0;
        ULONG_PTR high = 0;
        GetCurrentThreadStackLimits(&low, &high);
        measured = high - low;
    };
    // A thread that cannot be started leaves the expectation failed and returns 0, so the later
    // record comparison fails too.
    EXPECT_TRUE(platform::runOnThread(size, measure));
    return measured;
}

// The stack this executable's threads get by default: the one the test's own (first) thread has.
std::size_t defaultThreadStack() {
    // The first thread's reserved stack, used as the expected size when the 1.1 launch gives main
    // the executable's default.
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return high - low;
}

VmCandidate candidate(const std::string& home, const std::string& library, const std::string& version) {
    VmCandidate vm;
    vm.home = home;
    vm.runtimeLibrary = library;
    vm.version = VersionNumber(version);
    return vm;
}

// Checks the full trace and record of a successful launch, in order: options, class path, argument
// splitting, main call and VM teardown.
TEST(StandinInProcessTest, LaunchesWithTheOptionsInOrderAndCallsMain) {
    // The C++ text "lib\\\\comm.jar" becomes "lib\\comm.jar" in the configuration, which reads
    // back as lib\comm.jar. maxheap 67108864 becomes -Xmx64m, and the unreadable initialheap "abc"
    // still yields -Xms0.
    ChosenResources resources(
        "mainclassname=com.acme.Main\n"
        "arguments=-title \"My App\" 'a b'\n"
        "classpath=program.jar;lib\\\\comm.jar\n"
        "maxheap=67108864\n"
        "initialheap=abc\n"
        "javapropertiescount=2\n"
        "javaproperty_name_0=app.mode\n"
        "javaproperty_value_0=${VMSPAWNTYPE}:${VMSELECTION}\n"
        "javaproperty_name_1=app.dir\n"
        "javaproperty_value_1=${EXECUTABLEPATH}data\n",
        std::string("archive"));
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    const std::string library = vmHome.install("bin\\server\\jvm.dll", standardClasses);
    VmCandidate vm = candidate(vmHome.home, library, "1.6.0_45");
    TraceCapture capture;
    // The last argument is the VM selection; ${VMSELECTION} expands to it, giving
    // "JVMDLL:registry" in app.mode.
    EXPECT_TRUE(run(vm, config, store, "registry"));

    const std::string exe = FileTools::getExecutableDirectory();
    // Class path entries are resolved against the executable's directory and joined with ';'.
    const std::string classPath = exe + "program.jar;" + exe + "lib\\comm.jar";
    // The trace prints only 1.6.0 for the 1.6.0_45 candidate. The argument 'a b' splits into "'a"
    // and "b'" because apostrophes do not group.
    EXPECT_EQ(
        capture.lines(),
        (Lines{"Launching <" + vmHome.home + "><" + library + "><1.6.0>", "RUNNING L VM 1.6.0", "ARG:: <-title>",
               "ARG:: <My App>", "ARG:: <'a>", "ARG:: <b'>", "VM12 LOADED!", "CREATEJAVAVM FN LOADED",
               "ClassPath element 0=" + exe + "program.jar", "ClassPath element 1=" + exe + "lib\\comm.jar",
               "Classpath: -Djava.class.path=" + classPath, "OPTIONS SET!", "VM Created !!", "FOUND java.lang.system !",
               "Look for com/acme/Main", "CLASS FOUND", "VM CALLED !!", "VM DESTROYED !!"}));
    // nOptions=10 counts the five -D options, -Xmx, -Xms and the three hooks. The default
    // arguments are asked for at two versions before main's thread is made. sun.java.command
    // rejoins the split arguments with single blanks, so the quotes are gone. Both jar files are
    // reported missing because none exists in the executable's directory, and the launch goes on
    // regardless.
    EXPECT_EQ(StandinHome::record(library), (Lines{"library " + library,
                                                   // main's stack: no -Xss, so the VM's own default
                                                   "GetDefaultJavaVMInitArgs version=0x10001",
                                                   "GetDefaultJavaVMInitArgs version=0x10002",
                                                   "thread stack " + std::to_string(reserved(409600)),
                                                   "CreateJavaVM version=0x10002 nOptions=10 ignoreUnrecognized=0",
                                                   "option -Djava.class.path=" + classPath,
                                                   "option -Dsun.java.command=com.acme.Main -title My App 'a b'",
                                                   "option -Dsun.java.launcher=SUN_STANDARD",
                                                   "option -Dapp.mode=JVMDLL:registry",
                                                   "option -Dapp.dir=" + exe + "data",
                                                   "option -Xmx64m",
                                                   "option -Xms0",
                                                   "option vfprintf hook",
                                                   "option exit hook",
                                                   "option abort hook",
                                                   "class path file " + exe + "program.jar missing",
                                                   "class path file " + exe + "lib\\comm.jar missing",
                                                   "created 0",
                                                   "FindClass java/lang/System found",
                                                   "FindClass com/acme/Main found",
                                                   "GetStaticMethodID com/acme/Main main ([Ljava/lang/String;)V found",
                                                   "FindClass java/lang/String found",
                                                   "NewObjectArray 4 java/lang/String made",
                                                   "SetObjectArrayElement 0 -title",
                                                   "SetObjectArrayElement 1 My App",
                                                   "SetObjectArrayElement 2 'a",
                                                   "SetObjectArrayElement 3 b'",
                                                   "CallStaticVoidMethod com/acme/Main main 4",
                                                   "argument 0 -title",
                                                   "argument 1 My App",
                                                   "argument 2 'a",
                                                   "argument 3 b'",
                                                   "DetachCurrentThread",
                                                   "DestroyJavaVM"}));
    // The VM's DLLs live in bin, the parent of the server directory; the search keeps it while the VM runs.
    EXPECT_EQ(dllDirectory(), vmHome.home + "\\bin");
}

// An embedded archive is copied into the user's archive directory first; its copy then leads the
// configured class path.
TEST(StandinInProcessTest, EmbeddedArchiveLeadsTheClassPath) {
    // Gives the case a user directory of its own, whose archives() prefix the copy must start
    // with.
    UserDirectory user;
    ChosenResources resources("mainclassname=com.acme.Main\nembedjar=true\nclasspath=program.jar\n",
                              std::string("PK archive"));
    ChosenStore store;
    Configuration config = readConfiguration(store);
    std::string reason;
    // The archive copy must exist before the launch, since its path goes into the class path
    // option.
    ASSERT_TRUE(store.makeArchiveCopy(reason)) << reason;
    StandinHome vmHome;
    const std::string library = vmHome.install("jre\\bin\\client\\jvm.dll", standardClasses);
    // The home here is the jre directory, so the DLL directory expected below is jre\bin, even
    // though the library sits in jre\bin\client.
    VmCandidate vm = candidate(vmHome.home + "\\jre", library, "1.4.2");
    TraceCapture capture;
    EXPECT_TRUE(runInProcess(vm, config, store, "registry"));
    const Lines lines = capture.lines();
    const std::string archive = store.archiveCopyPath();
    // rfind at position 0 is a prefix test: the copy lies under the user's archive directory.
    EXPECT_EQ(archive.rfind(user.archives(), 0), 0u) << archive;
    EXPECT_EQ(readFile(archive), "PK archive");
    const std::string option =
        "-Djava.class.path=" + archive + ";" + FileTools::getExecutableDirectory() + "program.jar";
    EXPECT_TRUE(contains(lines, "Classpath: " + option));
    EXPECT_TRUE(contains(StandinHome::record(library), "option " + option));
    EXPECT_EQ(dllDirectory(), vmHome.home + "\\jre\\bin");
}

// An empty text in maxheap or initialheap means the key is left out of the configuration entirely.
struct HeapCase {
    const char* maxheap;
    const char* initialheap;
    Lines options;  // the options after the class path
};

class StandinHeapTest : public ::testing::TestWithParam<HeapCase> {};

TEST_P(StandinHeapTest, HeapOptionsWithoutTrailingBlank) {
    const HeapCase& c = GetParam();
    std::string configuration = "mainclassname=com.acme.Main\n";
    // Omits an empty key rather than writing "maxheap=", so the no-heap rows test a configuration
    // without the key.
    if (*c.maxheap != '\0') {
        configuration += std::string("maxheap=") + c.maxheap + "\n";
    }
    if (*c.initialheap != '\0') {
        configuration += std::string("initialheap=") + c.initialheap + "\n";
    }
    ChosenResources resources(configuration);
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    const std::string library = vmHome.install("bin\\server\\jvm.dll", standardClasses);
    VmCandidate vm = candidate(vmHome.home, library, "1.5.0");
    EXPECT_TRUE(runInProcess(vm, config, store, "registry"));
    Lines options;
    for (const std::string& line : StandinHome::record(library)) {
        // Keeps only -X options. substr(7) removes the 7-character "option " prefix, so "option
        // -Xmx64m" becomes "-Xmx64m".
        if (line.rfind("option -X", 0) == 0) {
            options.push_back(line.substr(7));
        }
    }
    EXPECT_EQ(options, c.options);
}

// The rows fix the exact texts: 1048576 gives -Xmx1024k, 268435456 gives -Xmx256m, 2097152 gives
// -Xms2m, and 1048577 and 1025 give -Xmx1m and -Xms1k. No heap keys give no -X option, and an
// unreadable initial heap alone gives -Xms0.
INSTANTIATE_TEST_SUITE_P(Sizes, StandinHeapTest,
                         ::testing::Values(HeapCase{"1048576", "", {"-Xmx1024k"}}, HeapCase{"", "", {}},
                                           HeapCase{"", "abc", {"-Xms0"}},
                                           HeapCase{"268435456", "2097152", {"-Xmx256m", "-Xms2m"}},
                                           HeapCase{"1048577", "1025", {"-Xmx1m", "-Xms1k"}}));

struct ArgumentCase {
    const char* text;  // the arguments value as the configuration text holds it
    Lines arguments;   // as recorded, control bytes as %HH
};

class StandinArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

// Checks that the arguments value is split as a child's C runtime would split it, and that every
// resulting argument reaches main, the String array and the trace.
TEST_P(StandinArgumentTest, ArgumentsReachMainSplit) {
    const ArgumentCase& c = GetParam();
    ChosenResources resources(std::string("mainclassname=com.acme.Main\narguments=") + c.text + "\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    const std::string library = vmHome.install("bin\\server\\jvm.dll", standardClasses);
    VmCandidate vm = candidate(vmHome.home, library, "1.5.0");
    TraceCapture capture;
    EXPECT_TRUE(runInProcess(vm, config, store, "registry"));
    const Lines record = StandinHome::record(library);
    Lines passed;
    for (const std::string& line : record) {
        if (line.rfind("argument ", 0) == 0) {
            // "argument " is 9 characters, so the next blank ends the index. In "argument 1 My
            // App" that blank is at 10, leaving "My App" whole even though it contains a blank.
            passed.push_back(line.substr(line.find(' ', 9) + 1));
        }
    }
    EXPECT_EQ(passed, c.arguments);
    // The array and the main call must both carry the argument count, so an empty arguments value
    // must still produce a zero-length array and a call.
    EXPECT_TRUE(contains(record, "NewObjectArray " + std::to_string(c.arguments.size()) + " java/lang/String made"));
    EXPECT_TRUE(contains(record, "CallStaticVoidMethod com/acme/Main main " + std::to_string(c.arguments.size())));
    std::size_t argLines = 0;
    // Counts the one "ARG:: <...>" trace line the launcher writes per argument.
    for (const std::string& line : capture.lines()) {
        argLines += line.rfind("ARG:: <", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(argLines, c.arguments.size());
}

// The configuration undoubles backslashes first. The "x" row's text thus reads x\\"y z"; two
// backslashes before a quote leave one backslash, and the quote opens a group, giving x\y z. In
// the "a\\nb" row the tabs separate arguments and collapse, while the backslash and n stay
// literal.
INSTANTIATE_TEST_SUITE_P(
    Texts, StandinArgumentTest,
    ::testing::Values(ArgumentCase{"", {}},
                      // The rules of a child's C runtime (the configuration text doubles each backslash):
                      // double quotes group, apostrophes are ordinary, a backslash is literal unless a
                      // double quote follows, an empty quoted argument is kept.
                      ArgumentCase{"one \"two three\" 'four'", {"one", "two three", "'four'"}},
                      ArgumentCase{"C:\\\\temp\\\\x.txt", {"C:\\temp\\x.txt"}},
                      ArgumentCase{"\"C:\\\\data\\\\x.txt\" \"\" 'c\\\\'", {"C:\\data\\x.txt", "", "'c\\'"}},
                      ArgumentCase{"\\\\\"a b\\\\\" it\\\\'s", {"\"a", "b\"", "it\\'s"}},
                      ArgumentCase{"x\\\\\\\\\"y z\"", {"x\\y z"}},
                      ArgumentCase{"a\\\\nb\t\tc", {"a\\nb", "c"}},
                      // Within quotes "" is a quote character and the quotes stay open, as a child's
                      // C runtime reads it (CommandLineToArgvW would give a"b and c d).
                      ArgumentCase{"\"a\"\"b c\" d", {"a\"b c", "d"}}));

// name becomes the test name. lastTraces must match the final trace lines exactly, in order.
struct FailureCase {
    const char* name;
    const char* control;
    Lines lastTraces;
    const char* exception;  // the exception the VM raised on the way; null for none
};

class StandinFailureTest : public ::testing::TestWithParam<FailureCase> {};

// After a failure the VM stays alive: nothing calls main, nothing destroys the VM.
TEST_P(StandinFailureTest, FailsWithItsTraces) {
    // Every row gives main one argument, so a launch that got as far as main would leave a
    // CallStaticVoidMethod line.
    const FailureCase& c = GetParam();
    ChosenResources resources("mainclassname=com.acme.Main\narguments=x\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    const std::string library = vmHome.install("bin\\server\\jvm.dll", c.control);
    VmCandidate vm = candidate(vmHome.home, library, "1.5.0");
    TraceCapture capture;
    EXPECT_FALSE(runInProcess(vm, config, store, "registry"));
    EXPECT_EQ(tail(capture.lines(), c.lastTraces.size()), c.lastTraces);
    const Lines record = StandinHome::record(library);
    // Proves the library was loaded and called; without this an empty record would let the loop
    // below pass without checking anything.
    ASSERT_FALSE(record.empty());
    for (const std::string& line : record) {
        EXPECT_NE(line.rfind("CallStaticVoidMethod", 0), 0u);
        EXPECT_NE(line, "DestroyJavaVM");
        // The copied library records this line whenever a JNI call arrives while an exception is
        // still pending, so any such line means the launcher skipped a clear.
        EXPECT_NE(line.rfind("JNI call made with exception pending", 0), 0u) << line;
    }
    if (c.exception != nullptr) {
        // Described, then cleared, before the next call.
        const auto described = std::find(record.begin(), record.end(), std::string("ExceptionDescribe ") + c.exception);
        ASSERT_NE(described, record.end());
        ASSERT_NE(described + 1, record.end());
        EXPECT_EQ(*(described + 1), "ExceptionClear");
    }
}

// A positive creation result fails here as a negative one does, unlike the 1.1 launch, where 2
// starts. NoArray makes NewObjectArray fail, yet its traces match a missing main method.
INSTANTIATE_TEST_SUITE_P(
    Rows, StandinFailureTest,
    ::testing::Values(FailureCase{"CreateFails", "create_result=-6\n", {"OPTIONS SET!", "Can't create VM"}, nullptr},
                      FailureCase{"CreatePositive", "create_result=1\n", {"OPTIONS SET!", "Can't create VM"}, nullptr},
                      FailureCase{"NoSystemClass",
                                  "classes=java/lang/String;com/acme/Main\n",
                                  {"VM Created !!", "java.lang.system NOT FOUND"},
                                  "java/lang/NoClassDefFoundError"},
                      FailureCase{"NoMainClass",
                                  "classes=java/lang/System;java/lang/String\n",
                                  {"FOUND java.lang.system !", "Look for com/acme/Main",
                                   "Cant find <com/acme/Main> at all!", "Can't Find CLASS <com/acme/Main>"},
                                  "java/lang/NoClassDefFoundError"},
                      FailureCase{"NoMainMethod",
                                  "classes=java/lang/System;java/lang/String;com/acme/Main\nmain=0\n",
                                  {"CLASS FOUND", "Can't find method !"},
                                  "java/lang/NoSuchMethodError"},
                      FailureCase{"NoArray",
                                  "classes=java/lang/System;java/lang/String;com/acme/Main\narray=0\n",
                                  {"CLASS FOUND", "Can't find method !"},
                                  "java/lang/OutOfMemoryError"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// vmAlive says whether creation succeeded and the VM outlives the failed launch, which decides
// whether its bin directory stays on the search path.
struct SearchPathCase {
    const char* name;
    VmGeneration generation;
    const char* library;  // below the VM's home; its DLLs are in bin
    const char* control;
    bool withDefaults;
    bool vmAlive;
};

class StandinSearchPathTest : public ::testing::TestWithParam<SearchPathCase> {};

// The VM's bin is on the DLL search path while its VM lives, and only then: without a VM the search
// goes on (to a child process, another library, a box) with the system's own search path.
TEST_P(StandinSearchPathTest, VmDirectoryOnlyWhileItsVmLives) {
    const SearchPathCase& c = GetParam();
    ChosenResources resources("mainclassname=com.acme.Main\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    const std::string library = vmHome.install(c.library, c.control, c.withDefaults);
    // The generation picks both the version text and, below, the launch function, so the 1.1 row
    // goes through the 1.1 path.
    VmCandidate vm = candidate(vmHome.home, library, c.generation == VmGeneration::vm11 ? "1.1.8" : "1.5.0");
    TraceCapture capture;
    EXPECT_FALSE(c.generation == VmGeneration::vm11 ? runInProcess11(vm, config, store, "registry")
                                                    : runInProcess(vm, config, store, "registry"));
    // The load trace proves the library was loaded, so each row fails after the search path was
    // set, not before.
    EXPECT_TRUE(contains(capture.lines(), c.generation == VmGeneration::vm11 ? "VM LOADED!" : "VM12 LOADED!"));
    // With a live VM the home's bin stays on the search path; otherwise the directory must be
    // unset again, which reads back as an empty string.
    EXPECT_EQ(dllDirectory(), c.vmAlive ? vmHome.home + "\\bin" : "");
}

// NoDefaultsExport installs in bin\client, yet bin is the one expected, being the parent of the
// library's directory. MainClassMissing is the only row where creation succeeds, so only it keeps
// the directory.
INSTANTIATE_TEST_SUITE_P(
    Rows, StandinSearchPathTest,
    ::testing::Values(
        SearchPathCase{"CreateFails", VmGeneration::vm12Plus, "bin\\server\\jvm.dll", "create_result=-6\n", true,
                       false},
        SearchPathCase{"NoDefaultsExport", VmGeneration::vm12Plus, "bin\\client\\jvm.dll", "", false, false},
        SearchPathCase{"Vm11CreateFails", VmGeneration::vm11, "bin\\javai.dll", "create_result=-1\n", true, false},
        SearchPathCase{"MainClassMissing", VmGeneration::vm12Plus, "bin\\server\\jvm.dll",
                       "classes=java/lang/System;java/lang/String\n", true, true}),
    [](const ::testing::TestParamInfo<SearchPathCase>& info) { return std::string(info.param.name); });

// A child started while a VM's directory is on the DLL search path would inherit it; it is taken off first.
TEST(StandinSearchPathChildTest, ChildStartsWithoutTheVmDirectory) {
    // Only java/lang/System is found, so creation succeeds and main's class is not. The VM stays
    // alive, and with it the bin directory checked next.
    ChosenResources resources("mainclassname=com.acme.Main\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    const std::string library = vmHome.install("bin\\server\\jvm.dll", "classes=java/lang/System\n");
    VmCandidate vm = candidate(vmHome.home, library, "1.5.0");
    EXPECT_FALSE(runInProcess(vm, config, store, "registry"));
    ASSERT_EQ(dllDirectory(), vmHome.home + "\\bin") << "the VM is alive";
    // Starting any child is enough; its streams are detached so it needs no pipes.
    platform::ChildProcess child = platform::ChildProcess::start({"cmd.exe", "/c", "exit 0"}, {platform::ChildStreams::detached});
    ASSERT_TRUE(child.created());
    child.wait();
    // The directory stays off after the child is started; it is not put back once the child has
    // finished.
    EXPECT_EQ(dllDirectory(), "");
}

// The arguments are made from UTF-16, converted from the launcher's UTF-8 whatever the ANSI code page.
TEST(StandinInProcessTest, ArgumentsFromUtf8) {
    const std::string text = "d\xC3\xA9j\xC3\xA0 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
    const Lines expected = {"d\\u00E9j\\u00E0", "\\u65E5\\u672C", "\\uD83D\\uDE00"};
    ChosenResources resources("mainclassname=com.acme.Main\narguments=" + text + "\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    const std::string library = vmHome.install("bin\\server\\jvm.dll", standardClasses);
    VmCandidate vm = candidate(vmHome.home, library, "1.5.0");
    EXPECT_TRUE(runInProcess(vm, config, store, "registry"));
    Lines passed;
    // Same extraction as the argument cases: the text after the index's blank.
    for (const std::string& line : StandinHome::record(library)) {
        if (line.rfind("argument ", 0) == 0) {
            passed.push_back(line.substr(line.find(' ', 9) + 1));
        }
    }
    EXPECT_EQ(passed, expected);
}

// Calls to the three ApplicationExit hooks, in the order they came. Each case clears it first.
std::vector<std::string> endsTaken;
void recordEnd(int code) { endsTaken.push_back("end " + std::to_string(code)); }
void recordGivenUp(int code) { endsTaken.push_back("given up " + std::to_string(code)); }
void recordAbort() { endsTaken.push_back("abort"); }

// The exit and abort hooks during the creation (a start given up, after which the JDK exits with 1)
// go to the start given up, with the VM's code, then to the process's end; later the abort hook (a
// fatal error) goes to the process's abort. Here each only records, so the stand-in goes on.
TEST(StandinInProcessTest, TheVmsHooksLeadToTheProcessEnd) {
    // Every control starts with create_result=-1. The third row adds create_result=0 and an abort
    // in FindClass, so its abort comes after creation and reaches only the process abort. The
    // first two rows raise exit and abort during creation, and those go to the start given up and
    // then to the process end.
    const struct {
        const char* control;
        Lines ends;
    } cases[] = {{"exit_in_create=3\n", {"given up 3", "end 3"}},
                 {"abort_in_create=1\n", {"given up 1", "end 1"}},
                 {"abort_in_find_class=java/lang/System\ncreate_result=0\n", {"abort"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // Every iteration creates a VM, so the one-VM memory is cleared per iteration, not only
        // per test.
        InProcess::forgetVmCreationForTests();
        endsTaken.clear();
        ApplicationExit::setProcessEnd(recordEnd);
        ApplicationExit::setStartGivenUp(recordGivenUp);
        ApplicationExit::setProcessAbort(recordAbort);
        ChosenResources resources("mainclassname=com.acme.Main\n");
        ChosenStore store;
        Configuration config = readConfiguration(store);
        StandinHome vmHome;
        const std::string library =
            vmHome.install("bin\\server\\jvm.dll", "create_result=-1\n" + std::string(c.control));
        VmCandidate vm = candidate(vmHome.home, library, "1.5.0");
        EXPECT_FALSE(runInProcess(vm, config, store, "registry"));
        // The hooks are cleared before the check, so no later launch in the process reaches these
        // recorders, even when the check fails.
        ApplicationExit::setProcessEnd(nullptr);
        ApplicationExit::setStartGivenUp(nullptr);
        ApplicationExit::setProcessAbort(nullptr);
        EXPECT_EQ(endsTaken, c.ends);
    }
}

// The driver's hook: called once the VM is created and main found, before main is called, for
// both generations; a launch that fails before main never calls it.
TEST(StandinInProcessTest, TheStartedHookComesOnceJustBeforeMain) {
    // One home serves all three cases, so each case installs a different relative path; installing
    // to an existing target would throw.
    ChosenResources resources("mainclassname=com.acme.Main\narguments=x\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    const struct {
        const char* version;
        const char* library;
        const char* classes;
        bool ran;
    } cases[] = {
        {"1.5.0", "bin\\server\\jvm.dll", standardClasses, true},
        {"1.1.8", "bin\\javai.dll", standardClasses, true},
        {"1.5.0", "bin\\client\\jvm.dll", "classes=java/lang/System;java/lang/String\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        // Each case must be allowed to create a VM of its own.
        InProcess::forgetVmCreationForTests();
        const std::string library = vmHome.install(c.library, c.classes);
        VmCandidate vm = candidate(vmHome.home, library, c.version);
        // InProcess::run takes LaunchSettings instead of an origin text, so the origin goes on the
        // candidate itself.
        vm.origin = "registry";
        std::vector<Lines> recordedAtStart;
        LaunchSettings settings;
        // Snapshots the record at the moment the hook runs, to compare what had happened by then
        // with what happened afterwards.
        settings.onStarted = [&](std::uint32_t) { recordedAtStart.push_back(StandinHome::record(library)); };
        const LaunchOutcome outcome = InProcess::run(vm, config, store, settings);
        EXPECT_EQ(outcome.ran(), c.ran);
        if (!c.ran) {
            EXPECT_TRUE(recordedAtStart.empty());
            continue;
        }
        // Exactly one call: the hook must not repeat within one launch.
        ASSERT_EQ(recordedAtStart.size(), 1u);
        const auto called = [](const Lines& lines) {
            return std::any_of(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.rfind("CallStaticVoidMethod ", 0) == 0; });
        };
        // The final record has the main call while the snapshot lacks it but has the creation, so
        // the hook came after creation and before main.
        EXPECT_TRUE(called(StandinHome::record(library)));
        EXPECT_FALSE(called(recordedAtStart[0]));
        EXPECT_TRUE(std::any_of(recordedAtStart[0].begin(), recordedAtStart[0].end(),
                                [](const std::string& line) { return line.rfind("CreateJavaVM ", 0) == 0; }));
    }
}

// A main that throws: as the java tool of the VM's version, the exception goes to the thread's
// uncaught-exception handler when the thread is detached (5 and later), or is described and cleared
// (before 5); then the VM is destroyed, and the launch counts as made with exit code 1.
TEST(StandinInProcessTest, MainThatThrows) {
    // The 1.5.0 row detaches and hands the exception to the thread's handler. The 1.4.2 row
    // describes and clears it before detaching. Both then destroy the VM.
    const struct {
        const char* version;
        Lines lastRecords;
    } cases[] = {
        {"1.5.0",
         {"argument 0 x", "DetachCurrentThread", "uncaught exception handler java/lang/IllegalStateException",
          "DestroyJavaVM"}},
        {"1.4.2",
         {"argument 0 x", "ExceptionDescribe java/lang/IllegalStateException", "ExceptionClear", "DetachCurrentThread",
          "DestroyJavaVM"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        InProcess::forgetVmCreationForTests();
        ChosenResources resources("mainclassname=com.acme.Main\narguments=x\n");
        ChosenStore store;
        Configuration config = readConfiguration(store);
        StandinHome vmHome;
        const std::string library =
            vmHome.install("bin\\server\\jvm.dll", std::string(standardClasses) + "throw=1\n");
        VmCandidate vm = candidate(vmHome.home, library, c.version);
        TraceCapture capture;
        // A throwing main still counts as a launch made, with exit code 1, and the VM is still
        // destroyed.
        const LaunchOutcome outcome = runInProcess(vm, config, store, "registry");
        EXPECT_TRUE(outcome.ran());
        EXPECT_EQ(outcome.exitCode(), 1);
        EXPECT_EQ(tail(capture.lines(), 2), (Lines{"VM CALLED !!", "VM DESTROYED !!"}));
        EXPECT_EQ(tail(StandinHome::record(library), c.lastRecords.size()), c.lastRecords);
    }
}

// name becomes the test name; stack is the size asked for, not the size reserved.
struct StackCase {
    const char* name;
    const char* jvmoptions;
    std::size_t stack;  // what the VM's main thread asks for
};

class StandinMainThreadTest : public ::testing::TestWithParam<StackCase> {};

// The VM is created, and main runs, on a thread of its own whose stack is what -Xss or
// -XX:ThreadStackSize (the last one) asks, at least 64 KiB, else the VM's default for its threads.
TEST_P(StandinMainThreadTest, MainsThreadHasTheStackTheOptionsAsk) {
    const StackCase& c = GetParam();
    // The jvmoptions text goes in as configured, and the launcher reads the stack size from it.
    ChosenResources resources(std::string("mainclassname=com.acme.Main\njvmoptions=") + c.jvmoptions + "\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    const std::string library = vmHome.install("bin\\server\\jvm.dll", standardClasses);
    // The VM's own default for its threads is what the Default and Unreadable rows expect.
    VmCandidate vm = candidate(vmHome.home, library, "17.0.2");
    // The VM refuses a size it cannot read, after its thread was made.
    runInProcess(vm, config, store, "registry");
    // The system rounds the requested size, so the expectation is the size measured on a thread
    // that asked for the same number.
    EXPECT_TRUE(contains(StandinHome::record(library), "thread stack " + std::to_string(reserved(c.stack))));
}

// LastWins expects 1048576 from -XX:ThreadStackSize=1024, which is 1024 × 1024, and that later
// option overrides -Xss16m. Least raises -Xss1k to 64 KiB, and the unreadable -Xss2x falls back to
// the default 409600.
INSTANTIATE_TEST_SUITE_P(
    Options, StandinMainThreadTest,
    ::testing::Values(StackCase{"Default", "", 409600}, StackCase{"Xss512k", "-Xss512k", 512 * 1024},
                      StackCase{"Xss16m", "-Xss16m", 16 * 1048576},
                      StackCase{"LastWins", "-Xss16m -XX:ThreadStackSize=1024", 1048576},
                      StackCase{"Least", "-Xss1k", 64 * 1024}, StackCase{"Unreadable", "-Xss2x", 409600}),
    [](const ::testing::TestParamInfo<StackCase>& info) { return std::string(info.param.name); });

// name becomes the test name; version is the candidate's version text.
struct CodePageCase {
    const char* name;
    const char* version;
    const char* control;  // how the stand-in decodes its options, as VMs of that version do
};

class StandinOptionCodePageTest : public ::testing::TestWithParam<CodePageCase> {};

// The option texts arrive as the VM reads them: a VM before 19 decodes them in the system's code
// page, later ones in the process's. A path that the code page holds goes by its own name; one that
// it cannot hold by its short name; other texts as the code page gives them.
TEST_P(StandinOptionCodePageTest, OptionsReadBackWhole) {
    const CodePageCase& c = GetParam();
    const std::string zoe = "Zo\xC3\xAB";  // Zoë, in every Western code page
    StandinHome vmHome;
    // A directory whose name holds a non-ASCII character, used both as a class path entry and in
    // arguments and properties.
    const std::string libDirectory = vmHome.home + "\\" + zoe;
    // u8path treats the text as UTF-8 rather than in the ANSI code page, so the directory gets the
    // intended name.
    fs::create_directories(fs::u8path(libDirectory));
    // A real jar file makes the class path record read "found", which shows that the path handed
    // to the VM resolves.
    std::ofstream(fs::u8path(libDirectory + "\\a.jar")) << "PK";
    // Backslashes are doubled because the configuration undoubles them on reading; the paths and
    // the property then arrive with single backslashes.
    ChosenResources resources("mainclassname=com.acme.Main\narguments=" + zoe + "\nclasspath=" +
                              StringTools::replaceAll(libDirectory, "\\", "\\\\") +
                              "\\\\a.jar\njavapropertiescount=1\njavaproperty_name_0=user.home\n"
                              "javaproperty_value_0=C:\\\\users\\\\" + zoe + "\n",
                              std::string("archive"));
    ChosenStore store;
    Configuration config = readConfiguration(store);
    // Without option_code_page the copied library decodes options in the system's code page. The
    // From19 row switches it to the process's code page.
    const std::string library = vmHome.install("bin\\server\\jvm.dll", std::string(standardClasses) + c.control);
    VmCandidate vm = candidate(vmHome.home, library, c.version);
    EXPECT_TRUE(runInProcess(vm, config, store, "registry"));
    const Lines record = StandinHome::record(library);
    // The copied library records each option as it decoded it, so these lines must equal the UTF-8
    // originals. The printed record shows on a mismatch.
    EXPECT_TRUE(contains(record, "decoded -Duser.home=C:\\users\\" + zoe)) << testing::PrintToString(record);
    EXPECT_TRUE(contains(record, "decoded -Dsun.java.command=com.acme.Main " + zoe));
    EXPECT_TRUE(contains(record, "class path file " + libDirectory + "\\a.jar found"));
}

INSTANTIATE_TEST_SUITE_P(Versions, StandinOptionCodePageTest,
                         ::testing::Values(CodePageCase{"Before19", "1.8.0", ""},
                                           CodePageCase{"From19", "21.0.1", "option_code_page=process\n"}),
                         [](const ::testing::TestParamInfo<CodePageCase>& info) {
                             return std::string(info.param.name);
                         });

// The library lacking the default-arguments export is loaded, the launch stops there, and nothing
// is recorded.
TEST(StandinInProcessTest, MissingDefaultArgsExportStopsAfterTheLoad) {
    ChosenResources resources("mainclassname=com.acme.Main\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    const std::string library = vmHome.install("bin\\server\\jvm.dll", standardClasses, false);
    VmCandidate vm = candidate(vmHome.home, library, "1.5.0");
    TraceCapture capture;
    EXPECT_FALSE(runInProcess(vm, config, store, "registry"));
    EXPECT_EQ(capture.lines(), (Lines{"VM12 LOADED!"}));
    // The copied library writes no record here, so a record file would mean some entry of it was
    // called.
    EXPECT_FALSE(StandinHome::recorded(library)) << "JNI_CreateJavaVM must not be called";
}

// Nothing is installed, so the load fails, and its trace is the only line.
TEST(StandinInProcessTest, LibraryThatDoesNotExist) {
    ChosenResources resources("mainclassname=com.acme.Main\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    VmCandidate vm = candidate(vmHome.home, vmHome.home + "\\bin\\server\\jvm.dll", "1.5.0");
    TraceCapture capture;
    EXPECT_FALSE(runInProcess(vm, config, store, "registry"));
    EXPECT_EQ(capture.lines(), (Lines{"CAN'T LOAD DLL"}));
}

// After a creation, failed or not, no later launch loads a runtime library: whichever generation
// comes next, the search goes on without a second VM.
TEST(StandinInProcessTest, OneVmPerProcess) {
    // After one failed creation, every later launch, whichever generation and library it names,
    // must refuse before loading anything.
    ChosenResources resources("mainclassname=com.acme.Main\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    // Distinct subdirectories a, b and c give each library its own path inside one home.
    const std::string first = vmHome.install("a\\bin\\server\\jvm.dll", "create_result=-6\n");
    const std::string second = vmHome.install("b\\bin\\server\\jvm.dll", standardClasses);
    const std::string third = vmHome.install("c\\bin\\javai.dll", standardClasses);
    VmCandidate failing = candidate(vmHome.home + "\\a", first, "1.5.0");
    EXPECT_FALSE(runInProcess(failing, config, store, "registry"));
    struct Later {
        VmCandidate vm;
        std::string library;
    } later[] = {{candidate(vmHome.home + "\\b", second, "1.6.0"), second},
                 {candidate(vmHome.home + "\\c", "", "1.1.8"), third},
                 {candidate(vmHome.home + "\\a", first, "1.5.0"), first}};
    for (Later& each : later) {
        SCOPED_TRACE(each.library);
        TraceCapture capture;
        // The third candidate retries the very library that failed, and it too must be refused.
        EXPECT_FALSE(run(each.vm, config, store, "registry"));
        const Lines lines = capture.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Can't create VM: this process already created one");
    }
    // A null handle shows the second and third libraries were never loaded into the process.
    EXPECT_EQ(GetModuleHandleA(second.c_str()), nullptr);
    EXPECT_EQ(GetModuleHandleA(third.c_str()), nullptr);
    const Lines record = StandinHome::record(first);
    ASSERT_FALSE(record.empty());
    // The record ends with the first creation's result, so retrying the first library did not call
    // its creation again.
    EXPECT_EQ(record.back(), "created -6") << "one creation only, from the first library";
}

// The 1.1 launch.

TEST(StandinInProcess11Test, LaunchesWithTheOneOneRecord) {
    // Only maxheap of the heap keys is set; the minimum heap is left to the VM's default, which
    // the record shows kept.
    ChosenResources resources(
        "mainclassname=com.acme.Main\n"
        "arguments=a \"b c\"\n"
        "classpath=program.jar\n"
        "maxheap=16777216\n"
        "javapropertiescount=2\n"
        "javaproperty_name_0=app.mode\n"
        "javaproperty_value_0=${VMSPAWNTYPE}\n"
        "javaproperty_name_1=app.origin\n"
        "javaproperty_value_1=${VMSELECTION}\n",
        std::string("archive"));
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    // The control gives the VM defaults: a class path, a property and a minimum heap.
    // create_result=0 makes creation succeed.
    const std::string library = vmHome.install(
        "bin\\javai.dll", std::string(standardClasses) +
                              "default_classpath=C:\\vm11\\lib\\classes.zip\ndefault_property=vm.default=1\n"
                              "default_min_heap=2097152\ncreate_result=0\n");
    // An empty runtime library makes the 1.1 launch load the home's bin\javai.dll; the trace shows
    // it as "<>".
    VmCandidate vm = candidate(vmHome.home, "", "1.1.8");
    TraceCapture capture;
    EXPECT_TRUE(run(vm, config, store, "registry"));

    const std::string exe = FileTools::getExecutableDirectory();
    // The VM's default class path comes first, then the resolved configured entries.
    const std::string classPath = "C:\\vm11\\lib\\classes.zip;" + exe + "program.jar";
    EXPECT_EQ(capture.lines(), (Lines{"Launching <" + vmHome.home + "><><1.1.8>", "RUNNING L VM11 = 1.1.8",
                                      "ClassPath element 0=" + exe + "program.jar", "VM LOADED!",
                                      "CREATEJAVAVM FN LOADED", "CLASSPATH = " + classPath, "VM Created !!",
                                      "FOUND java.lang.system !", "CLASS com/acme/Main FOUND", "VM CALLED !!"}));
    // The 1.1 record has one defaults call and a field list instead of options. minHeapSize stays
    // the VM's default, maxHeapSize comes from the configuration, and exit and abort are null. The
    // launcher's properties replace vm.default=1. No DetachCurrentThread comes before
    // DestroyJavaVM.
    EXPECT_EQ(StandinHome::record(library), (Lines{"library " + library,
                                                   "GetDefaultJavaVMInitArgs version=0x10001",
                                                   // A 1.1 VM's main gets the executable's default.
                                                   "thread stack " + std::to_string(defaultThreadStack()),
                                                   "CreateJavaVM version=0x10001",
                                                   "field checkSource=0",
                                                   "field nativeStackSize=131072",
                                                   "field javaStackSize=409600",
                                                   "field minHeapSize=2097152",
                                                   "field maxHeapSize=16777216",
                                                   "field verifyMode=1",
                                                   "field classpath=" + classPath,
                                                   "field vfprintf=set",
                                                   "field exit=null",
                                                   "field abort=null",
                                                   "field enableClassGC=1",
                                                   "field enableVerboseGC=0",
                                                   "field disableAsyncGC=0",
                                                   "field verbose=0",
                                                   "field debugging=0",
                                                   "field debugPort=0",
                                                   "property app.mode=JVMDLL",
                                                   "property app.origin=registry",
                                                   "properties end",
                                                   "class path file C:\\vm11\\lib\\classes.zip missing",
                                                   "class path file " + exe + "program.jar missing",
                                                   "created 0",
                                                   "FindClass java/lang/System found",
                                                   "FindClass com/acme/Main found",
                                                   "GetStaticMethodID com/acme/Main main ([Ljava/lang/String;)V found",
                                                   "FindClass java/lang/String found",
                                                   "NewObjectArray 2 java/lang/String made",
                                                   "SetObjectArrayElement 0 a",
                                                   "SetObjectArrayElement 1 b c",
                                                   "CallStaticVoidMethod com/acme/Main main 2",
                                                   "argument 0 a",
                                                   "argument 1 b c",
                                                   "DestroyJavaVM"}));
    EXPECT_EQ(dllDirectory(), vmHome.home + "\\bin");
}

// The runtime library named by the candidate wins over the home's javai.dll.
TEST(StandinInProcess11Test, RuntimeLibraryBeforeTheHomesLibrary) {
    // Both libraries exist, so only the records can tell which one was loaded.
    ChosenResources resources("mainclassname=com.acme.Main\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    const std::string named = vmHome.install("lib\\vm11.dll", standardClasses);
    const std::string homeLibrary = vmHome.install("bin\\javai.dll", standardClasses);
    VmCandidate vm = candidate(vmHome.home, named, "1.1.8");
    EXPECT_TRUE(runInProcess11(vm, config, store, "registry"));
    // The named library recorded its calls and the home's javai.dll recorded none.
    EXPECT_TRUE(StandinHome::recorded(named));
    EXPECT_FALSE(StandinHome::recorded(homeLibrary));
}

struct CreateResultCase {
    int result;
    bool started;
};

class StandinCreateResult11Test : public ::testing::TestWithParam<CreateResultCase> {};

// Only a negative result of the 1.1 creation is a failure; it names the library that was loaded.
TEST_P(StandinCreateResult11Test, NegativeFailsOthersStart) {
    // Checks which 1.1 creation results count as failure, and that a failure trace names the
    // library that was actually loaded.
    const CreateResultCase& c = GetParam();
    ChosenResources resources("mainclassname=com.acme.Main\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    const std::string library = vmHome.install(
        "bin\\javai.dll", std::string(standardClasses) + "create_result=" + std::to_string(c.result) + "\n");
    // The named library does not exist, so the launch falls back to the home's bin\javai.dll, and
    // that path is what the failure trace must name.
    VmCandidate vm = candidate(vmHome.home, vmHome.home + "\\bin\\missing.dll", "1.1.6");
    TraceCapture capture;
    EXPECT_EQ(runInProcess11(vm, config, store, "registry").ran(), c.started);
    const Lines lines = capture.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.started ? "VM CALLED !!" : "Can't create VM " + vmHome.home + "\\bin\\javai.dll");
    // Only a started launch reaches DestroyJavaVM; a failed creation leaves none.
    EXPECT_EQ(contains(StandinHome::record(library), "DestroyJavaVM"), c.started);
}

// -1 and -6 fail while 0 and 2 start: for the 1.1 launch only a negative result fails.
INSTANTIATE_TEST_SUITE_P(Results, StandinCreateResult11Test,
                         ::testing::Values(CreateResultCase{-1, false}, CreateResultCase{-6, false},
                                           CreateResultCase{0, true}, CreateResultCase{2, true}));

// Defaults the launcher has nothing for stay as the VM gave them; a missing default class path counts as empty.
TEST(StandinInProcess11Test, DefaultsKeptAndEmbeddedArchive) {
    // The configuration sets no heap sizes and no properties, so what the VM reports for them is
    // what the record must show.
    UserDirectory user;
    ChosenResources resources("mainclassname=com.acme.Main\nembedjar=true\nclasspath=program.jar\n", std::string("PK"));
    ChosenStore store;
    Configuration config = readConfiguration(store);
    std::string reason;
    // The archive copy must exist first; its path leads the class path.
    ASSERT_TRUE(store.makeArchiveCopy(reason)) << reason;
    StandinHome vmHome;
    const std::string library = vmHome.install(
        "bin\\javai.dll", std::string(standardClasses) + "default_max_heap=33554432\ndefault_property=vm.default=1\n");
    VmCandidate vm = candidate(vmHome.home, "", "1.1.8");
    TraceCapture capture;
    EXPECT_TRUE(runInProcess11(vm, config, store, "registry"));
    const Lines lines = capture.lines();
    const std::string archive = store.archiveCopyPath();
    // The VM's default class path (none here) is followed by the entries alone.
    const std::string classPath = archive + ";" + FileTools::getExecutableDirectory() + "program.jar";
    EXPECT_TRUE(contains(lines, "CLASSPATH = " + classPath));
    const Lines record = StandinHome::record(library);
    EXPECT_TRUE(contains(record, "field classpath=" + classPath));
    // default_max_heap is kept because the configuration gives no maxheap. minHeapSize must read
    // 1048576 although the control gives no minimum.
    EXPECT_TRUE(contains(record, "field maxHeapSize=33554432"));
    EXPECT_TRUE(contains(record, "field minHeapSize=1048576"));
    // The VM's default properties are replaced by the launcher's (none here): only the null entry.
    EXPECT_FALSE(contains(record, "property vm.default=1"));
    EXPECT_TRUE(contains(record, "properties end"));
}

// Each row fails after creation succeeded, at java/lang/System, at the main class or at main, and
// no row may destroy the VM.
TEST(StandinInProcess11Test, FailuresAfterCreationLeaveTheVm) {
    struct Row {
        const char* control;
        Lines lastTraces;
    };
    const Row rows[] = {
        {"classes=java/lang/System;java/lang/String\n",
         {"FOUND java.lang.system !", "Cant find <com/acme/Main> at all!", "Can't Find CLASS <com/acme/Main>"}},
        {"classes=java/lang/System;java/lang/String;com/acme/Main\nmain=0\n",
         {"CLASS com/acme/Main FOUND", "Can't find method !"}},
        {"classes=com/acme/Main\n", {"VM Created !!", "java.lang.system NOT FOUND"}},
    };
    for (const Row& row : rows) {
        // Each row creates a VM, so the one-VM memory is cleared per row.
        InProcess::forgetVmCreationForTests();
        ChosenResources resources("mainclassname=com.acme.Main\n");
        ChosenStore store;
        Configuration config = readConfiguration(store);
        StandinHome vmHome;
        const std::string library = vmHome.install("bin\\javai.dll", row.control);
        VmCandidate vm = candidate(vmHome.home, "", "1.1.8");
        TraceCapture capture;
        EXPECT_FALSE(runInProcess11(vm, config, store, "registry")) << row.control;
        EXPECT_EQ(tail(capture.lines(), row.lastTraces.size()), row.lastTraces) << row.control;
        // DestroyJavaVM must be absent: a failure after creation leaves the VM alive.
        EXPECT_FALSE(contains(StandinHome::record(library), "DestroyJavaVM")) << row.control;
    }
}

// The variant lacking the default-arguments export is loaded, and the 1.1 launch stops right after
// the load, recording nothing.
TEST(StandinInProcess11Test, MissingExportStopsAfterTheLoad) {
    ChosenResources resources("mainclassname=com.acme.Main\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    StandinHome vmHome;
    const std::string library = vmHome.install("bin\\javai.dll", standardClasses, false);
    VmCandidate vm = candidate(vmHome.home, "", "1.1.8");
    TraceCapture capture;
    EXPECT_FALSE(runInProcess11(vm, config, store, "registry"));
    EXPECT_EQ(capture.lines(), (Lines{"VM LOADED!"}));
    EXPECT_FALSE(StandinHome::recorded(library));
}

}  // namespace
