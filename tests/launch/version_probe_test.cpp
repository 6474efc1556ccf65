// The version probe: a VM tool run with -version, its answer read from a temporary file and parsed;
// and the configured bounds the version is held against.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "helpers/build_jdk.h"
#include "helpers/chosen_resources.h"
#include "helpers/fake_vm.h"
#include "helpers/fixture_directory.h"
#include "helpers/trace_capture.h"
#include "helpers/variable_override.h"
#include "launch/vm_version.h"
#include "platform/conventions.h"

using testing::ElementsAre;

namespace {

// Gives each test a fresh fixture directory whose "tmp" subdirectory is set as the temporary
// directory, so the probe's files there can be listed afterwards.
class VersionProbeTest : public testing::Test {
protected:
    VersionProbeTest() { fixture.makeDirectory("tmp"); }

    // The names left in the temporary directory.
    std::vector<std::string> temporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(fixture.path("tmp"))) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Declared first because members are initialised in declaration order, and every later member
    // calls fixture.path.
    FixtureDirectory fixture;
    // For the fixture's life the probe writes its answer file into tmp, so traces read "REDIRECTED
    // TMP TO " + tmp + "tempN.tmp".
    TemporaryDirectoryOverride temporaryDirectory{fixture.path("tmp")};
    // Ends in the separator, so appending "temp0.tmp" gives the full path the traces name.
    std::string tmp = fixture.path("tmp") + platform::directorySeparator;
    // The tests install the fake VM here and read its recorded starts under bin with
    // FakeVm::starts(bin).
    std::string tool = fixture.path("vm") + platform::javaWindowedSuffix;
    std::string bin = fixture.path("vm/bin");
};

// name goes to SCOPED_TRACE; output is the text the fake VM answers with; version is the expected
// VmVersion::probeVersion(...).toString().
struct ProbeCase {
    const char* name;
    std::string output;
    std::string version;
};

TEST_F(VersionProbeTest, AnswersOfVms) {
    // A 197-byte notice, longer than the 127-byte window, with 3.2.1 near its end. The expected
    // 1.6.0 shows the notice is passed over and its number never taken.
    const std::string notice200 = "Picked up JAVA_TOOL_OPTIONS: -Dlong=" + std::string(150, 'x') + " -Dv=3.2.1\n";
    // A line holding the word "version" within the first 64 KiB wins, and the first number after
    // that word is read: "2 version" skips the 2. Missing parts become zero ("21" gives 21.0.0)
    // and "_05" is dropped. Without such a line, the first 127 bytes after leading "Picked up"
    // notices are read: 125 x's and a blank leave only "1" (1.0.0), and one more x leaves nothing
    // (0.0.0).
    const ProbeCase cases[] = {
        {"quoted, with suffix", "java version \"1.4.2_05\"\nJava(TM) 2 Runtime Environment, Standard Edition\n",
         "1.4.2"},
        {"unquoted", "java version 1.3.1\n", "1.3.1"},
        {"modern", "openjdk version \"17.0.15\" 2025-04-15\nOpenJDK Runtime Environment (build 17.0.15+6)\n",
         "17.0.15"},
        {"modern without minor", "openjdk version \"21\" 2023-09-19 LTS\n", "21.0.0"},
        {"error text", "Error: could not find java.dll\nError: Could not find Java SE Runtime Environment.\n", "0.0.0"},
        {"nothing", "", "0.0.0"},
        // Only the first 127 bytes count: the version's first digit is byte 126, its rest is cut off.
        {"cut inside the version", std::string(125, 'x') + " 1.4.2\n", "1.0.0"},
        {"version beyond the cut", std::string(126, 'x') + " 1.4.2\n", "0.0.0"},
        {"notices before the version",
         "Picked up JAVA_TOOL_OPTIONS: -Dfoo=1.2\nPicked up _JAVA_OPTIONS: -Xmx512m\n"
         "Picked up JDK_JAVA_OPTIONS: -Dbar=9\nopenjdk version \"17.0.15\" 2025-04-15\n",
         "17.0.15"},
        {"long notice, CR LF", notice200 + "java version \"1.6.0_45\"\r\n", "1.6.0"},
        {"notice only", "Picked up JAVA_TOOL_OPTIONS: -Dfoo=1.2", "0.0.0"},
        {"a notice later is an ordinary line", "java version x\nPicked up _JAVA_OPTIONS: -Dfoo=1.2\n", "0.2.0"},
        // The version line is found whatever comes before it, within the first 64 KiB.
        {"JDK_JAVA_OPTIONS note",
         "NOTE: Picked up JDK_JAVA_OPTIONS: -Dfoo=1.2\nopenjdk version \"21.0.1\" 2023-10-17\n", "21.0.1"},
        {"JDK_JAVA_OPTIONS note alone", "NOTE: Picked up JDK_JAVA_OPTIONS: -Dfoo=1.2\n", "0.0.0"},
        {"VM warning first",
         "Picked up JAVA_TOOL_OPTIONS: -Xverify:none\nOpenJDK 64-Bit Server VM warning: Options -Xverify:none and "
         "-noverify were deprecated in JDK 13 and will likely be removed in a future release.\r\n"
         "openjdk version \"17.0.15\" 2025-04-15\r\n",
         "17.0.15"},
        {"first line over 127 bytes", std::string(300, 'w') + " 64.0\njava version \"1.8.0_392\"\n", "1.8.0"},
        {"version line after 60 KiB", std::string(60000, 'w') + "\njava version \"11.0.2\"\n", "11.0.2"},
        {"version line beyond 64 KiB", std::string(70000, 'w') + "\njava version \"11.0.2\"\n", "0.0.0"},
        {"the first version line counts", "java version \"1.6.0\"\njava version \"1.7.0\"\n", "1.6.0"},
        {"a word that is a number is not taken", "2 version \"1.5.0_22\"\n", "1.5.0"},
        {"quoted text that is no number", "java version \"x\" 3\n", "3.0.0"},
    };
    // Installed once; each case only rewrites the answer the fake gives.
    FakeVm::install(tool);
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVm::setSetting(tool, "version.txt", c.output);
        EXPECT_EQ(VmVersion::probeVersion(tool).toString(), c.version);
        // Whatever the outcome, each probe removes its temporary file before returning.
        EXPECT_TRUE(temporaryFiles().empty());
    }
}

TEST_F(VersionProbeTest, TracesAndCommandLine) {
    FakeVm::install(tool);
    // A notice, the version line, then 200 bytes with no line end, so the trace must show just the
    // version line and not the rest.
    FakeVm::setSetting(tool, "version.txt",
                       "Picked up JAVA_TOOL_OPTIONS: -Dfoo=1.2\njava version \"1.4.2_05\"\n" + std::string(200, 'y'));
    TraceCapture capture;
    EXPECT_EQ(VmVersion::probeVersion(tool).toString(), "1.4.2");
    // The text the version was taken from: its line.
    EXPECT_THAT(capture.lines(),
                ElementsAre("REDIRECTED TMP TO " + tmp + "temp0.tmp", "DATA READ: java version \"1.4.2_05\""));
    // Without a version line, the output's start after the notices.
    FakeVm::setSetting(tool, "version.txt",
                       "NOTE: Picked up JDK_JAVA_OPTIONS: -Dfoo=1.2\njava 1.5.0 " + std::string(200, 'y'));
    // Clears the first probe's lines so the next check sees only the second probe.
    capture.clear();
    EXPECT_EQ(VmVersion::probeVersion(tool).toString(), "1.5.0");
    // "java 1.5.0 " is 11 bytes, so the 127-byte window after the NOTE line holds it plus 116 y's.
    EXPECT_TRUE(capture.has("DATA READ: java 1.5.0 " + std::string(127 - 11, 'y')));
    const std::vector<VmStart> starts = FakeVm::starts(bin);
    // One start for each of the two probes, both recorded under bin.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_THAT(starts[0].arguments, ElementsAre(tool, "-version"));
    // Only Windows tools record a joined command line and stream targets; there both streams go to
    // the answer file.
    if (FakeVm::windowsTools()) {
        EXPECT_EQ(starts[0].commandLine, tool + " -version");
        EXPECT_EQ(starts[0].standardOutput, "file");
        EXPECT_EQ(starts[0].standardError, "file");
    }
}

TEST_F(VersionProbeTest, AnswerOnStandardOutput) {
    FakeVm::install(tool);
    // version-stdout.txt makes the fake answer on standard output; the probe reads that too.
    FakeVm::setSetting(tool, "version-stdout.txt", "java version \"1.3.1_20\"\n");
    EXPECT_EQ(VmVersion::probeVersion(tool).toString(), "1.3.1");
}

TEST_F(VersionProbeTest, PathWithBlanksIsQuoted) {
    const std::string spaced = fixture.path("my vm") + platform::javaWindowedSuffix;
    FakeVm::install(spaced);
    FakeVm::setSetting(spaced, "version.txt", "java version \"1.5.0\"\n");
    // What an unquoted command line would start instead.
    const std::string planted = fixture.path(FakeVm::windowsTools() ? "my.exe" : "my");
    FakeVm::install(planted);
    FakeVm::setSetting(planted, "version.txt", "java version \"9.9.9\"\n");
    EXPECT_EQ(VmVersion::probeVersion(spaced).toString(), "1.5.0");
    // Nothing was started from the fixture root, so the planted program never ran.
    EXPECT_TRUE(FakeVm::starts(fixture.path("")).empty());
    const std::vector<VmStart> starts = FakeVm::starts(fixture.path("my vm/bin"));
    ASSERT_EQ(starts.size(), 1u);
    if (FakeVm::windowsTools()) {
        // The blank-holding path is wrapped in double quotes ahead of -version.
        EXPECT_EQ(starts[0].commandLine, "\"" + spaced + "\" -version");
    }
}

TEST_F(VersionProbeTest, TakenNameIsPassedOverAndLeftAlone) {
    FakeVm::install(tool);
    FakeVm::setSetting(tool, "version.txt", "java version \"1.4.2\"\n");
    // temp0.tmp is taken by a file and temp1.tmp by a directory, so the probe must go on to
    // temp2.tmp.
    fixture.makeFile("tmp/temp0.tmp", "java version \"9.9.9\"\n");
    fixture.makeDirectory("tmp/temp1.tmp");
    TraceCapture capture;
    EXPECT_EQ(VmVersion::probeVersion(tool).toString(), "1.4.2");
    EXPECT_TRUE(capture.has("REDIRECTED TMP TO " + tmp + "temp2.tmp"));
    // The existing file is neither read (the answer is 1.4.2, not 9.9.9) nor overwritten.
    EXPECT_EQ(FixtureDirectory::read(fixture.path("tmp/temp0.tmp")), "java version \"9.9.9\"\n");
    std::vector<std::string> left = temporaryFiles();
    std::sort(left.begin(), left.end());
    // Only the two pre-existing names remain, so the probe removed its own temp2.tmp but not them.
    EXPECT_THAT(left, ElementsAre("temp0.tmp", "temp1.tmp"));
}

TEST_F(VersionProbeTest, MissingToolOrUnwritableTemporaryDirectory) {
    TraceCapture capture;
    EXPECT_FALSE(VmVersion::probeVersion(tool).isValid());
    EXPECT_THAT(capture.lines(), ElementsAre("REDIRECTED TMP TO " + tmp + "temp0.tmp"));
    EXPECT_TRUE(temporaryFiles().empty());

    // A temporary directory that does not exist takes no file: the VM still runs, but nothing is read.
    FakeVm::install(tool);
    FakeVm::setSetting(tool, "version.txt", "java version \"1.4.2\"\n");
    const std::string missing = fixture.path("no-such-dir");
    // Overrides the fixture's override for the rest of this test.
    TemporaryDirectoryOverride nowhere(missing);
    capture.clear();
    EXPECT_FALSE(VmVersion::probeVersion(tool).isValid());
    const std::string missingTmp = missing + platform::directorySeparator;
    // The failure to open the file is traced before the redirect line is.
    EXPECT_THAT(capture.lines(), ElementsAre("TEMPH == NULL", "REDIRECTED TMP TO " + missingTmp + "temp0.tmp"));
    // The fake VM still started once, even though its answer had nowhere to go.
    EXPECT_EQ(FakeVm::starts(bin).size(), 1u);
}

// A tool that does not end is given its time and no more: it is ended, its output removed, and the
// version stays unset even though it printed one before it hung.
TEST_F(VersionProbeTest, ToolThatDoesNotEndIsEndedAndSkipped) {
    FakeVm::install(tool);
    FakeVm::setSetting(tool, "version.txt", "java version \"1.8.0\"\n");
    // Makes the fake wait 60000 ms after answering, far beyond the 1 s limit used below.
    FakeVm::setSetting(tool, "delay-ms.txt", "60000");
    TraceCapture capture;
    const auto start = std::chrono::steady_clock::now();
    // The second argument is the time limit in seconds.
    EXPECT_FALSE(VmVersion::probeVersion(tool, 1).isValid());
    // Loose enough for a slow machine, yet far below the fake's 60 s, so it shows the tool was not
    // waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_THAT(capture.lines(), ElementsAre("REDIRECTED TMP TO " + tmp + "temp0.tmp",
                                             "The version probe of " + tool + " did not end in 1 s"));
    EXPECT_TRUE(temporaryFiles().empty());
    // Pins the constant's value.
    EXPECT_EQ(VmVersion::probeTimeLimitSeconds, 15u);
}

// A release file that is no regular file is not read (a FIFO or a device could keep the read
// waiting or going): the home states no version, and the trace names the file.
TEST_F(VersionProbeTest, ReleaseFileThatIsNoRegularFileIsSkipped) {
    const std::string home = fixture.path("vm");
    // A directory named release: the path exists but is no regular file.
    fixture.makeDirectory("vm/release");
    TraceCapture capture;
    EXPECT_EQ(VmVersion::releaseFileVersion(home), std::nullopt);
    EXPECT_THAT(capture.lines(), ElementsAre("Not a readable regular file, skipped: " + VmVersion::releaseFile(home)));
    capture.clear();
    // A home with no release file gives nullopt and, unlike the directory case, traces nothing.
    EXPECT_EQ(VmVersion::releaseFileVersion(fixture.path("no-vm")), std::nullopt);
    EXPECT_TRUE(capture.lines().empty());
}

TEST(VersionProbeRealJdk, TheBuildsJdk) {
    // Windows tools are skipped because this test needs the build's JDK in a native build.
    if (FakeVm::windowsTools()) {
        GTEST_SKIP() << "needs the build's JDK in a native build";
    }
    const std::filesystem::path home = buildJdkHome();
    // The expected version is the JDK's own word: JAVA_VERSION="17.0.15" in its release file.
    const std::string expected = jdkReleaseVersion(home.string());
    ASSERT_FALSE(expected.empty()) << home;
    FixtureDirectory fixture;
    TemporaryDirectoryOverride temporaryDirectory(fixture.path());
    EXPECT_EQ(VmVersion::probeVersion((home / "bin/java").string()).toString(), VersionNumber(expected).toString());
    EXPECT_TRUE(std::filesystem::is_empty(fixture.path()));

    // Options from the environment make the VM print a notice, or a warning, before its version.
    const struct {
        const char* variable;
        const char* value;
    } settings[] = {{"JDK_JAVA_OPTIONS", "-Dfoo=1.2"}, {"JAVA_TOOL_OPTIONS", "-Xverify:none"}};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.variable);
        // Sets the variable only for this loop pass; the probed VM inherits it.
        VariableOverride options(setting.variable, std::string(setting.value));
        EXPECT_EQ(VmVersion::probeVersion((home / "bin/java").string()).toString(), VersionNumber(expected).toString());
    }
}

}  // namespace

namespace {

// The release file's JAVA_VERSION, as the search and the listing of the standard VM directories read it.
TEST(ReleaseFile, TheJavaVersionLine) {
    // Quotes around the value are removed and a trailing blank is dropped ("21 " gives "21"). An
    // empty value gives "" rather than nullopt. A leading blank and JAVA_VERSION_DATE do not
    // match, and the first of two lines wins.
    const struct {
        const char* text;
        std::optional<std::string> version;
    } cases[] = {
        {"IMPLEMENTOR=\"Eclipse Adoptium\"\nJAVA_VERSION=\"17.0.15\"\n", "17.0.15"},
        {"JAVA_VERSION=\"17.0.15\"\r\nOS_NAME=\"Windows\"\r\n", "17.0.15"},
        {"JAVA_VERSION=21 \n", "21"},
        {"JAVA_VERSION=\"abc\"", "abc"},
        {"JAVA_VERSION=\n", ""},
        {"IMPLEMENTOR=\"nobody\"\n", std::nullopt},
        {" JAVA_VERSION=\"11\"\nJAVA_VERSION_DATE=\"2023\"\n", std::nullopt},
        {"JAVA_VERSION=\"1.8.0_392\"\nJAVA_VERSION=\"9\"\n", "1.8.0_392"},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VmVersion::releaseText(c.text), c.version);
    }
}

// An empty min or max sets no bound; an empty version is never admitted.
struct BoundsCase {
    std::string min;
    std::string max;
    std::string version;
    bool admitted;
};

TEST(VersionBounds, ReadFromTheConfigurationAndApplied) {
    // A minimum compares whole numbers: "1.4" admits 1.4.0 and rejects 1.3.1. A maximum also
    // admits anything sharing its written parts: "17" admits 17.0.15 and 11.0.2, but not 18.0.1.
    // "17.0.5" rejects 17.0.15. Unreadable bounds such as "java" and "none" admit 1.1.8.
    const BoundsCase cases[] = {
        {"", "", "1.0.2", true},         {"", "", "", false},
        {"1.4", "", "1.4.0", true},      {"1.4", "", "1.4.2", true},
        {"1.4", "", "1.3.1", false},     {"1.4", "", "", false},
        {"", "1.4", "1.4.0", true},      {"", "1.4", "1.4.1", true},
        {"", "1.4.1", "1.4.1", true},    {"1.4", "1.5", "1.5.0", true},
        {"1.4", "1.5", "1.6.0", false},  {"java", "none", "1.1.8", true},
        {"1.1", "", "1.1.99", true},     {"1.2", "", "1.1.99", false},
        {"", "1.1", "1.1.99", true},     {"", "1.1.99", "1.1.99", true},
        {"", "1.1.98", "1.1.99", false},
        // A maximum admits every version that begins with its parts, as people write it.
        {"", "17", "17.0.15", true},     {"", "17", "18.0.1", false},
        {"", "17", "25.0.1", false},     {"", "17", "11.0.2", true},
        {"", "1.4", "1.4.2", true},      {"", "1.4", "1.5.0", false},
        {"", "1.8", "1.8.0_392", true},  {"", "17.0", "17.0.15", true},
        {"", "17.0", "17.1.0", false},   {"", "17.0.5", "17.0.15", false},
        {"", "17.0.5", "17.0.5", true},  {"17", "17", "17.0.15", true},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE("min '" + c.min + "' max '" + c.max + "' version '" + c.version + "'");
        // Serves the configuration with the minversion and maxversion keys, and an empty archive.
        ChosenResources resources("minversion=" + c.min + "\nmaxversion=" + c.max + "\n", "");
        ChosenStore store;
        const VmVersion::Bounds bounds = VmVersion::Bounds::read(readConfiguration(store));
        EXPECT_EQ(bounds.admits(VersionNumber(c.version)), c.admitted);
    }
}

}  // namespace
