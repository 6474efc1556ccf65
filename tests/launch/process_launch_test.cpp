// The child-process launch of a Sun VM: command lines as the VM receives them, probing, choice of executable, traces.
#include "launch/process_launch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "format/resource_ids.h"
#include "format/sha256.h"
#include "helpers/launch_calls.h"
#include "helpers/build_jdk.h"
#include "helpers/chosen_resources.h"
#include "helpers/fake_vm.h"
#include "helpers/fixture_directory.h"
#include "helpers/stored_configuration.h"
#include "helpers/trace_capture.h"
#include "helpers/variable_override.h"
#include "launch/in_process.h"
#include "launch/vm_candidate.h"
#include "launch/vm_version.h"
#include "platform/conventions.h"
#include "platform/process.h"
#include "support/file_tools.h"
#include "trace/trace_console.h"

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {


using Lines = std::vector<std::string>;

// Every expected class path is joined with this separator. An empty class path reaches the VM as
// one lone separator inside the quotes.
const std::string sep = platform::classPathSeparator;
const std::string ds = platform::directorySeparatorText;

// Each test gets a fresh fixture in which "tmp" is the temporary directory and "user" stands for
// the user's data directory. Both LOCALAPPDATA and XDG_CACHE_HOME point there, so archive copies
// land where copyOf looks on either platform.
class ProcessLaunchTest : public testing::Test {
protected:
    // The temporary-directory override is a member and is initialized before this body creates the
    // directory it names.
    ProcessLaunchTest() { fixture.makeDirectory("tmp"); }

    // A configuration store built from `text` (keys and values as a configuration carries them),
    // with an archive resource whose bytes are `archive`.
    // As the driver does before any VM is tried, the store makes the archive's copy when it is embedded.
    std::unique_ptr<StoredConfiguration> store(const std::string& text, const std::string& archive = "PK archive") {
        ChosenResources resources(text, archive);
        auto made = std::make_unique<StoredConfiguration>();
        std::string reason;
        if (made->config.embedsArchive) {
            // A failed copy fails the test with its reason, yet the store is still returned.
            EXPECT_TRUE(made->store.makeArchiveCopy(reason)) << reason;
        }
        return made;
    }

    // A candidate whose home is `relativeHome` in the fixture, with `version` ("" for unset).
    VmCandidate candidate(const std::string& relativeHome, const std::string& version) {
        // An empty `version` leaves the candidate unset, which makes runAsChild first probe the
        // tool with -version.
        VmCandidate vm;
        vm.home = fixture.path(relativeHome);
        vm.version = VersionNumber(version);
        return vm;
    }

    // The command line the tool received is exactly `commandLine`: read back whole from the
    // Windows stand-in, as the arguments it means on POSIX.
    static void expectStartedWith(const VmStart& start, const std::string& commandLine) {
        if (FakeVm::windowsTools()) {
            EXPECT_EQ(start.commandLine, commandLine);
        }
        EXPECT_THAT(start.arguments, ElementsAreArray(platform::splitCommandLine(commandLine)));
    }

    // The archive's copy in the user's directory, in the directory named by the digest of `archive`.
    std::string copyOf(const std::string& archive = "PK archive") const {
        // The folder is "Karvelo" where the separator is a backslash and "karvelo" otherwise. The
        // digest directory is the first 32 hex characters of SHA-256 over the archive bytes, for
        // example over the 10 bytes of "PK archive".
        return fixture.path("user") + ds + (platform::directorySeparator == '\\' ? "Karvelo" : "karvelo") + ds +
               "archives" + ds +
               format::sha256Hex(reinterpret_cast<const unsigned char*>(archive.data()), archive.size()).substr(0, 32) +
               ds + "app.jar";
    }

    FixtureDirectory fixture;
    TemporaryDirectoryOverride temporaryDirectory{fixture.path("tmp")};
    // Both variables point at fixture "user", so the copy lands there whichever variable the
    // platform reads.
    VariableOverride localAppData{"LOCALAPPDATA", fixture.path("user")};
    VariableOverride xdgCacheHome{"XDG_CACHE_HOME", fixture.path("user")};
    std::string tmp = fixture.path("tmp") + platform::directorySeparator;
    // Relative class-path entries are expected against this directory, so program.jar becomes
    // exeDir + "program.jar".
    std::string exeDir = FileTools::getExecutableDirectory();
    std::string program = exeDir + "program.jar";
    std::string comm = exeDir + "lib" + ds + "comm.jar";
    // The comm.jar path is passed through configValue to put it in the form a configuration value
    // carries, so that once read it matches `comm`.
    std::string sampleClassPath = "classpath=program.jar;" + configValue("lib" + ds + "comm.jar") + "\n";
};

TEST_F(ProcessLaunchTest, SampleCommandLineAndTraces) {
    auto resources = store("arguments=a2b\nmainclassname=JFrame\nminversion=1.4\nembedjar=true\n" + sampleClassPath +
                           "maxheap=67108864\njavapropertiescount=0\n");
    VmCandidate vm = candidate("jre", "1.4.2");
    const std::string javaw = vm.home + platform::javaWindowedSuffix;
    FakeVm::install(javaw);
    // The 300 ms delay keeps the child alive long enough that `ended` being true shows the launch
    // waited for it.
    FakeVm::setSetting(javaw, "delay-ms.txt", "300");

    TraceCapture capture;
    // "registry" is the selection name that opens the first trace line.
    EXPECT_TRUE(runAsChild(vm, resources->config, resources->store, ConsoleUse::none, "registry"));
    // 67108864 bytes is 64 × 1048576, hence -Xmx64m. No properties leave an empty slot between
    // blanks, and the configured argument a2b follows the main class.
    const std::string commandLine =
        javaw + "  -Xmx64m  -classpath \"" + copyOf() + sep + program + sep + comm + "\" JFrame a2b";
    const std::vector<VmStart> starts = FakeVm::starts(fixture.path("jre/bin"));
    ASSERT_EQ(starts.size(), 1u);
    expectStartedWith(starts[0], commandLine);
    // The launch returned only after the VM had ended.
    EXPECT_TRUE(starts[0].ended);
    // The minimum 1.4 prints as 1.4.0 and the unset maximum as 0.0.0. The class-path trace lists
    // only configured entries, and ADDCP ends with a separator after the last one.
    EXPECT_EQ(capture.lines(), (Lines{
                                   "RUN PROC registry ... 1.4.0 <= 1.4.2<= 0.0.0",
                                   "RUN PROC... version OK",
                                   "RUNVM12PROC",
                                   "Running new proc for " + javaw,
                                   "ClassPath element 0=" + program,
                                   "ClassPath element 1=" + comm,
                                   "ADDCP= " + program + sep + comm + sep,
                                   "CLASSNAME = <JFrame>",
                                   "COMMAND LINE: " + commandLine,
                                   "RESULT: 1",
                                   "WAITING: 1",
                                   "WAIT ENDED",
                               }));
    // The archive copy the VM was given is the embedded archive.
    EXPECT_EQ(FixtureDirectory::read(copyOf()), "PK archive");
}

// runExe is given the tool path and generation directly, so no probe or version check takes part.
TEST_F(ProcessLaunchTest, ClassPathShapes) {
    fixture.makeFile("vm11/lib/classes.zip");
    fixture.makeFile("vm11/lib/rt.jar");
    fixture.makeDirectory("bare");
    // h1 and h2 are what HomeArchives::add should find in the home's lib directory, in the order
    // shown.
    const std::string h1 = fixture.path("vm11") + ds + "lib" + ds + "classes.zip";
    const std::string h2 = fixture.path("vm11") + ds + "lib" + ds + "rt.jar";
    const std::string tool = fixture.path("tools") + platform::javaWindowedSuffix;
    FakeVm::install(tool);
    const std::string t = copyOf();
    const std::string c = program + sep + comm;
    struct Case {
        const char* name;
        bool archive;
        bool configured;
        std::string home;
        HomeArchives expand;
        std::string classPath;
    };
    // The order is archive copy, then home archives, then configured entries. A "bare" home or an
    // empty home adds nothing, and with neither archive nor class path the quoted path is a lone
    // separator.
    const Case cases[] = {
        {"archive, no expansion", true, true, "vm11", HomeArchives::skip, t + sep + c},
        {"no archive, no expansion", false, true, "vm11", HomeArchives::skip, c},
        {"archive, expansion with two archives", true, true, "vm11", HomeArchives::add,
         t + sep + h1 + sep + h2 + sep + c},
        {"archive, expansion that finds nothing", true, true, "bare", HomeArchives::add, t + sep + c},
        {"archive, empty configured class path", true, false, "vm11", HomeArchives::skip, t},
        {"no archive, no class path", false, false, "vm11", HomeArchives::skip, sep},
        {"expansion with an empty home", true, true, "", HomeArchives::add, t + sep + c},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove(fixture.path("tools/bin/standin-record.txt"));
        auto resources = store(std::string("mainclassname=Main\nembedjar=") + (k.archive ? "true" : "false") + "\n" +
                               (k.configured ? sampleClassPath : ""));
        VmCandidate vm;
        // An empty name keeps vm.home empty instead of turning it into the fixture root.
        vm.home = k.home.empty() ? "" : fixture.path(k.home);
        TraceCapture capture;
        EXPECT_TRUE(runExe(vm, tool, k.expand, resources->config, resources->store, ConsoleUse::none,
                           VmGeneration::vm12Plus, "path"));
        const std::vector<VmStart> starts = FakeVm::starts(fixture.path("tools/bin"));
        ASSERT_EQ(starts.size(), 1u);
        // No properties, no heap, no arguments: two blanks before -classpath and a blank at the end.
        expectStartedWith(starts[0], tool + "  -classpath \"" + k.classPath + "\" Main ");
        // Home archives are traced as "ZIP FILE" or "JAR FILE" according to their extension, plus
        // one "FULL CP FILE" line each.
        if (k.expand == HomeArchives::add && k.home == "vm11") {
            EXPECT_TRUE(capture.has("ZIP FILE: " + h1));
            EXPECT_TRUE(capture.has("JAR FILE: " + h2));
            EXPECT_TRUE(capture.has("FULL CP FILE: " + h1));
            EXPECT_TRUE(capture.has("FULL CP FILE: " + h2));
        }
    }
}

TEST_F(ProcessLaunchTest, HeapOptionsByVersionLabel) {
    const std::string tool = fixture.path("vm") + platform::javaConsoleSuffix;
    FakeVm::install(tool);
    struct Case {
        std::string settings;
        VmGeneration generation;
        std::string options;
    };
    // Generation 1.1 takes -mx/-ms and 1.2+ takes -Xmx/-Xms. 16777216 gives 16m and 4194304 gives
    // 4m, but 1048576 gives 1024k rather than 1m, and 1000 stays in bytes. Only the leading digits
    // count: "64m" gives 64 and "lots" gives 0.
    const Case cases[] = {
        {"maxheap=16777216\ninitialheap=4194304\n", VmGeneration::vm11, " -mx16m  -ms4m "},
        {"maxheap=16777216\ninitialheap=4194304\n", VmGeneration::vm12Plus, " -Xmx16m  -Xms4m "},
        {"maxheap=16777216\n", VmGeneration::vm12Plus, " -Xmx16m "},
        {"initialheap=4194304\n", VmGeneration::vm11, " -ms4m "},
        {"maxheap=1048576\n", VmGeneration::vm12Plus, " -Xmx1024k "},
        {"maxheap=1000\n", VmGeneration::vm12Plus, " -Xmx1000 "},
        {"maxheap=64m\n", VmGeneration::vm12Plus, " -Xmx64 "},
        {"maxheap=lots\n", VmGeneration::vm11, " -mx0 "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.settings + (k.generation == VmGeneration::vm11 ? "1.1" : "1.2+"));
        std::filesystem::remove(fixture.path("vm/bin/standin-record.txt"));
        auto resources = store("mainclassname=Main\narguments=x y\n" + k.settings);
        // The candidate stays empty because runExe is handed the tool path itself.
        VmCandidate vm;
        EXPECT_TRUE(runExe(vm, tool, HomeArchives::skip, resources->config, resources->store,
                           ConsoleUse::launcherConsole, k.generation, "registry"));
        const std::vector<VmStart> starts = FakeVm::starts(fixture.path("vm/bin"));
        ASSERT_EQ(starts.size(), 1u);
        // Each option string carries its own blanks, so the tool, a blank, the options and a blank
        // come before -classpath. The configured "x y" follows Main as two arguments.
        expectStartedWith(starts[0], tool + " " + k.options + " -classpath \"" + sep + "\" Main x y");
    }
}

TEST_F(ProcessLaunchTest, JavaPropertiesReachTheVm) {
    const std::string tool = fixture.path("vm") + platform::javaWindowedSuffix;
    FakeVm::install(tool);
    auto resources = store(
        "mainclassname=Main\njavapropertiescount=5\n"
        "javaproperty_name_0=sample.dir\njavaproperty_value_0=C:\\\\dir\\\\\n"
        "javaproperty_name_1=sample.how\njavaproperty_value_1=${VMSELECTION}-${VMSPAWNTYPE}\n"
        "javaproperty_name_2=sample.plain\njavaproperty_value_2=a\\\\b c\n"
        "javaproperty_name_3=sample.two\njavaproperty_value_3=x\\\\\\\\\n"
        "javaproperty_name_4=${VMSELECTION}\njavaproperty_value_4=\n");
    VmCandidate vm;
    vm.home = fixture.path("vm");
    EXPECT_TRUE(runExe(vm, tool, HomeArchives::skip, resources->config, resources->store, ConsoleUse::none,
                       VmGeneration::vm12Plus, "registry"));
    const std::vector<VmStart> starts = FakeVm::starts(fixture.path("vm/bin"));
    ASSERT_EQ(starts.size(), 1u);
    // Trailing backslashes are doubled so that the closing quote still closes; names stay as they are.
    const std::string options =
        " \"-Dsample.dir=C:\\dir\\\\\" \"-Dsample.how=registry-PROC\" \"-Dsample.plain=a\\b c\""
        " \"-Dsample.two=x\\\\\\\\\" \"-D${VMSELECTION}=\"";
    // sample.two ends in two backslashes, so the line carries four before the closing quote. The
    // backslash in a\b c is not before a quote and stays single, and the blank in that value is
    // kept inside the quotes.
    expectStartedWith(starts[0], tool + " " + options + " -classpath \"" + sep + "\" Main ");
    // Split back, every value arrives as configured. ${VMSELECTION} in a value becomes "registry"
    // but in a name is left alone, and an empty value still gives "-D...=".
    EXPECT_THAT(starts[0].arguments,
                ElementsAre(tool, "-Dsample.dir=C:\\dir\\", "-Dsample.how=registry-PROC", "-Dsample.plain=a\\b c",
                            "-Dsample.two=x\\\\", "-D${VMSELECTION}=", "-classpath", sep, "Main"));
}

TEST_F(ProcessLaunchTest, HomeUnderADirectoryWithABlank) {
    auto resources = store("mainclassname=Main\n");
    // The version is unset, so the quoted tool is probed before it is launched.
    VmCandidate vm = candidate("my vm/jre", "");
    const std::string javaw = vm.home + platform::javaWindowedSuffix;
    FakeVm::install(javaw);
    // The probe reads 1.5.0_22, and the check below expects the update part to be dropped (1.5.0).
    FakeVm::setSetting(javaw, "version.txt", "java version \"1.5.0_22\"\n");
    // The file that an unquoted command line would start in its place.
    FakeVm::install(fixture.path(FakeVm::windowsTools() ? "my.exe" : "my"));
    TraceCapture capture;
    EXPECT_TRUE(runAsChild(vm, resources->config, resources->store, ConsoleUse::none, "bundled"));
    EXPECT_EQ(vm.version.toString(), "1.5.0");
    // The decoy at the fixture root never started, so both the probe and the launch quoted the
    // path that holds a blank.
    EXPECT_TRUE(FakeVm::starts(fixture.path("")).empty());
    const std::vector<VmStart> starts = FakeVm::starts(fixture.path("my vm/jre/bin"));
    ASSERT_EQ(starts.size(), 2u);
    // The probe's tool path is quoted as well.
    expectStartedWith(starts[0], "\"" + javaw + "\" -version");
    const std::string commandLine = "\"" + javaw + "\"  -classpath \"" + sep + "\" Main ";
    expectStartedWith(starts[1], commandLine);
    EXPECT_TRUE(capture.has("COMMAND LINE: " + commandLine));
    EXPECT_TRUE(capture.has("Running new proc for " + javaw));
}

TEST_F(ProcessLaunchTest, UnsetVersionIsProbedWithTheWindowedJavaFirst) {
    auto resources = store("mainclassname=Main\nminversion=1.4\n");
    VmCandidate vm = candidate("jdk", "");
    const std::string javaw = vm.home + platform::javaWindowedSuffix;
    FakeVm::install(javaw);
    FakeVm::setSetting(javaw, "version.txt", "java version \"1.4.2_05\"\n");
    TraceCapture capture;
    EXPECT_TRUE(runAsChild(vm, resources->config, resources->store, ConsoleUse::none, "javahome"));
    EXPECT_EQ(vm.version.toString(), "1.4.2");
    const Lines lines = capture.lines();
    // The probe sends its output to tmp/temp0.tmp and reads 1.4.2_05 as 1.4.2, which then passes
    // the minimum 1.4. Only this opening part of the trace is compared.
    const Lines expectedStart = {
        "RUN PROC javahome ... 1.4.0 <= 0.0.0<= 0.0.0",
        "javahome: check version for " + javaw,
        "REDIRECTED TMP TO " + tmp + "temp0.tmp",
        "DATA READ: java version \"1.4.2_05\"",
        "Java Version detected: 1.4.2",
        "RUN PROC... version OK",
        "RUNVM12PROC",
        "Running new proc for " + javaw,
    };
    ASSERT_GE(lines.size(), expectedStart.size());
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + expectedStart.size()), expectedStart);
    const std::vector<VmStart> starts = FakeVm::starts(fixture.path("jdk/bin"));
    ASSERT_EQ(starts.size(), 2u);
    // The probe runs the windowed java tool with -version alone, and the launch follows as a
    // separate start.
    expectStartedWith(starts[0], javaw + " -version");
    expectStartedWith(starts[1], javaw + "  -classpath \"" + sep + "\" Main ");
}

TEST_F(ProcessLaunchTest, JreAnswersWhereJavaIsSilent) {
    if (!FakeVm::windowsTools()) {
        GTEST_SKIP() << "a POSIX VM home has one tool for both roles";
    }
    auto resources = store("mainclassname=Main\n");
    VmCandidate vm = candidate("jre", "");
    const std::string javaw = vm.home + platform::javaWindowedSuffix;
    const std::string jrew = vm.home + platform::jreWindowedSuffix;
    FakeVm::install(javaw);
    FakeVm::install(jrew);
    // Only jrew answers the probe, while javaw prints nothing.
    FakeVm::setSetting(jrew, "version.txt", "java version \"1.4.2\"\n");
    TraceCapture capture;
    EXPECT_TRUE(runAsChild(vm, resources->config, resources->store, ConsoleUse::none, "jrehome"));
    EXPECT_EQ(vm.version.toString(), "1.4.2");
    const Lines lines = capture.lines();
    // The empty read gives 0.0.0 for javaw, so jrew is probed next and its answer is traced as the
    // JRE version. Both probes reuse the same temporary file name.
    const Lines expectedStart = {
        "RUN PROC jrehome ... 0.0.0 <= 0.0.0<= 0.0.0",
        "jrehome: check version for " + javaw,
        "REDIRECTED TMP TO " + tmp + "temp0.tmp",
        "DATA READ: ",
        "Java Version detected: 0.0.0",
        "jrehome: check version for " + jrew,
        "REDIRECTED TMP TO " + tmp + "temp0.tmp",
        "DATA READ: java version \"1.4.2\"",
        "JRE Version detected: 1.4.2",
        "RUN PROC... version OK",
        "RUNVM12PROC",
        "Running new proc for " + javaw,
    };
    ASSERT_GE(lines.size(), expectedStart.size());
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + expectedStart.size()), expectedStart);
    const std::vector<VmStart> starts = FakeVm::starts(fixture.path("jre/bin"));
    // Two probes and one launch; the launch goes back to javaw.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].program, javaw);
    EXPECT_EQ(starts[1].program, jrew);
    // A 1.2-or-later VM starts its java tool first.
    expectStartedWith(starts[2], javaw + "  -classpath \"" + sep + "\" Main ");
}

TEST_F(ProcessLaunchTest, HomeWithoutBinLearnsNothing) {
    auto resources = store("mainclassname=Main\n");
    fixture.makeDirectory("empty");
    VmCandidate vm = candidate("empty", "");
    TraceCapture capture;
    // With no tools in the home both probes find nothing, the version stays invalid and the
    // candidate is refused.
    EXPECT_FALSE(runAsChild(vm, resources->config, resources->store, ConsoleUse::none, "jdkhome"));
    EXPECT_FALSE(vm.version.isValid());
    // No "DATA READ" line appears because neither probe ran a tool, and nothing follows the
    // probes, so no launch was tried.
    EXPECT_EQ(capture.lines(), (Lines{
                                   "RUN PROC jdkhome ... 0.0.0 <= 0.0.0<= 0.0.0",
                                   "jdkhome: check version for " + vm.home + platform::javaWindowedSuffix,
                                   "REDIRECTED TMP TO " + tmp + "temp0.tmp",
                                   "Java Version detected: 0.0.0",
                                   "jdkhome: check version for " + vm.home + platform::jreWindowedSuffix,
                                   "REDIRECTED TMP TO " + tmp + "temp0.tmp",
                                   "JRE Version detected: 0.0.0",
                               }));
    // The temporary file named in the trace is not left behind.
    EXPECT_TRUE(std::filesystem::is_empty(fixture.path("tmp")));
}

TEST_F(ProcessLaunchTest, VersionBoundsAndGenerations) {
    struct Case {
        std::string bounds;
        std::string version;
        bool started;
        std::string way;  // the trace line that picks the way, "" when none
    };
    // The maximum 1.4 admits 1.4.1 but not 1.5.0, and "1.4" meets the minimum 1.4. Versions 1.2
    // and later take RUNVM12PROC and 1.1.x takes RUNVM11PROC. 1.0.2 passes the bounds but starts
    // nothing.
    const Case cases[] = {
        {"minversion=1.4\n", "1.3.1", false, ""},
        {"maxversion=1.4\n", "1.5.0", false, ""},
        {"maxversion=1.4\n", "1.4.1", true, "RUNVM12PROC"},  // every 1.4 update
        {"maxversion=1.4.1\n", "1.4.1", true, "RUNVM12PROC"},
        {"minversion=1.4\n", "1.4", true, "RUNVM12PROC"},
        {"", "1.2.0", true, "RUNVM12PROC"},
        {"", "1.1.8", true, "RUNVM11PROC"},
        {"", "1.0.2", false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bounds + k.version);
        // remove_all clears the previous case's tools and record.
        std::filesystem::remove_all(fixture.path("vm"));
        auto resources = store("mainclassname=Main\n" + k.bounds);
        VmCandidate vm = candidate("vm", k.version);
        // Both tools are installed, so a refusal comes from the version and not from a missing
        // tool.
        FakeVm::install(vm.home + platform::javaWindowedSuffix);
        FakeVm::install(vm.home + platform::jreWindowedSuffix);
        TraceCapture capture;
        EXPECT_EQ(runAsChild(vm, resources->config, resources->store, ConsoleUse::none, "registry").ran(), k.started);
        EXPECT_EQ(FakeVm::starts(fixture.path("vm/bin")).size(), k.started ? 1u : 0u);
        const Lines lines = capture.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind("RUN PROC registry ... ", 0), 0u);
        // In range means started, plus 1.0.2, which passes the bounds without starting.
        const bool inRange = k.started || k.version == "1.0.2";
        EXPECT_EQ(capture.has("RUN PROC... version OK"), inRange);
        // A version outside the bounds stops the trace after its first line.
        if (!inRange) {
            EXPECT_EQ(lines.size(), 1u);
        }
        if (!k.way.empty()) {
            EXPECT_TRUE(capture.has(k.way));
        }
    }
}

TEST_F(ProcessLaunchTest, OldVmTriesItsJreToolFirstWithHomeArchives) {
    fixture.makeFile("vm11/lib/classes.zip");
    auto resources = store("mainclassname=Main\nmaxheap=16777216\n");
    // The version is given, so there is no probe. Only jrew is installed.
    VmCandidate vm = candidate("vm11", "1.1.8");
    const std::string jrew = vm.home + platform::jreWindowedSuffix;
    FakeVm::install(jrew);
    TraceCapture capture;
    EXPECT_TRUE(runAsChild(vm, resources->config, resources->store, ConsoleUse::none, "registry"));
    const std::vector<VmStart> starts = FakeVm::starts(fixture.path("vm11/bin"));
    ASSERT_EQ(starts.size(), 1u);
    const std::string zip = vm.home + ds + "lib" + ds + "classes.zip";
    // With no archive and no configured class path, the class path is the home's classes.zip
    // alone, and 16777216 becomes the 1.1 option -mx16m.
    expectStartedWith(starts[0], jrew + "  -mx16m  -classpath \"" + zip + "\" Main ");
    EXPECT_TRUE(capture.has("RUNVM11PROC"));
}

TEST_F(ProcessLaunchTest, SecondToolWhenTheFirstCannotStart) {
    if (!FakeVm::windowsTools()) {
        GTEST_SKIP() << "a POSIX VM home has one tool for both roles";
    }
    auto resources = store("mainclassname=Main\nembedjar=true\n");
    VmCandidate vm = candidate("vm", "1.4.2");
    const std::string javaw = vm.home + platform::javaWindowedSuffix;
    const std::string jrew = vm.home + platform::jreWindowedSuffix;
    // Only jrew is installed, so the javaw attempt reports "RESULT: 0" and "Can't run" before jrew
    // is tried.
    FakeVm::install(jrew);
    TraceCapture capture;
    EXPECT_TRUE(runAsChild(vm, resources->config, resources->store, ConsoleUse::none, "registry"));
    const std::string first = javaw + "  -classpath \"" + copyOf() + "\" Main ";
    // Both tries use the run's one archive copy.
    const std::string second = jrew + "  -classpath \"" + copyOf() + "\" Main ";
    EXPECT_TRUE(capture.has("COMMAND LINE: " + first));
    EXPECT_TRUE(capture.has("RESULT: 0"));
    EXPECT_TRUE(capture.has("Can't run " + first));
    EXPECT_TRUE(capture.has("COMMAND LINE: " + second));
    const std::vector<VmStart> starts = FakeVm::starts(fixture.path("vm/bin"));
    // The failed attempt never started, so the record holds only the jrew run.
    ASSERT_EQ(starts.size(), 1u);
    expectStartedWith(starts[0], second);
}

TEST_F(ProcessLaunchTest, NoToolAtAllFails) {
    auto resources = store("mainclassname=Main\n");
    // bin exists but is empty. Because the version is given, there is no probe.
    fixture.makeDirectory("vm/bin");
    VmCandidate vm = candidate("vm", "1.4.2");
    TraceCapture capture;
    EXPECT_FALSE(runAsChild(vm, resources->config, resources->store, ConsoleUse::none, "registry"));
    const std::string first = vm.home + platform::javaWindowedSuffix + "  -classpath \"" + sep + "\" Main ";
    const std::string second = vm.home + platform::jreWindowedSuffix + "  -classpath \"" + sep + "\" Main ";
    EXPECT_TRUE(capture.has("Can't run " + first));
    EXPECT_TRUE(capture.has("Can't run " + second));
    // Neither tool started, so the launch never waits.
    EXPECT_FALSE(capture.has("WAIT ENDED"));
}

// A command line is never cut. Windows measures it (Wine would cut it at 32766 characters and start
// the tool without its class path and main class); POSIX refuses it (E2BIG; a 400 KB word). A VM
// before 9 has no argument file: it is not started, the length is traced, the search goes on.
std::string tooLongValue() { return std::string(FakeVm::windowsTools() ? 40 * 1000 : 400 * 1000, 'x'); }

TEST_F(ProcessLaunchTest, ACommandLineOverTheLimitIsNotCutAndAnOldVmNotStarted) {
    // 1.6.0 is before 9, so this VM has no argument file to fall back on.
    VmCandidate vm = candidate("vm", "1.6.0");
    const std::string tool = vm.home + platform::javaWindowedSuffix;
    FakeVm::install(tool);
    // On Windows the second tool exists too, and it is not started either.
    if (FakeVm::windowsTools()) {
        FakeVm::install(vm.home + platform::jreWindowedSuffix);
    }
    auto resources = store("mainclassname=Main\nclasspath=app.jar\njavapropertiescount=1\njavaproperty_name_0=big\n"
                           "javaproperty_value_0=" + tooLongValue() + "\n");
    TraceCapture capture;
    EXPECT_FALSE(runAsChild(vm, resources->config, resources->store, ConsoleUse::none, "registry"));
    EXPECT_TRUE(FakeVm::starts(fixture.path("vm/bin")).empty());
    const std::string commandLine = tool + "  \"-Dbig=" + tooLongValue() + "\" -classpath \"" + exeDir + "app.jar\" Main ";
    // Windows counts the UTF-16 units with the terminating null; POSIX the bytes of the words with theirs.
    const std::size_t length = FakeVm::windowsTools()
                                   ? commandLine.size() + 1
                                   : tool.size() + 1 + 6 + tooLongValue().size() + 1 + 11 + exeDir.size() + 8 + 5;
    // On POSIX each word counts with its terminating null: the tool plus 1, then 6 for "-Dbig="
    // plus the value plus 1, 11 for "-classpath", exeDir plus 8 for "app.jar", and 5 for "Main".
    // On Windows the line plus its null, at over 40000 characters, exceeds 32767.
    const std::string limit = FakeVm::windowsTools() ? "32767" : "the system";
    EXPECT_TRUE(capture.has("Can't run " + commandLine));
    EXPECT_TRUE(capture.has("The command line of " + tool + " has " + std::to_string(length) +
                            " characters, over the limit of " + limit));
    // Nothing started, so the launch never waited.
    EXPECT_FALSE(capture.has("WAIT ENDED"));
}

// `text` with each backslash written twice, as the java tool's argument files escape it.
std::string doubledBackslashes(const std::string& text) {
    // Every backslash is written twice and every other character is copied, so C:\x becomes C:\\x.
    // This matters for exeDir, which holds backslashes on Windows.
    std::string doubled;
    for (const char c : text) {
        doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return doubled;
}

// A VM of 9 or later gets its options through an argument file instead, written by the java tool's
// rules and removed when the launch is over.
TEST_F(ProcessLaunchTest, AVmOf9OrLaterGetsItsOptionsThroughAnArgumentFile) {
    if (!FakeVm::windowsTools()) {
        GTEST_SKIP() << "natively the real VM reads the argument file (RealJdkReadsTheArgumentFile)";
    }
    // 11.0.2 is 9 or later.
    VmCandidate vm = candidate("vm", "11.0.2");
    const std::string tool = vm.home + platform::javaWindowedSuffix;
    FakeVm::install(tool);
    // tooLongValue pushes the line over the limit. The second value carries quotes, an apostrophe
    // and a trailing backslash to exercise the file's escaping.
    auto resources = store("mainclassname=Main\narguments=a \"b c\"\nclasspath=app.jar\nmaxheap=16777216\n"
                           "jvmoptions=--enable-preview\njavapropertiescount=2\njavaproperty_name_0=big\n"
                           "javaproperty_value_0=" + tooLongValue() + "\njavaproperty_name_1=q\n"
                           "javaproperty_value_1=say \"hi\" it's C:\\\\x\\\\\n");
    TraceCapture capture;
    EXPECT_TRUE(runAsChild(vm, resources->config, resources->store, ConsoleUse::none, "registry"));
    const std::vector<VmStart> starts = FakeVm::starts(fixture.path("vm/bin"));
    ASSERT_EQ(starts.size(), 1u);
    // Only the tool, the @file, the main class and the two arguments stay on the command line,
    // with "b c" kept as one argument.
    ASSERT_EQ(starts[0].arguments.size(), 5u);
    // The file's path is the second argument without its leading "@".
    const std::string file = starts[0].arguments[1].substr(1);
    EXPECT_THAT(starts[0].arguments, ElementsAre(tool, "@" + file, "Main", "a", "b c"));
    // The file lies directly under tmp, with a name starting "karvelo-".
    EXPECT_EQ(file.rfind(tmp + "karvelo-", 0), 0u) << file;
    // Each option is wrapped in double quotes, embedded " and ' are escaped with a backslash, and
    // every backslash is doubled. The order is properties, heap, JVM options, then -classpath and
    // its path.
    EXPECT_THAT(starts[0].argumentFileLines,
                ElementsAre("\"-Dbig=" + tooLongValue() + "\"", "\"-Dq=say \\\"hi\\\" it\\'s C:\\\\x\\\\\"", "\"-Xmx16m\"",
                            "\"--enable-preview\"", "\"-classpath\"", "\"" + doubledBackslashes(exeDir) + "app.jar\""));
    EXPECT_TRUE(capture.has("Argument file for " + tool + ": " + file));
    // The traced line shows the file in place of the options, followed by the main class and the
    // arguments quoted as configured.
    EXPECT_TRUE(capture.has("COMMAND LINE: " + tool + "  @" + file + " Main a \"b c\""));
    // Gone with its directory once the VM has ended.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::is_empty(fixture.path("tmp")));
}

// The driver's hook: called once the child exists, before the launch waits for its end; a tool that
// cannot start, and the version probe's child, never call it.
TEST_F(ProcessLaunchTest, TheStartedHookComesOnceBetweenTheChildsStartAndItsEnd) {
    auto resources = store("mainclassname=Main\n");
    VmCandidate vm = candidate("vm", "");
    vm.origin = "registry";
    const std::string javaw = vm.home + platform::javaWindowedSuffix;
    FakeVm::install(javaw);
    FakeVm::setSetting(javaw, "version.txt", "java version \"1.6.0\"\n");
    // The 300 ms delay keeps the child running while the hook is called, and exit code 7 is
    // checked as the outcome's.
    FakeVm::setSetting(javaw, "delay-ms.txt", "300");
    FakeVm::setSetting(javaw, "exit-code.txt", "7");
    TraceCapture capture;
    int calls = 0;
    std::vector<VmStart> endedAtStart;
    LaunchSettings settings;
    // The hook counts its calls, marks its place in the trace and collects any launch start
    // already ended. The probe's start ends in "-version" and is left out.
    settings.onStarted = [&](std::uint32_t) {
        ++calls;
        trace("(started)");
        for (const VmStart& start : FakeVm::starts(fixture.path("vm/bin"))) {
            if (start.ended && start.arguments.back() != "-version") {
                endedAtStart.push_back(start);
            }
        }
    };
    // The settings go straight to ProcessLaunch::runAsChild so that the hook is passed along.
    const LaunchOutcome outcome = ProcessLaunch::runAsChild(vm, resources->config, resources->store, settings);
    EXPECT_TRUE(outcome.ran());
    EXPECT_EQ(outcome.exitCode(), 7);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(endedAtStart.empty());
    const Lines lines = capture.lines();
    const auto at = std::find(lines.begin(), lines.end(), "(started)");
    ASSERT_NE(at, lines.end());
    // Both neighbours must exist before they are read.
    ASSERT_TRUE(at != lines.begin() && at + 1 != lines.end());
    // The hook sits exactly between "WAITING: 1" and "WAIT ENDED".
    EXPECT_EQ(*(at - 1), "WAITING: 1");
    EXPECT_EQ(*(at + 1), "WAIT ENDED");

    // Nothing started, nothing said.
    calls = 0;
    // The version is given, so there is no probe. The home has no tools, so nothing starts and the
    // hook is never called.
    VmCandidate missing = candidate("missing", "1.6.0");
    missing.origin = "registry";
    EXPECT_FALSE(ProcessLaunch::runAsChild(missing, resources->config, resources->store, settings).ran());
    EXPECT_EQ(calls, 0);
}

TEST_F(ProcessLaunchTest, ConsoleToolsShareTheLauncherHandles) {
    auto resources = store("mainclassname=Main\n");
    VmCandidate vm = candidate("vm", "");
    const std::string java = vm.home + platform::javaConsoleSuffix;
    FakeVm::install(java);
    FakeVm::setSetting(java, "version.txt", "java version \"1.6.0\"\n");
    FakeVm::setSetting(java, "exit-code.txt", "3");
    // A VM that ends with an error still counts as started; its exit code is the outcome's.
    const LaunchOutcome outcome =
        runAsChild(vm, resources->config, resources->store, ConsoleUse::launcherConsole, "path");
    EXPECT_TRUE(outcome.ran());
    EXPECT_EQ(outcome.exitCode(), 3);
    const std::vector<VmStart> starts = FakeVm::starts(fixture.path("vm/bin"));
    // The first start is the probe and the second is the launch.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].program, java);
    EXPECT_EQ(starts[1].exitCode, "3");
    // On Windows the child's output is not "none". On POSIX it shares the launcher's session and
    // its output is not /dev/null.
    if (FakeVm::windowsTools()) {
        EXPECT_NE(starts[1].standardOutput, "none");
    } else {
        EXPECT_FALSE(starts[1].sessionLeader);
        EXPECT_NE(starts[1].standardOutput, "/dev/null");
    }
}

// The real VM of the machine runs the sample application as a detached child.
TEST_F(ProcessLaunchTest, RealJdkRunsTheSampleApplication) {
    // The JDK home is looked up before the Windows skip.
    const std::string home = buildJdkHome();
    if (FakeVm::windowsTools()) {
        GTEST_SKIP() << "needs the build's JDK in a native build";
    }
    ASSERT_TRUE(std::filesystem::exists(home + "/bin/java")) << home;
    // A non-empty KARVELO_SAMPLE_JAR names the jar; otherwise the sample beside the executable is
    // used.
    std::string jar = platform::getEnvironmentVariable("KARVELO_SAMPLE_JAR").value_or("");
    if (jar.empty()) {
        jar = exeDir + "sample/sample.jar";
    }
    ASSERT_TRUE(std::filesystem::exists(jar)) << jar;
    // The archive is the jar's own bytes, so copyOf must be given the same bytes to find its copy.
    auto resources = store(
        "mainclassname=sample.SampleApp\narguments=a2b \"two words\"\nembedjar=true\n"
        "classpath=lib/missing.jar\nmaxheap=67108864\njavapropertiescount=3\n"
        "javaproperty_name_0=sample.origin\njavaproperty_value_0=${VMSELECTION}/${VMSPAWNTYPE}\n"
        "javaproperty_name_1=sample.dir\njavaproperty_value_1=C:\\\\dir\\\\\n"
        "javaproperty_name_2=sample.blank\njavaproperty_value_2=a b\n",
        FixtureDirectory::read(jar));
    const std::string output = fixture.path("sample-output.txt");
    VmCandidate vm;
    vm.home = home;
    TraceCapture capture;
    // SAMPLE_OUTPUT is overridden only inside the lambda, so the override is gone before the
    // checks below.
    const bool started = [&] {
        VariableOverride sampleOutput("SAMPLE_OUTPUT", output);
        return runAsChild(vm, resources->config, resources->store, ConsoleUse::none, "registry").ran();
    }();
    EXPECT_TRUE(started);
    // The probed major version matches the JDK's release.
    EXPECT_EQ(vm.version.getMajor(), VersionNumber(jdkReleaseVersion(home)).getMajor());
    EXPECT_TRUE(capture.has("RUNVM12PROC"));
    // The POSIX separator is ":", and the missing lib/missing.jar is still listed. The trailing
    // backslash of sample.dir survives, the variables read registry/PROC, and "two words" arrives
    // as one argument.
    EXPECT_EQ(FixtureDirectory::read(output),
              "SAMPLE STARTED\n"
              "class path: " +
                  copyOf(FixtureDirectory::read(jar)) + ":" + exeDir +
                  "lib/missing.jar\n"
                  "property sample.blank=a b\n"
                  "property sample.dir=C:\\dir\\\n"
                  "property sample.origin=registry/PROC\n"
                  "argument 0: <a2b>\n"
                  "argument 1: <two words>\n");
}

// The real VM of the machine reads the options from the argument file that a command line over the
// system's limit makes, by the java tool's own rules.
TEST_F(ProcessLaunchTest, RealJdkReadsTheArgumentFile) {
    const std::string home = buildJdkHome();
    if (FakeVm::windowsTools()) {
        GTEST_SKIP() << "needs the build's JDK in a native build";
    }
    std::string jar = platform::getEnvironmentVariable("KARVELO_SAMPLE_JAR").value_or("");
    if (jar.empty()) {
        jar = exeDir + "sample/sample.jar";
    }
    // A 400000-character value pushes the line over the system's limit, so the options go through
    // an argument file.
    const std::string big = tooLongValue();
    auto resources = store("mainclassname=sample.SampleApp\narguments=a2b \"two words\"\nembedjar=true\n"
                           "javapropertiescount=2\njavaproperty_name_0=sample.big\njavaproperty_value_0=" + big +
                               "\njavaproperty_name_1=sample.quoted\njavaproperty_value_1=say \"hi\" it's #C:\\\\x\\\\\n",
                           FixtureDirectory::read(jar));
    const std::string output = fixture.path("sample-output.txt");
    VmCandidate vm;
    vm.home = home;
    TraceCapture capture;
    const bool started = [&] {
        VariableOverride sampleOutput("SAMPLE_OUTPUT", output);
        return runAsChild(vm, resources->config, resources->store, ConsoleUse::none, "registry").ran();
    }();
    EXPECT_TRUE(started);
    // The values arrive unchanged through the file, including "#", the quotes, the apostrophe and
    // the trailing backslash.
    EXPECT_EQ(FixtureDirectory::read(output), "SAMPLE STARTED\nclass path: " + copyOf(FixtureDirectory::read(jar)) +
                                                  "\nproperty sample.big=" + big +
                                                  "\nproperty sample.quoted=say \"hi\" it's #C:\\x\\\n"
                                                  "argument 0: <a2b>\nargument 1: <two words>\n");
    // The expected length adds one terminating null to each word of the argument vector the VM
    // would have received.
    std::size_t length = 0;
    for (const std::string& word : {home + "/bin/java", "-Dsample.big=" + big,
                                    std::string("-Dsample.quoted=say \"hi\" it's #C:\\x\\"), std::string("-classpath"),
                                    copyOf(FixtureDirectory::read(jar)), std::string("sample.SampleApp"),
                                    std::string("a2b"), std::string("two words")}) {
        length += word.size() + 1;
    }
    EXPECT_TRUE(capture.has("The command line of " + home + "/bin/java has " + std::to_string(length) +
                            " characters, over the limit of the system"));
    // The argument file went with its directory.
    EXPECT_TRUE(std::filesystem::is_empty(fixture.path("tmp")));
}

}  // namespace
