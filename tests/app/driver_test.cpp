// The launch driver: whole runs of launchApplication with chosen resources, the console switch, arguments,
// working directory, the "No Java?" box with the shell's open, success, and the exit handler.
#include "app/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "discovery/registry_vm_finder.h"
#include "format/sha256.h"
#include "helpers/chosen_resources.h"
#include "helpers/fake_vm.h"
#include "helpers/registry_fixture.h"
#include "helpers/search_environment.h"
#include "platform/console.h"
#include "platform/desktop.h"
#include "platform/system.h"
#include "support/file_tools.h"
#include "trace/trace_console.h"

namespace {

const bool windows = platform::directorySeparator == '\\';
const std::string sep = platform::directorySeparatorText;

struct Question {
    std::string text;
    std::string caption;
};

// One run of the driver as the system would make it: launchApplication, then the exit handler. The console
// and the user's answer are the test's; everything else is real.
class DriverTest : public ::testing::Test {
protected:
    DriverTest() {
        platform::setConsoleTestSeam([this](const std::string& bytes) { console += bytes; }, [this] { ++keys; });
        platform::setQuestionBoxTestSeam([this](const std::string& text, const std::string& caption) {
            questions.push_back({text, caption});
            return answerOk;
        });
    }
    ~DriverTest() override {
        launcher::exitHandler();
        platform::setConsoleTestSeam(nullptr, nullptr);
        platform::setQuestionBoxTestSeam(nullptr);
        platform::setCurrentDirectory(startDirectory);
    }

    int runDriver(const std::string& configuration, const char* commandLine = "",
                  std::optional<std::string> archive = std::nullopt) {
        console.clear();
        keys = 0;
        questions.clear();
        ChosenResources resources(withApplication(configuration), std::move(archive));
        return launcher::launchApplication(commandLine);
    }

    // Without a main class and a class path entry no VM is tried at all: a configuration that
    // names neither gets both, so that the search runs.
    static std::string withApplication(const std::string& configuration) {
        const auto names = [&configuration](const std::string& key) {
            return configuration.rfind(key + "=", 0) == 0 || configuration.find("\n" + key + "=") != std::string::npos;
        };
        std::string made = configuration;
        if (!names("mainclassname") && !names("classpath")) {
            made += "mainclassname=app.Main\n";
            made += names("embedjar") ? "" : "classpath=app.jar\n";
        } else if (!names("classpath") && !names("embedjar")) {
            made += "classpath=app.jar\n";
        }
        return made;
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::size_t start = 0;
        for (std::size_t end; (end = console.find("\r\n", start)) != std::string::npos; start = end + 2) {
            result.push_back(console.substr(start, end - start));
        }
        return result;
    }
    bool has(const std::string& line) const {
        const std::vector<std::string> all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    SearchEnvironment environment;
    const std::string startDirectory = platform::getCurrentDirectory();
    std::string console;
    int keys = 0;
    bool answerOk = false;
    std::vector<Question> questions;
};

TEST_F(DriverTest, AFailedRunTracesEveryStepInOrderAndReturnsZero) {
    const std::string configuration =
        "skel_Debug=1\nmainclassname=app.Main\njvmsearch=;\nskel_Message=Download Java?\n";
    EXPECT_EQ(runDriver(configuration), 0);

    std::vector<std::string> traced = lines();
    traced.erase(std::remove_if(traced.begin(), traced.end(),
                                [](const std::string& line) { return line.rfind("JVM Lookup: found VM", 0) == 0; }),
                 traced.end());
    EXPECT_EQ(traced, (std::vector<std::string>{
                          "ResourceManager resource configuration:",
                          " - Resource category: JAVA",
                          " - Current directory: ",
                          " - Property count: 5",
                          " - Property: classpath=app.jar",
                          " - Property: jvmsearch=;",
                          " - Property: mainclassname=app.Main",
                          " - Property: skel_Debug=1",
                          " - Property: skel_Message=Download Java?",
                          "Main class: app.Main",
                          "Currentdir: " + startDirectory,
                          "Now searching the JVM installed on the system...",
                          // No method listed: no source is read.
                          "Current directory is ",
                          "Karvelo will now try to use the VM in the following order: ;",
                          "Couldn't run any suitable JVM!",
                          "Displaying error message to user...",
                          "NORMAL EXIT",
                          "--PRESS A KEY--",
                      }));
    EXPECT_EQ(keys, 1);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "Download Java?");
    EXPECT_EQ(questions[0].caption, "No Java?");
}

// skel_AppUserModelId goes to the process before the search, so before any VM exists; a system
// without application ids (Linux) leaves it unset and the trace says why.
TEST_F(DriverTest, TheApplicationIdIsSetBeforeTheSearch) {
    EXPECT_EQ(runDriver("skel_Debug=1\nmainclassname=app.Main\njvmsearch=;\nskel_AppUserModelId=Acme.Viewer\n"), 0);
    const std::vector<std::string> traced = lines();
    const auto at = [&traced](const std::string& line) {
        return static_cast<std::size_t>(std::find(traced.begin(), traced.end(), line) - traced.begin());
    };
    const std::string set = windows ? "AppUserModelID: Acme.Viewer"
                                    : "AppUserModelID not set (the system has no application ids): Acme.Viewer";
    ASSERT_LT(at(set), traced.size()) << console;
    EXPECT_EQ(at(set), at("Currentdir: " + startDirectory) + 1);
    EXPECT_LT(at(set), at("Now searching the JVM installed on the system..."));
}

// A VM would read an empty class path as the current directory: without a main class or a single
// class path entry, no VM is tried; the user is told in a box titled with the executable's name (a
// console application on standard error) and the exit code is 1.
TEST_F(DriverTest, NoClassPathOrNoMainClassStartsNoVm) {
    const struct {
        const char* configuration;
        const char* text;
    } cases[] = {
        {"skel_Debug=1\nmainclassname=app.Main\nclasspath=nothing-here/*\n", "The application has no class path"},
        {"skel_Debug=1\nmainclassname=app.Main\nclasspath=;;\n", "The application has no class path"},
        {"skel_Debug=1\nmainclassname= \nclasspath=app.jar\n", "The application has no main class"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration);
        EXPECT_EQ(runDriver(c.configuration), 1);
        EXPECT_TRUE(has(c.text));
        EXPECT_FALSE(has("Now searching the JVM installed on the system..."));
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, c.text);
        EXPECT_EQ(questions[0].caption, FileTools::getExecutableFileName());
        launcher::exitHandler();
    }
}

TEST_F(DriverTest, TheConsoleOpensForEveryNonZeroNumber) {
    const struct {
        const char* line;
        bool console;
    } cases[] = {{"skel_Debug=0\n", false},   {"skel_Debug=\n", false},  {"", false},
                 {"skel_Debug=off\n", false}, {"skel_Debug=1\n", true},  {"skel_Debug=2\n", true},
                 {"skel_Debug=-1\n", true},   {"skel_Debug=-3\n", true}, {"skel_Debug= 7x\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(runDriver(std::string(c.line) + "jvmsearch=;\n"), 0);
        launcher::exitHandler();
        EXPECT_EQ(!console.empty(), c.console);
        EXPECT_EQ(keys, c.console ? 1 : 0);
        EXPECT_EQ(has("NORMAL EXIT"), c.console);
        // The box comes whether or not anything is traced.
        EXPECT_EQ(questions.size(), 1u);
    }
}

TEST_F(DriverTest, TheCommandLineTailReplacesTheConfiguredArgumentsWhole) {
    const std::string configuration = "skel_Debug=1\narguments=a2b\njvmsearch=;\n";
    const char* tail = "one \"two three\"  'four' ";
    runDriver(configuration, tail);
    ASSERT_NE(globalConfiguration, nullptr);
    EXPECT_EQ(globalConfiguration->arguments, tail);
    EXPECT_TRUE(has(std::string("Setting arguments: ") + tail));

    runDriver(configuration, "");
    EXPECT_EQ(globalConfiguration->arguments, "a2b");
    const std::vector<std::string> traced = lines();
    EXPECT_TRUE(std::none_of(traced.begin(), traced.end(),
                             [](const std::string& line) { return line.rfind("Setting arguments", 0) == 0; }));
}

TEST_F(DriverTest, ARelativeCurrentdirIsTakenFromWhereTheProcessStarted) {
    FixtureDirectory tree;
    tree.makeDirectory("start");
    tree.makeDirectory("target");
    ASSERT_TRUE(platform::setCurrentDirectory(tree.path("start")));
    const std::string started = platform::getCurrentDirectory();
    runDriver("skel_Debug=1\njvmsearch=;\ncurrentdir=" + configValue(".." + sep + "target") + "\n");
    EXPECT_TRUE(has("Currentdir: " + started));
    EXPECT_TRUE(std::filesystem::equivalent(platform::getCurrentDirectory(), tree.path("target")));

    // A directory that does not exist leaves the current one as it is.
    runDriver("jvmsearch=;\ncurrentdir=no-such-directory\n");
    EXPECT_TRUE(std::filesystem::equivalent(platform::getCurrentDirectory(), tree.path("target")));
}

// skel_SingleProcess decides whether registry candidates are first tried in-process. A minimum
// above every version keeps each candidate from starting.
TEST_F(DriverTest, SingleProcessOnlyForNumbersAboveZero) {
    RegistryFixture registry;
    ASSERT_TRUE(registry.registerOneClassicVm());
    if (RegistryVmFinder::findAll().empty()) {
        GTEST_SKIP() << "no VM is installed in the standard directories";
    }
    const struct {
        const char* value;
        bool singleProcess;
    } cases[] = {{"1", true}, {"5", true}, {"0", false}, {"", false}, {"-1", false}, {"yes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        runDriver(std::string("skel_Debug=1\nminversion=99\njvmsearch=registry\nskel_SingleProcess=") + c.value + "\n");
        EXPECT_EQ(has("Trying to run the JVM as a DLL call (executing in this process)..."), c.singleProcess);
        EXPECT_TRUE(has("Couldn't use this VM, now trying something else"));
    }
}

// The shell's open, recorded: natively by an xdg-open (or open) first on the PATH; on Windows the
// address is a batch file, which the shell runs when asked to open it.
class ShellOpenRecorder {
public:
    explicit ShellOpenRecorder(const FixtureDirectory& pathDirectory) : record(pathDirectory.path("opened.txt")) {
        if (windows) {
            address = pathDirectory.path("record.bat");
            pathDirectory.makeFile("record.bat", "@echo opened %~nx0>> \"%~dp0opened.txt\"\r\n");
            expected = "opened record.bat\r\n";
        } else {
            address = "http://example.com/a b?x=1&y=$(touch injected);exit";
            for (const char* name : {"xdg-open", "open"}) {
                pathDirectory.makeFile(name, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> \"${0%/*}/opened.txt\"\n");
                std::filesystem::permissions(pathDirectory.path(name), std::filesystem::perms::owner_all);
            }
            expected = "1|" + address + "|";
        }
    }
    // What was recorded, waiting a while for a shell that opens in the background (and may have
    // written only part of its line yet).
    std::string opened(bool expectSomething) const {
        std::string text = FixtureDirectory::read(record);
        for (int i = 0; expectSomething && i < 100 && text != expected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            text = FixtureDirectory::read(record);
        }
        return text;
    }
    std::string address;
    std::string expected;

private:
    std::string record;
};

TEST_F(DriverTest, NoJavaBoxCancelOpensNothingOkOpensTheAddress) {
    ShellOpenRecorder recorder(environment.pathDirectory);
    const std::string configuration =
        "jvmsearch=;\nskel_Message=No compatible Java version. Download it?\n"
        "skel_URL=" +
        configValue(recorder.address) + "\n";
    answerOk = false;
    EXPECT_EQ(runDriver(configuration), 0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "No compatible Java version. Download it?");
    EXPECT_EQ(questions[0].caption, "No Java?");
    EXPECT_EQ(recorder.opened(false), "");

    answerOk = true;
    EXPECT_EQ(runDriver(configuration), 0);
    EXPECT_EQ(recorder.opened(true), recorder.expected);
    EXPECT_FALSE(std::filesystem::exists(startDirectory + sep + "injected"));
}

// An empty skel_Message still says which version is needed; an empty skel_URL offers no download:
// the user is told, with OK alone.
TEST_F(DriverTest, NoJavaWithoutMessageOrAddressStillSaysWhatIsNeeded) {
    const struct {
        std::string configuration;
        std::string asked;  // the question's text; "" when none is asked
        std::string told;   // the text the user is told with OK alone; "" when none
    } cases[] = {
        {"minversion=11\nskel_URL=http://java.example/get\n",
         "This application needs a Java runtime of version 11.0.0 or later. Do you want to download it?", ""},
        {"skel_Message=Acme needs Java 17.\n", "", "Acme needs Java 17."},
        {"minversion=1.8\n", "", "This application needs a Java runtime of version 1.8.0 or later."},
        {"", "", "This application needs a Java runtime."},
    };
    std::vector<Question> told;
    platform::setErrorBoxTestSeam([&told](const std::string& text, const std::string& caption) {
        told.push_back({text, caption});
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration);
        told.clear();
        answerOk = false;
        EXPECT_EQ(runDriver("jvmsearch=;\n" + c.configuration), 0);
        if (c.asked.empty()) {
            EXPECT_TRUE(questions.empty());
        } else {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0].text, c.asked);
            EXPECT_EQ(questions[0].caption, "No Java?");
        }
        if (c.told.empty()) {
            EXPECT_TRUE(told.empty());
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].text, c.told);
            EXPECT_EQ(told[0].caption, "No Java?");
        }
    }
    platform::setErrorBoxTestSeam(nullptr);
}

// A 1.4.2 stand-in VM bundled beside the test program, in a directory of its own that is removed
// at the end.
struct BundledVm {
    explicit BundledVm(const std::string& prefix)
        : name(prefix + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())),
          home(FileTools::getExecutableDirectory() + name + platform::directorySeparator + "jre"),
          tool(home + platform::javaWindowedSuffix) {
        FakeVm::install(tool);
        FakeVm::setSetting(tool, "version.txt", "java version \"1.4.2\"\n");
    }
    ~BundledVm() {
        std::error_code ignored;
        std::filesystem::remove_all(FileTools::getExecutableDirectory() + name, ignored);
    }
    BundledVm(const BundledVm&) = delete;
    BundledVm& operator=(const BundledVm&) = delete;
    const std::string name;
    const std::string home;
    const std::string tool;
};

// A run whose VM starts: no box, the closing lines all the same, and the archive copy it made is
// kept in the user's directory for the next run.
TEST_F(DriverTest, ASuccessfulRunEndsNormallyAndKeepsTheArchiveCopyForTheNextRun) {
    const BundledVm vm("driver-fixture-");

    EXPECT_EQ(runDriver("skel_Debug=1\nembedjar=true\nmainclassname=app.Main\nbundledvm=" +
                            configValue(vm.name + sep + "jre") + "\n",
                        "x y", std::string("PK archive bytes")),
              0);
    EXPECT_TRUE(questions.empty());
    const std::vector<std::string> traced = lines();
    ASSERT_GE(traced.size(), 2u);
    EXPECT_EQ(traced[traced.size() - 2], "NORMAL EXIT");
    EXPECT_EQ(traced.back(), "--PRESS A KEY--");
    EXPECT_EQ(keys, 1);

    const std::vector<VmStart> starts = FakeVm::starts(vm.home + sep + "bin");
    ASSERT_EQ(starts.size(), 2u);
    const std::vector<std::string>& arguments = starts[1].arguments;
    ASSERT_GE(arguments.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(arguments.end() - 3, arguments.end()),
              (std::vector<std::string>{"app.Main", "x", "y"}));
    const std::string classPath = arguments[arguments.size() - 4];
    const std::string copy = classPath.substr(0, classPath.find(platform::classPathSeparator));
    const std::string archive = "PK archive bytes";
    EXPECT_EQ(copy, environment.archivesDirectory() +
                        format::sha256Hex(reinterpret_cast<const unsigned char*>(archive.data()), archive.size()).substr(0, 32) +
                        platform::directorySeparator + "app.jar");
    EXPECT_EQ(FixtureDirectory::read(copy), "PK archive bytes");

    launcher::exitHandler();
    EXPECT_EQ(globalResourceManager, nullptr);
    EXPECT_EQ(globalConfiguration, nullptr);
    EXPECT_EQ(globalTraceConsole, nullptr);
    EXPECT_EQ(FixtureDirectory::read(copy), "PK archive bytes");
    EXPECT_TRUE(std::filesystem::is_empty(environment.temporaryFiles.path()));
}

// No place takes the archive's copy: the user is told why, no VM is started, and the exit code is 1.
TEST_F(DriverTest, WithoutAnArchiveCopyNoVmStarts) {
    const BundledVm vm("driver-fixture-");
    // A file where the user's directory would be, and a temporary directory that does not exist.
    environment.userFiles.makeFile("blocked", "a file");
    VariableOverride localAppData("LOCALAPPDATA", environment.userFiles.path("blocked"));
    VariableOverride xdgCacheHome("XDG_CACHE_HOME", environment.userFiles.path("blocked"));
    const std::string missing = environment.temporaryFiles.path("missing");
    TemporaryDirectoryOverride temporary(missing);

    EXPECT_EQ(runDriver("skel_Debug=1\nembedjar=true\nmainclassname=app.Main\nbundledvm=" +
                            configValue(vm.name + sep + "jre") + "\n",
                        "", std::string("PK archive bytes")),
              1);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, FileTools::getExecutableFileName());
    const std::string prefix = "The application could not be prepared: ";
    EXPECT_EQ(questions[0].text.rfind(prefix, 0), 0u) << questions[0].text;
    EXPECT_TRUE(has("Can't make the archive copy: " + questions[0].text.substr(prefix.size())));
    EXPECT_TRUE(FakeVm::starts(vm.home + sep + "bin").empty());
    EXPECT_FALSE(std::filesystem::exists(missing));
    launcher::exitHandler();
}

// The address opener may keep a browser in the foreground until it is closed; the launcher does not
// wait for it, so its cleanup is not held up.
TEST_F(DriverTest, TheOpenerIsNotWaitedFor) {
    if (windows) {
        GTEST_SKIP() << "the shell's open returns at once on Windows";
    }
    for (const char* name : {"xdg-open", "open"}) {
        environment.pathDirectory.makeFile(name, "#!/bin/sh\nsleep 20\n");
        std::filesystem::permissions(environment.pathDirectory.path(name), std::filesystem::perms::owner_all);
    }
    answerOk = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runDriver("jvmsearch=;\nskel_URL=http://example.com/\n"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(questions.size(), 1u);
}

// skel_ExitCode passes the application's exit code on: the child's code when the VM started, 1
// when none could be (after the box); absent or 0 keeps 0.
TEST_F(DriverTest, TheApplicationsExitCodeOnRequest) {
    const BundledVm vm("driver-exit-");
    FakeVm::setSetting(vm.tool, "exit-code.txt", "7");
    // Without an archive resource the bundled VM is found from the current directory: the
    // executable's own here (the fixture gives the start directory back).
    ASSERT_TRUE(platform::setCurrentDirectory(FileTools::getExecutableDirectory()));
    const std::string started = "mainclassname=app.Main\nbundledvm=" + configValue(vm.name + sep + "jre") + "\n";
    const std::string none = "mainclassname=app.Main\njvmsearch=;\n";
    const struct {
        std::string configuration;
        int exitCode;
        std::size_t questions;
    } cases[] = {
        {started, 0, 0},
        {started + "skel_ExitCode=0\n", 0, 0},
        {started + "skel_ExitCode=1\n", 7, 0},
        {started + "skel_ExitCode=-2\n", 7, 0},
        {none, 0, 1},
        {none + "skel_ExitCode=1\n", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration);
        EXPECT_EQ(runDriver(c.configuration), c.exitCode);
        EXPECT_EQ(questions.size(), c.questions);
        launcher::exitHandler();
    }
}

}  // namespace
