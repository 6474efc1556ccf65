// The VM search: discovery traces, the order of methods, the registry's launch order, and real launches of fake VMs.
#include "discovery/vm_search_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "helpers/chosen_resources.h"
#include "helpers/fake_vm.h"
#include "helpers/fixture_directory.h"
#include "helpers/search_environment.h"
#include "helpers/trace_capture.h"
#include "helpers/variable_override.h"
#include "platform/conventions.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/system.h"
#include "support/file_tools.h"

namespace {

// The platform is told by its directory separator. The tests need it for PATH list separators and
// for cases that differ between Windows and POSIX.
const bool windows = platform::directorySeparator == '\\';
const std::string sep = platform::directorySeparatorText;

// The lines of the search's own structure, without the launchers' details.
std::vector<std::string> outline(const std::vector<std::string>& lines) {
    // The registry's per-candidate lines also begin with "- Trying" and are excluded below, so an
    // outline holds one line per tried method and is the same however many candidates there are.
    static const char* const prefixes[] = {"Karvelo will now try", "------------------------------", "- Trying",
                                           "Trying to use a JVM defined in the registry",
                                           "Couldn't run any suitable JVM!"};
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        for (const char* prefix : prefixes) {
            if (line.rfind(prefix, 0) == 0 && line.rfind("- Trying registry: ", 0) != 0) {
                result.push_back(line);
                break;
            }
        }
    }
    return result;
}

// True when `expected` appear among `lines` in this order.
bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    // Each search starts just after the previous match, so a line that is expected twice must
    // occur twice. For example, {"x", "x"} is not found in {"x", "y"}.
    auto at = lines.begin();
    for (const std::string& line : expected) {
        at = std::find(at, lines.end(), line);
        if (at == lines.end()) {
            return false;
        }
        ++at;
    }
    return true;
}

// The machine's sources with the registry's (natively: the standard VM directories') replaced by
// `candidates`, so that what the search does does not depend on the VMs of the machine.
std::vector<VmSource> withRegistry(const std::vector<VmCandidate>& candidates) {
    // The lambda captures the list by value, so it still holds the candidates after this call
    // returns. Sources other than the registry's are left as the machine provides them.
    std::vector<VmSource> sources = standardSources();
    for (VmSource& source : sources) {
        if (source.keyword == "registry") {
            source.findAtStart = [candidates](const Configuration&) { return candidates; };
        }
    }
    return sources;
}

VmCandidate registered(const std::string& home, const std::string& library, const std::string& version) {
    VmCandidate candidate;
    candidate.home = home;
    candidate.runtimeLibrary = library;
    candidate.version = VersionNumber(version);
    // The origin is set to "registry" so that traces and launch lines name it, as in "RUN PROC
    // registry".
    candidate.origin = "registry";
    return candidate;
}

class SearchTest : public ::testing::Test {
protected:
    // emptyDirectory refers into environment, so it is declared after it and binds to a member
    // that is already built.
    SearchEnvironment environment;
    FixtureDirectory& emptyDirectory = environment.pathDirectory;
};

// A directory beside the test program, for what the configuration names relative to it.
class BesideProgram {
public:
    // A static counter gives each instance its own name. The remove_all first clears anything an
    // earlier run left behind under that name.
    BesideProgram() : name("search-fixture-" + std::to_string(counter++)) {
        std::filesystem::remove_all(path());
        std::filesystem::create_directories(path());
    }
    ~BesideProgram() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path(), ignored);
    }
    // The executable directory is joined to the name by plain concatenation, as are the "bundled
    // VM" paths the tests expect below.
    std::string path() const { return FileTools::getExecutableDirectory() + name; }
    const std::string name;

private:
    static inline int counter = 0;
};

std::string javaTool(const std::string& home) { return home + platform::javaWindowedSuffix; }

std::string versionText(const std::string& version) {
    // The version is quoted on the first line, the form in which the fake VM reports it when
    // probed.
    return "java version \"" + version + "\"\nJava(TM) Runtime Environment\n";
}

TEST_F(SearchTest, ConstructionTracesEverySourceAndTheBundledHome) {
    // The trailing backslash must show unchanged in the trace. JDK_HOME set to "" must be traced
    // as not defined, like the unset JRE_HOME.
    VariableOverride java("JAVA_HOME", "C:\\j2sdk1.4.2\\");
    VariableOverride jdk("JDK_HOME", "");
    // Given as an archive resource, the bundled name is placed under the program's directory.
    // Compare the test below, where the name is used as it stands.
    ChosenResources resources("bundledvm=jre\n", "archive");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    TraceCapture capture;
    VmSearchManager search(config, store, withRegistry({}));

    std::vector<std::string> lines = capture.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Now searching the JVM installed on the system...");
    // Found-VM lines are dropped so that the comparison holds whatever the other sources find on
    // this machine.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.rfind("JVM Lookup: found VM", 0) == 0; }),
                lines.end());
    // The construction order is the three environment variables (JAVA_HOME, JRE_HOME, JDK_HOME),
    // then the bundled VM, then the current directory.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Now searching the JVM installed on the system...",
                         "JVM Lookup: Env-Var JAVA_HOME defined (C:\\j2sdk1.4.2\\)!",
                         "JVM Lookup: Env-Var JRE_HOME not defined on this system.",
                         "JVM Lookup: Env-Var JDK_HOME not defined on this system.",
                         "Found a vm bundled with the application: (jre)",
                         "Current directory is " + FileTools::getExecutableDirectory(),
                     }));

    // The bundled VM is tried first, under the program's directory, even when no method is listed.
    config.searchOrder = ";";
    capture.clear();
    EXPECT_FALSE(search.run({ConsoleUse::none, false, nullptr}));
    const std::vector<std::string> run = capture.lines();
    ASSERT_GE(run.size(), 2u);
    EXPECT_EQ(run.front(), "Trying to use bundled VM " + FileTools::getExecutableDirectory() + "jre");
    // Without bounds or a known version, the minimum, the found version and the maximum all print
    // as 0.0.0.
    EXPECT_EQ(run[1], "RUN PROC bundled ... 0.0.0 <= 0.0.0<= 0.0.0");
    EXPECT_TRUE(capture.has("bundled: check version for " + FileTools::getExecutableDirectory() + "jre" +
                            platform::jreWindowedSuffix));
    // With ";" no method is named, so the outline holds only the order line and the failure line.
    EXPECT_EQ(outline(run), (std::vector<std::string>{"Karvelo will now try to use the VM in the following order: ;",
                                                      "Couldn't run any suitable JVM!"}));
}

// A start does only the work its configuration asks for: a source that jvmsearch does not name is not
// read (the registry with jvmsearch=javahome); the bundled VM is, whatever jvmsearch says.
TEST_F(SearchTest, OnlyTheSourcesTheSearchTriesAreRead) {
    const struct {
        std::string searchOrder;
        // The recorder appends each name with a comma, but puts a bundled "+" on bare. So
        // registry, javahome, then the bundled source give "registry,javahome+", which is
        // normalised to "+registry,javahome". If "+" came first, the next name would give
        // "+,javahome", and the leading comma is stripped after the "+" is removed.
        std::string read;  // the keywords of the sources read, "+" for the bundled VM
    } cases[] = {
        {"javahome", "+javahome"},
        {"", "+registry,javahome,jrepath,jdkpath"},
        {"registry;jdkpath", "+registry,jdkpath"},
        {"exepath,jview", "+"},
        {";", "+"},
        {"javahome;javahome;Registry", "+javahome"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("jvmsearch=" + c.searchOrder);
        ChosenResources resources("jvmsearch=" + c.searchOrder + "\n", "archive");
        ChosenStore store;
        const Configuration config = readConfiguration(store);
        std::string read;
        std::vector<VmSource> sources = standardSources();
        for (VmSource& source : sources) {
            // Only sources that take a list at construction get a recorder. The others have no
            // findAtStart to replace.
            if (source.findAtStart) {
                const std::string name = source.keyword.empty() ? "+" : source.keyword;
                source.findAtStart = [name, &read](const Configuration&) {
                    read += read.empty() || name == "+" ? name : "," + name;
                    return std::vector<VmCandidate>();
                };
            }
        }
        VmSearchManager search(config, store, sources);
        // The bundled VM's source comes after the others in the list; told apart here by its mark.
        std::string bundled = read.find('+') != std::string::npos ? "+" : "";
        std::string others = read;
        others.erase(std::remove(others.begin(), others.end(), '+'), others.end());
        while (!others.empty() && others.front() == ',') others.erase(0, 1);
        EXPECT_EQ(bundled + others, c.read);
    }
}

TEST_F(SearchTest, WithoutAnArchiveResourceTheBundledHomeIsTheValueItself) {
    ChosenResources resources("bundledvm=myjre\njvmsearch=;\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    TraceCapture capture;
    VmSearchManager search(config, store, withRegistry({}));
    // The trace shows the search was built with its construction steps.
    EXPECT_TRUE(capture.has("Current directory is "));
    EXPECT_FALSE(search.run({ConsoleUse::none, false, nullptr}));
    // Without an archive resource the bundled home is "myjre" itself, with no program directory in
    // front of it.
    EXPECT_TRUE(capture.has("Trying to use bundled VM myjre"));
}

TEST_F(SearchTest, TheKeywordsDecideTheMethodsAndTheirOrder) {
    // This is the default order, used when jvmsearch is empty. Every tried method is preceded by a
    // separator line, and the run ends with the failure line.
    const std::vector<std::string> defaultOutline = {
        "Karvelo will now try to use the VM in the following order: registry;jdkpath;jrepath;javahome;jview;exepath",
        "------------------------------",
        "Trying to use a JVM defined in the registry (0 available)",
        "------------------------------",
        "- Trying to use JDK_HOME",
        "------------------------------",
        "- Trying to use JRE_HOME",
        "------------------------------",
        "- Trying to use JAVAHOME",
        "------------------------------",
        "- Trying to launch the application with JVIEW",
        "------------------------------",
        "- Trying to use PATH",
        "Couldn't run any suitable JVM!",
    };
    const struct {
        std::string jvmsearch;
        std::vector<std::string> outline;
    } cases[] = {
        {"", defaultOutline},
        {";", {"Karvelo will now try to use the VM in the following order: ;", "Couldn't run any suitable JVM!"}},
        {"jview,javahome",
         {"Karvelo will now try to use the VM in the following order: jview,javahome", "------------------------------",
          "- Trying to launch the application with JVIEW", "------------------------------", "- Trying to use JAVAHOME",
          "Couldn't run any suitable JVM!"}},
        {";;jrepath;",
         {"Karvelo will now try to use the VM in the following order: ;;jrepath;", "------------------------------",
          "- Trying to use JRE_HOME", "Couldn't run any suitable JVM!"}},
        {" jdkpath;Jview;jdkpath,jdkpath",
         {"Karvelo will now try to use the VM in the following order:  jdkpath;Jview;jdkpath,jdkpath",
          "------------------------------", "------------------------------", "------------------------------",
          "- Trying to use JDK_HOME", "------------------------------", "- Trying to use JDK_HOME",
          "Couldn't run any suitable JVM!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jvmsearch);
        // A minimum no VM reaches keeps every registered or installed VM from starting.
        ChosenResources resources("minversion=99\n");
        ChosenStore store;
        Configuration config = readConfiguration(store);
        // Set directly: the configuration text would trim the leading blank.
        config.searchOrder = c.jvmsearch;
        VmSearchManager search(config, store, withRegistry({}));
        TraceCapture capture;
        EXPECT_FALSE(search.run({ConsoleUse::none, false, nullptr}));
        EXPECT_EQ(outline(capture.lines()), c.outline);
    }
}

// The registry candidates' launch calls by the two flags. A minimum above every version makes each
// call fail at its version check: the child-process start after its "RUN PROC" line, the
// in-process start silently.
TEST_F(SearchTest, RegistryCandidatesAreTriedInOrderWithTheCallsTheFlagsSelect) {
    const std::vector<VmCandidate> candidates = {
        registered("C:\\jre1.5.0", "C:\\jre1.5.0\\bin\\client\\jvm.dll", "1.5.0"),
        registered("C:\\j2re1.4.2", "", "1.4.2"),
    };
    // Every candidate's version is followed by a semicolon, including the last.
    const std::string order = "1.5.0;1.4.2;";

    const struct {
        bool noConsole;
        bool singleProcess;
        // The first flag selects no console. When it is off, a "DONT USE CONSOLE == FALSE" line
        // comes first and no in-process start is attempted, even with singleProcess set. When it
        // is on together with singleProcess, the in-process start is tried first and falls back to
        // a child process.
        std::vector<std::string> perCandidate;  // "RUN PROC" stands for that line of the candidate
    } cases[] = {
        {true, false, {"RUN PROC"}},
        {true,
         true,
         {"Trying to run the JVM as a DLL call (executing in this process)...",
          "Well, couldn't use a DLL (see traces above), so falling back into normal process creation mode",
          "RUN PROC"}},
        {false, true, {"DONT USE CONSOLE == FALSE", "RUN PROC"}},
        {false, false, {"DONT USE CONSOLE == FALSE", "RUN PROC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.noConsole) + std::to_string(c.singleProcess));
        // maxversion=99.1 is printed as 99.1.0 and minversion=99 as 99.0.0. Every candidate is
        // below the minimum, so each one fails after its RUN PROC line.
        ChosenResources resources("minversion=99\nmaxversion=99.1\njvmsearch=registry\n");
        ChosenStore store;
        Configuration config = readConfiguration(store);
        VmSearchManager search(config, store, withRegistry(candidates));
        TraceCapture capture;
        EXPECT_FALSE(
            search.run({c.noConsole ? ConsoleUse::none : ConsoleUse::launcherConsole, c.singleProcess, nullptr}));

        std::vector<std::string> expected = {
            "Karvelo will now try to use the VM in the following order: registry",
            "------------------------------",
            "Trying to use a JVM defined in the registry (" + std::to_string(candidates.size()) + " available)",
            "VM will be tried in the following order: " + order,
        };
        for (const VmCandidate& candidate : candidates) {
            expected.push_back("- Trying registry: " + toString(candidate));
            for (const std::string& line : c.perCandidate) {
                expected.push_back(line == "RUN PROC"
                                       ? "RUN PROC registry ... 99.0.0 <= " + candidate.version.toString() + "<= 99.1.0"
                                       : line);
            }
            // After each failed candidate the next one is tried. The whole trace is compared
            // exactly, so no unlisted line may appear.
            expected.push_back("Couldn't use this VM, now trying something else");
        }
        expected.push_back("Couldn't run any suitable JVM!");
        EXPECT_EQ(capture.lines(), expected);
    }
}

// Each environment variable's candidate is started as a child process with its own origin word.
TEST_F(SearchTest, EnvironmentCandidatesStartAsChildProcessesWithTheirOrigin) {
    const struct {
        const char* variable;
        const char* keyword;
        const char* origin;
    } cases[] = {
        {"JAVA_HOME", "javahome", "javahome"}, {"JRE_HOME", "jrepath", "jrehome"}, {"JDK_HOME", "jdkpath", "jdkhome"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        FixtureDirectory home;
        FakeVm::install(javaTool(home.path()));
        // The fake reports 1.5.0_06, which is read as 1.5.0 and falls within the 1.4 to 1.9 bounds
        // set below.
        FakeVm::setSetting(javaTool(home.path()), "version.txt", versionText("1.5.0_06"));
        VariableOverride variable(c.variable, home.path());
        // The registry comes first but is empty, so the environment method is the one that starts.
        // The property's value is built from the selection's origin and the spawn type.
        ChosenResources resources(std::string("mainclassname=app.Main\narguments=a2b\njvmsearch=registry;") +
                                      c.keyword +
                                      "\nminversion=1.4\nmaxversion=1.9\njavapropertiescount=1\n"
                                      "javaproperty_name_0=how\njavaproperty_value_0=${VMSELECTION}-${VMSPAWNTYPE}\n",
                                  "archive, not embedded");
        ChosenStore store;
        Configuration config = readConfiguration(store);
        VmSearchManager search(config, store, withRegistry({}));
        TraceCapture capture;
        EXPECT_TRUE(search.run({ConsoleUse::none, false, nullptr}));

        const std::vector<VmStart> starts = FakeVm::starts(home.path("bin"));
        // Two starts: first a -version probe, since there is no release file, then the
        // application.
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0].arguments.back(), "-version");
        const std::vector<std::string>& arguments = starts[1].arguments;
        ASSERT_GE(arguments.size(), 4u);
        // The origin word followed by "-PROC" shows the VM was started as a child process. The
        // main class and the argument a2b come last, in that order.
        EXPECT_EQ(arguments[1], std::string("-Dhow=") + c.origin + "-PROC");
        EXPECT_EQ(arguments[arguments.size() - 2], "app.Main");
        EXPECT_EQ(arguments.back(), "a2b");
        // The RUN PROC line shows 0.0.0 as the found version, because the version is not yet known
        // at that check and is probed afterwards.
        EXPECT_TRUE(capture.has(std::string("RUN PROC ") + c.origin + " ... 1.4.0 <= 0.0.0<= 1.9.0"));
        EXPECT_TRUE(capture.has("Java Version detected: 1.5.0"));
        EXPECT_FALSE(capture.has("Couldn't run any suitable JVM!"));
        if (std::string(c.keyword) == "javahome") {
            // Only JAVA_HOME's method writes this line, with the candidate before any probe: no
            // library and version 0.0.0.
            EXPECT_TRUE(capture.has("JAVAHOME exists...<" + home.path() + "><><0.0.0>"));
        }
    }
}

// The VM found on the PATH: its version decides the heap options' form, and a version outside the
// bounds ends the whole search at once.
TEST_F(SearchTest, ThePathVmIsProbedCheckedHereAndStarted) {
    const std::string tool = emptyDirectory.path() + sep + platform::pathJavaWindowed;
    FakeVm::install(tool);
    const struct {
        const char* version;
        const char* bounds;
        bool started;
        const char* heapOption;
    } cases[] = {
        {"1.1.8", "", true, "-mx16m"},
        {"1.2", "", true, "-Xmx16m"},
        {"1.4.2_05", "minversion=1.4\n", true, "-Xmx16m"},
        {"1.3.1", "minversion=1.4\n", false, nullptr},
        {"1.5.0", "maxversion=1.4\n", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Removing the record of earlier starts, and the remembered versions, makes each pass
        // probe and count its starts anew.
        std::filesystem::remove(emptyDirectory.path("standin-record.txt"));
        environment.forgetRememberedVersions();
        FakeVm::setSetting(tool, "version.txt", versionText(c.version));
        // maxheap=16777216 bytes is 16 MiB, which appears as 16m in the heap option.
        ChosenResources resources(std::string(c.bounds) +
                                  "jvmsearch=exepath;javahome\nmainclassname=Main\nmaxheap=16777216\n");
        ChosenStore store;
        Configuration config = readConfiguration(store);
        // JAVA_HOME points nowhere, so if javahome were reached after a failed PATH check it could
        // not start a VM either.
        VariableOverride java("JAVA_HOME", "nowhere");
        VmSearchManager search(config, store, withRegistry({}));
        TraceCapture capture;
        EXPECT_EQ(search.run({ConsoleUse::none, false, nullptr}).ran(), c.started);

        const VersionNumber found(c.version);
        // The bounds text starts with "mi" for a minimum and "ma" for a maximum. The other bound
        // stays empty and prints as 0.0.0, as in "RUN EXE path ... 1.4.0 <= 1.3.1<= 0.0.0".
        const std::string min = VersionNumber(c.bounds[0] == 'm' && c.bounds[1] == 'i' ? "1.4" : "").toString();
        const std::string max = VersionNumber(c.bounds[0] == 'm' && c.bounds[1] == 'a' ? "1.4" : "").toString();
        EXPECT_TRUE(capture.has("RUN EXE path ... " + min + " <= " + found.toString() + "<= " + max));
        const std::vector<VmStart> starts = FakeVm::starts(emptyDirectory.path());
        if (c.started) {
            EXPECT_TRUE(capture.has(std::string("Found valid java machine ") + platform::pathJavaWindowed +
                                    " on PATH (" + found.toString() + ")"));
            ASSERT_EQ(starts.size(), 2u);
            // Versions below 1.2, such as 1.1.8, take the -mx16m form. From 1.2 on the option is
            // -Xmx16m.
            EXPECT_NE(std::find(starts[1].arguments.begin(), starts[1].arguments.end(), c.heapOption),
                      starts[1].arguments.end());
        } else {
            // Nothing after the check: no later keyword, not even the closing line.
            EXPECT_EQ(starts.size(), 1u);
            EXPECT_FALSE(capture.has("RUN PROC... version OK"));
            EXPECT_FALSE(capture.has("- Trying to use JAVAHOME"));
            EXPECT_FALSE(capture.has("Couldn't run any suitable JVM!"));
        }
    }
}

// The VM's release file states its version: no VM is started to learn it. Without a
// JAVA_VERSION line, or without the file, the VM is probed as before.
TEST_F(SearchTest, AVersionFromTheReleaseFileSparesTheProbe) {
    const struct {
        const char* name;
        const char* release;  // nullptr: no file
        bool fromFile;
    } cases[] = {
        {"release with version", "IMPLEMENTOR=\"Eclipse Adoptium\"\r\nJAVA_VERSION=\"17.0.15\"\r\n", true},
        {"release without version", "IMPLEMENTOR=\"Someone\"\n", false},
        {"version that is no number", "JAVA_VERSION=\"abc\"\n", false},
        {"no release file", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same rule is checked for the JAVA_HOME method and for the PATH method.
        for (const char* keyword : {"javahome", "exepath"}) {
            SCOPED_TRACE(keyword);
            FixtureDirectory home;
            FakeVm::install(javaTool(home.path()));
            FakeVm::setSetting(javaTool(home.path()), "version.txt", versionText("1.6.0"));
            if (c.release != nullptr) {
                home.makeFile("release", c.release);
            }
            const bool byPath = std::string(keyword) == "exepath";
            // Only one of the two variables is overridden on each pass. The optional holds the
            // override until the pass ends, and it is restored then.
            std::optional<VariableOverride> javaHome;
            std::optional<VariableOverride> path;
            if (byPath) {
                // The fake's bin directory goes in front of the existing PATH, joined with the
                // platform's list separator.
                path.emplace("PATH", home.path("bin") + (windows ? ";" : ":") +
                                         platform::getEnvironmentVariable("PATH").value_or(""));
            } else {
                javaHome.emplace("JAVA_HOME", home.path());
            }
            ChosenResources resources(std::string("mainclassname=Main\njvmsearch=") + keyword + "\n");
            ChosenStore store;
            Configuration config = readConfiguration(store);
            VmSearchManager search(config, store, withRegistry({}));
            TraceCapture capture;
            EXPECT_TRUE(search.run({ConsoleUse::none, false, nullptr}));
            const std::string origin = byPath ? "path" : "javahome";
            const std::string release = home.path() + sep + "release";
            const std::vector<VmStart> starts = FakeVm::starts(home.path("bin"));
            if (c.fromFile) {
                EXPECT_TRUE(
                    inOrder(capture.lines(), {origin + ": version from " + release, "Java Version detected: 17.0.15"}));
                // With the version from the file, the only start is the application's. Without it,
                // a -version probe comes first.
                ASSERT_EQ(starts.size(), 1u);
                EXPECT_NE(starts[0].arguments.back(), "-version");
            } else {
                EXPECT_FALSE(capture.has(origin + ": version from " + release));
                ASSERT_EQ(starts.size(), 2u);
                EXPECT_EQ(starts[0].arguments.back(), "-version");
            }
            if (byPath) {
                EXPECT_TRUE(capture.has(std::string("Found valid java machine ") + platform::pathJavaWindowed +
                                        " on PATH (" + (c.fromFile ? "17.0.15" : "1.6.0") + ")"));
                EXPECT_TRUE(capture.has("Running new proc for " + javaTool(home.path())));
            }
        }
    }
}

// The PATH method starts what the PATH's own directories hold, by its full path; a tool of the
// same name beside the launcher or in the current directory is never started.
TEST_F(SearchTest, ThePathVmIsLookedUpInThePathsDirectoriesOnly) {
    const std::string beside = FileTools::getExecutableDirectory() + platform::pathJavaWindowed;
    FixtureDirectory current;
    const std::string inCurrent = current.path() + sep + platform::pathJavaWindowed;
    const std::string onPath = emptyDirectory.path() + sep + platform::pathJavaWindowed;
    // Decoys that report 9.9.9 are planted beside the launcher and in the current directory. A
    // start of either would show in their records.
    for (const std::string& tool : {beside, inCurrent}) {
        FakeVm::install(tool);
        FakeVm::setSetting(tool, "version.txt", versionText("9.9.9"));
    }
    // The directory beside the launcher belongs to no fixture, so the tool and the files it leaves
    // there are removed when this object goes out of scope, even if an assertion returns early.
    struct Cleanup {
        std::string beside;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove(beside, ignored);
            std::filesystem::remove(FileTools::getExecutableDirectory() + "standin-record.txt", ignored);
            std::filesystem::remove(beside + ".version.txt", ignored);
            std::filesystem::remove(FileTools::getExecutableDirectory() + "standin-version.txt", ignored);
        }
    } cleanup{beside};
    const std::string before = platform::getCurrentDirectory();
    // The current directory is switched to the decoy's, so a lookup that fell back to it would
    // find the decoy.
    ASSERT_TRUE(platform::setCurrentDirectory(current.path()));

    ChosenResources resources("mainclassname=Main\njvmsearch=exepath\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    {
        // Nothing on the PATH: the planted ones are not taken instead.
        VmSearchManager search(config, store, withRegistry({}));
        TraceCapture capture;
        EXPECT_FALSE(search.run({ConsoleUse::none, false, nullptr}));
        // With the PATH directory still empty, the method reports that the tool is not on the
        // PATH, and the search fails.
        EXPECT_TRUE(inOrder(capture.lines(),
                            {"- Trying to use PATH", std::string(platform::pathJavaWindowed) + " is not on the PATH",
                             "Couldn't run any suitable JVM!"}));
    }
    FakeVm::install(onPath);
    FakeVm::setSetting(onPath, "version.txt", versionText("1.6.0"));
    {
        VmSearchManager search(config, store, withRegistry({}));
        TraceCapture capture;
        EXPECT_TRUE(search.run({ConsoleUse::none, false, nullptr}));
        EXPECT_TRUE(
            capture.has(std::string("Found valid java machine ") + platform::pathJavaWindowed + " on PATH (1.6.0)"));
        EXPECT_TRUE(capture.has("Running new proc for " + onPath));
    }
    platform::setCurrentDirectory(before);
    const std::vector<VmStart> starts = FakeVm::starts(emptyDirectory.path());
    // There are two starts, the probe and the application, both from the PATH directory by full
    // path.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].program, onPath);
    EXPECT_EQ(starts[1].program, onPath);
    if (FakeVm::windowsTools()) {
        // With Windows tools, the command line must also begin with the full path followed by a
        // space.
        EXPECT_EQ(starts[1].commandLine.rfind(onPath + " ", 0), 0u);
    }
    // Neither decoy was ever started.
    EXPECT_TRUE(FakeVm::starts(current.path()).empty());
    EXPECT_TRUE(FakeVm::starts(FileTools::getExecutableDirectory()).empty());
}

TEST_F(SearchTest, ABundledVmThatStartsEndsTheSearchBeforeAnyMethod) {
    BesideProgram directory;
    // currentdir names the directory beside the program, and bundledvm=jre is found under it, so
    // the home is that directory plus jre.
    const std::string home = directory.path() + sep + "jre";
    FakeVm::install(javaTool(home));
    FakeVm::setSetting(javaTool(home), "version.txt", versionText("1.4.2"));
    ChosenResources resources("currentdir=" + directory.name + "\nbundledvm=jre\nmainclassname=Main\n", "archive");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    VmSearchManager search(config, store, withRegistry({}));
    TraceCapture capture;
    // The in-process flag is set, yet the fake VM still records two starts in its bin directory:
    // the probe and the application.
    EXPECT_TRUE(search.run({ConsoleUse::none, true, nullptr}));
    EXPECT_EQ(capture.lines().front(), "Trying to use bundled VM " + home);
    // The default order line never appears, so the bundled VM's start ended the search before the
    // methods began.
    EXPECT_FALSE(capture.has("Karvelo will now try to use the VM in the following order: " +
                             std::string(VmSearchManager::defaultSearchOrder)));
    EXPECT_EQ(FakeVm::starts(home + sep + "bin").size(), 2u);
}

// Where there is no Microsoft VM (POSIX) the method fails and the search goes on.
TEST_F(SearchTest, TheMicrosoftVmIsFoundByTheSystemAndStarted) {
    // The jview tool is placed in the PATH directory. Where the system supports that VM, the jview
    // method starts it.
    FakeVm::install(emptyDirectory.path() + sep + platform::jviewExecutable);
    ChosenResources resources("jvmsearch=jview;exepath\nmainclassname=Main\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    VmSearchManager search(config, store, withRegistry({}));
    TraceCapture capture;
    // Where it is unsupported, the jview method fails and the PATH method is tried next. That also
    // fails, since nothing on the PATH answers to the PATH method's name, so the run fails and
    // nothing is started.
    EXPECT_EQ(search.run({ConsoleUse::none, false, nullptr}).ran(), platform::microsoftVmSupported);
    EXPECT_TRUE(capture.has("- Trying to launch the application with JVIEW"));
    EXPECT_EQ(capture.has("- Trying to use PATH"), !platform::microsoftVmSupported);
    EXPECT_EQ(FakeVm::starts(emptyDirectory.path()).size(), platform::microsoftVmSupported ? 1u : 0u);
}

// The PATH lookup: the PATH's entries in order, the current directory only where an entry names it.
TEST(PathLookup, OnlyThePathsEntriesInTheirOrder) {
    FixtureDirectory root;
    const std::string name = "tool.exe";
    // A directory named tool.exe is made to check that a directory of the program's name is not
    // taken for the program.
    for (const char* directory : {"a", "b", "current", "current/sub", "dir-named/tool.exe"}) {
        root.makeDirectory(directory);
    }
    for (const char* file : {"b/tool.exe", "current/tool.exe", "current/sub/tool.exe", "a/other.exe"}) {
        FakeVm::install(root.path(file));
    }
    const std::string before = platform::getCurrentDirectory();
    // The current directory holds its own tool.exe. Only the cases that name it through ".", a
    // relative entry, or an empty POSIX entry may find it.
    ASSERT_TRUE(platform::setCurrentDirectory(root.path("current")));
    const char list = windows ? ';' : ':';
    const auto in = [&](const std::string& directory) { return root.path(directory) + sep + name; };
    const struct {
        const char* name;
        std::string path;
        std::optional<std::string> found;
    } cases[] = {
        {"second entry", root.path("a") + list + root.path("b"), in("b")},
        {"first of two", root.path("current") + list + root.path("b"), in("current")},
        {"trailing separator", root.path("b") + sep, in("b")},
        {"a directory of that name is no program", root.path("dir-named") + list + root.path("b"), in("b")},
        {"not there, the current directory is not searched", root.path("a"), std::nullopt},
        {"empty", "", std::nullopt},
        {"dot names the current directory", root.path("a") + list + "." + list + root.path("b"), in("current")},
        {"relative entry", std::string("sub") + list + root.path("b"), in("current/sub")},
        // POSIX takes an empty entry for the current directory; Windows skips it, and a stray ";;"
        // is common there.
        {"empty entry", root.path("a") + list + list + root.path("b"), windows ? in("b") : in("current")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VariableOverride path("PATH", c.path);
        EXPECT_EQ(platform::findOnPath(name), c.found);
    }
    // On Windows an entry in double quotes is taken without its quotes, so b is found first.
    if (windows) {
        VariableOverride path("PATH", "\"" + root.path("b") + "\";" + root.path("a"));
        EXPECT_EQ(platform::findOnPath(name), in("b"));
    }
    // The previous current directory is restored, so later tests are unaffected.
    platform::setCurrentDirectory(before);
}

}  // namespace
