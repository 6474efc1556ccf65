// Tests of the configuration value: every key read once from the store, with its rules and variables.
#include "config/configuration.h"

#include <gtest/gtest.h>

#include "helpers/chosen_resources.h"
#include "helpers/trace_capture.h"
#include "helpers/variable_override.h"
#include "platform/conventions.h"
#include "support/file_tools.h"

namespace {

// The separator as a configuration text writes it: a backslash is doubled there.
std::string escapedSeparator() { return platform::directorySeparator == '\\' ? "\\\\" : "/"; }

Configuration configurationOf(const std::string& text, std::optional<std::string> archive = "PK") {
    ChosenResources resources(text, std::move(archive));
    ChosenStore store;
    return readConfiguration(store);
}

// With empty text every key is unset, so each field takes its fallback; the base directory still
// resolves to the executable's directory, not to an empty string.
TEST(ConfigurationTest, UnsetKeysGiveTheDefaults) {
    const Configuration c = configurationOf("");
    EXPECT_EQ(c.mainClass, "");
    EXPECT_EQ(c.arguments, "");
    EXPECT_TRUE(c.classPath.empty());
    EXPECT_FALSE(c.embedsArchive);
    EXPECT_EQ(c.currentDirectory, "");
    EXPECT_EQ(c.baseDirectory, FileTools::getExecutableDirectory());
    EXPECT_EQ(c.bundledVm, "");
    EXPECT_EQ(c.searchOrder, "");
    EXPECT_FALSE(c.minVersion.isValid());
    EXPECT_FALSE(c.maxVersion.isValid());
    EXPECT_FALSE(c.maxHeap);
    EXPECT_FALSE(c.initialHeap);
    EXPECT_TRUE(c.vmOptions.empty());
    EXPECT_TRUE(c.javaProperties.empty());
    EXPECT_FALSE(c.debug);
    EXPECT_FALSE(c.singleProcess);
    EXPECT_FALSE(c.console);
    EXPECT_FALSE(c.passesExitCode);
    EXPECT_EQ(c.message, "");
    EXPECT_EQ(c.url, "");
}

// Values are stored verbatim: the quotes inside arguments survive, and the semicolon in jvmsearch
// is not split here.
TEST(ConfigurationTest, TextKeysAreTakenAsWritten) {
    const Configuration c = configurationOf(
        "mainclassname=app.Main\narguments=\"a b\" c\nbundledvm=jre\njvmsearch=registry;exepath\n"
        "skel_Message=No Java?\nskel_URL=http://example.test\ncurrentdir=app\n");
    EXPECT_EQ(c.mainClass, "app.Main");
    EXPECT_EQ(c.arguments, "\"a b\" c");
    EXPECT_EQ(c.bundledVm, "jre");
    EXPECT_EQ(c.searchOrder, "registry;exepath");
    EXPECT_EQ(c.message, "No Java?");
    EXPECT_EQ(c.url, "http://example.test");
    EXPECT_EQ(c.currentDirectory, "app");
}

// A relative class path entry is below the executable's directory and currentdir; an absolute one
// (on Windows also a drive, drive-relative, UNC or rooted one) names its file wherever the executable is.
TEST(ConfigurationTest, AbsoluteClassPathEntriesAreKeptAsWritten) {
    // Decides which table applies; only the directory separator tells the platforms apart.
    const bool windows = platform::directorySeparator == '\\';
    // currentdir=app in every case, so a relative entry lands below base, e.g. lib/foo.jar gives
    // the executable's directory + app/lib/foo.jar.
    const std::string base = FileTools::getExecutableDirectory() + "app" + platform::directorySeparatorText;
    // As the configuration text writes the entry (a backslash doubled), and the entry read.
    std::vector<std::pair<std::string, std::string>> table;
    // The left column is C++ source for configuration text, so each backslash is written four
    // times there; the text holds C:\\libs\\foo.jar, which reads back as C:\libs\foo.jar.
    if (windows) {
        table = {{"C:\\\\libs\\\\foo.jar", "C:\\libs\\foo.jar"},
                 {"c:/libs/foo.jar", "c:/libs/foo.jar"},
                 {"\\\\\\\\server\\\\share\\\\x.jar", "\\\\server\\share\\x.jar"},
                 {"D:foo.jar", "D:foo.jar"},
                 {"\\\\libs\\\\foo.jar", "\\libs\\foo.jar"},
                 {"lib\\\\foo.jar", base + "lib\\foo.jar"},
                 {"foo.jar", base + "foo.jar"}};
    } else {
        // Here only a leading slash makes an entry absolute: C:foo.jar is joined under base, and
        // ./foo.jar is joined without removing the dot segment.
        table = {{"/usr/share/java/foo.jar", "/usr/share/java/foo.jar"},
                 {"lib/foo.jar", base + "lib/foo.jar"},
                 {"C:foo.jar", base + "C:foo.jar"},
                 {"./foo.jar", base + "./foo.jar"}};
    }
    for (const auto& [written, entry] : table) {
        SCOPED_TRACE(written);
        // A relative first.jar before the entry under test shows that the semicolon splits the
        // list and that resolution is per entry.
        const Configuration c = configurationOf("currentdir=app\nclasspath=first.jar;" + written + "\n");
        ASSERT_EQ(c.classPath.size(), 2u);
        EXPECT_EQ(c.classPath[0], base + "first.jar");
        EXPECT_EQ(c.classPath[1], entry);
    }
}

// The number keys by the integer rule, embedjar by its exact text, the exit code by the console.
TEST(ConfigurationTest, FlagsByTheirRules) {
    // One row per configuration text, with the five flags it should give; an empty row gives the
    // all-false defaults.
    const struct {
        const char* text;
        bool debug, singleProcess, console, passesExitCode, embedsArchive;
    } cases[] = {
        {"", false, false, false, false, false},
        {"skel_Debug=1\n", true, false, false, false, false},
        {"skel_Debug=-3\n", true, false, false, false, false},
        {"skel_Debug= 7x\n", true, false, false, false, false},
        {"skel_Debug=off\n", false, false, false, false, false},
        {"skel_SingleProcess=1\n", false, true, false, false, false},
        {"skel_SingleProcess=-1\n", false, false, false, false, false},
        {"skel_Console=1\n", false, false, true, true, false},
        {"skel_Console=1\nskel_ExitCode=0\n", false, false, true, false, false},
        {"skel_Console=0\nskel_ExitCode=1\n", false, false, false, true, false},
        {"skel_ExitCode=x\n", false, false, false, false, false},
        {"embedjar=true\n", false, false, false, false, true},
        {"embedjar=True\n", false, false, false, false, false},
        {"embedjar=1\n", false, false, false, false, false},
    };
    // Across the rows, skel_Debug is on for any non-zero integer, including -3 and " 7x" (leading
    // space skipped, trailing junk ignored), while skel_SingleProcess stays off at -1.
    // passesExitCode follows skel_Console unless skel_ExitCode is set, and an unparsable ExitCode
    // reads as 0. embedjar is on only for exactly "true".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Configuration read = configurationOf(c.text);
        EXPECT_EQ(read.debug, c.debug);
        EXPECT_EQ(read.singleProcess, c.singleProcess);
        EXPECT_EQ(read.console, c.console);
        EXPECT_EQ(read.passesExitCode, c.passesExitCode);
        EXPECT_EQ(read.embedsArchive, c.embedsArchive);
    }
}

TEST(ConfigurationTest, HeapSizesAndVersionBounds) {
    const Configuration set =
        configurationOf("maxheap=268435456\ninitialheap=12x\nminversion=1.4\nmaxversion=17.0.2\n");
    // 268435456 is 256 MiB and still fits in int32; initialheap=12x reads as 12 by the same
    // integer rule.
    EXPECT_EQ(set.maxHeap, std::optional<std::int32_t>(268435456));
    EXPECT_EQ(set.initialHeap, std::optional<std::int32_t>(12));
    // Versions are compared through toString, so the check depends only on how VersionNumber
    // renders.
    EXPECT_EQ(set.minVersion.toString(), VersionNumber("1.4").toString());
    EXPECT_EQ(set.maxVersion.toString(), VersionNumber("17.0.2").toString());
    // Set but not a number still counts as set: the integer rule reads 0.
    const Configuration zero = configurationOf("maxheap=none\nminversion=java\n");
    EXPECT_EQ(zero.maxHeap, std::optional<std::int32_t>(0));
    EXPECT_FALSE(zero.initialHeap);
    // initialheap is absent here and stays nullopt, unlike maxheap=none, which is present and
    // reads 0. A non-numeric version is invalid rather than zero.
    EXPECT_FALSE(zero.minVersion.isValid());
}

// The options stay as written: each launch replaces the variables in them.
TEST(ConfigurationTest, VmOptionsAreSplitAndTheOptionsFileNamed) {
    // Splitting is on spaces, with double quotes grouping a token and then removed: "-Dp=a b"
    // becomes one option, -Dp=a b.
    const Configuration c = configurationOf("jvmoptions=-Xss1m \"-Dp=a b\" -Dv=${VMSELECTION}\n");
    EXPECT_EQ(c.vmOptions, (std::vector<std::string>{"-Xss1m", "-Dp=a b", "-Dv=${VMSELECTION}"}));
    const std::string name = FileTools::getExecutableFileName();
    const std::size_t dot = name.rfind('.');
    // Only a trailing ".exe" is stripped, e.g. probe.exe gives probe.jvmoptions, while a name such
    // as probe gives probe.jvmoptions and a.bin gives a.bin.jvmoptions.
    const std::string stem = dot != std::string::npos && name.substr(dot) == ".exe" ? name.substr(0, dot) : name;
    EXPECT_EQ(c.optionsFile, FileTools::getExecutableDirectory() + stem + ".jvmoptions");
}

// The join is plain concatenation onto the executable's directory, which ends in a separator: a
// trailing separator is kept and ".." is not collapsed.
TEST(ConfigurationTest, BaseDirectoryIsTheExecutableDirectoryJoinedWithCurrentdir) {
    const std::string exe = FileTools::getExecutableDirectory();
    const std::string s(1, platform::directorySeparator);
    struct Case {
        std::string configuration;
        std::string expected;
    };
    const Case cases[] = {
        {"mainclassname=M\n", exe},
        {"currentdir=\n", exe},
        {"currentdir=app\n", exe + "app"},
        {"currentdir=app" + escapedSeparator() + "\n", exe + "app" + s},
        {"currentdir=.." + escapedSeparator() + "up\n", exe + ".." + s + "up"},
    };
    for (const Case& c : cases) {
        // An empty archive text is passed here, so these cases read the base directory without the
        // default archive.
        ChosenResources resources(c.configuration, "");
        ChosenStore store;
        EXPECT_EQ(readConfiguration(store).baseDirectory, c.expected) << c.configuration;
    }
}

struct JavaPropertyCase {
    std::string configuration;
    std::vector<std::pair<std::string, std::string>> expected;
};

// Flattens each property into a name and value pair so that a whole list can be compared with
// EXPECT_EQ and printed on failure.
std::vector<std::pair<std::string, std::string>> javaPropertiesOf(const std::string& configuration,
                                                                  std::optional<std::string> archive = "PK") {
    ChosenResources resources(configuration, std::move(archive));
    ChosenStore store;
    std::vector<std::pair<std::string, std::string>> result;
    for (const JavaProperty& property : readConfiguration(store).javaProperties) {
        result.emplace_back(property.getName(), property.getValue());
    }
    return result;
}

TEST(ConfigurationTest, JavaPropertiesWithVariables) {
    // Each override holds its value only while the test runs; the second makes sure the variable
    // is absent.
    VariableOverride set("KARVELO_TEST_SET", "fromenv");
    VariableOverride unset("KARVELO_TEST_UNSET", std::nullopt);
    const std::string exe = FileTools::getExecutableDirectory();
    const std::string name = FileTools::getExecutableFileName();
    const std::string computer = FileTools::getComputerName();
    // Expansion applies to values only: a name keeps ${COMPUTERNAME}, while every occurrence in a
    // value is replaced. An unset %VAR% is left as written, percent signs included. A count of -1,
    // a non-numeric count or a missing count gives no records at all.
    const JavaPropertyCase cases[] = {
        // A second index without keys still gives a record, empty on both sides.
        {"javapropertiescount=2\njavaproperty_name_0=app.home\njavaproperty_value_0=${EXECUTABLEPATH}data\n",
         {{"app.home", exe + "data"}, {"", ""}}},
        {"javapropertiescount=1\njavaproperty_name_0=p\njavaproperty_value_0=%KARVELO_TEST_SET%/x\n",
         {{"p", "fromenv/x"}}},
        {"javapropertiescount=1\njavaproperty_name_0=p\njavaproperty_value_0=a%KARVELO_TEST_UNSET%b\n",
         {{"p", "a%KARVELO_TEST_UNSET%b"}}},
        {"javapropertiescount=1\njavaproperty_name_0=exe\njavaproperty_value_0=${EXECUTABLENAME}\n", {{"exe", name}}},
        {"javapropertiescount=1\njavaproperty_name_0=${COMPUTERNAME}\n"
         "javaproperty_value_0=${COMPUTERNAME}-${COMPUTERNAME}\n",
         {{"${COMPUTERNAME}", computer + "-" + computer}}},
        // Variables of the launchers stay for them to replace.
        {"javapropertiescount=1\njavaproperty_name_0=vm\njavaproperty_value_0=${VMSELECTION}\n",
         {{"vm", "${VMSELECTION}"}}},
        {"javapropertiescount=-1\njavaproperty_name_0=p\njavaproperty_value_0=v\n", {}},
        {"javapropertiescount=two\njavaproperty_name_0=p\njavaproperty_value_0=v\n", {}},
        {"javaproperty_name_0=p\njavaproperty_value_0=v\n", {}},
    };
    for (const JavaPropertyCase& c : cases) {
        EXPECT_EQ(javaPropertiesOf(c.configuration), c.expected) << c.configuration;
    }
}

TEST(ConfigurationTest, ExpansionOfEnvironmentIsNotSearchedForExecutableVariables) {
    // The environment is expanded first, so a variable whose value names ${EXECUTABLENAME} gets it replaced;
    // the executable's directory inserted for ${EXECUTABLEPATH} is not searched again.
    VariableOverride set("KARVELO_TEST_SET", "${EXECUTABLENAME}");
    // The expected value is the bare file name: %KARVELO_TEST_SET% expands to ${EXECUTABLENAME},
    // which a later pass then replaces.
    EXPECT_EQ(
        javaPropertiesOf("javapropertiescount=1\njavaproperty_name_0=p\njavaproperty_value_0=%KARVELO_TEST_SET%\n"),
        (std::vector<std::pair<std::string, std::string>>{{"p", FileTools::getExecutableFileName()}}));
}

TEST(ConfigurationTest, JavaPropertiesNeedTheArchiveResource) {
    // The count and the keys are all present, yet no archive resource means no properties are
    // built.
    EXPECT_TRUE(javaPropertiesOf("javapropertiescount=1\njavaproperty_name_0=p\njavaproperty_value_0=v\n", std::nullopt)
                    .empty());
}

// A count above the number of entries is cut to it (the records for indexes without keys kept up
// to there), so that a huge count cannot exhaust the memory.
TEST(ConfigurationTest, JavaPropertiesCountBoundedByTheEntries) {
    // The configuration text holds three lines, so 3 is the bound. A count of 4 gives p=v followed
    // by two empty records, and the trace reports the cut.
    const struct {
        const char* count;
        const char* traced;  // null: no trace
        std::size_t records;
    } cases[] = {
        {"2147483647", "javapropertiescount 2147483647 is more than the configuration holds; using 3", 3},
        {"4", "javapropertiescount 4 is more than the configuration holds; using 3", 3},
        {"3", nullptr, 3},
        {"2", nullptr, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        TraceCapture capture;
        const auto properties = javaPropertiesOf(std::string("javapropertiescount=") + c.count +
                                                 "\njavaproperty_name_0=p\njavaproperty_value_0=v\n");
        ASSERT_EQ(properties.size(), c.records);
        EXPECT_EQ(properties[0], (std::pair<std::string, std::string>{"p", "v"}));
        // For counts 2 and 3 the last record is empty as well, since only index 0 has keys.
        EXPECT_EQ(properties.back(), (std::pair<std::string, std::string>{"", ""}));
        bool bounded = false;
        for (const std::string& line : capture.lines()) {
            // rfind with position 0 is a prefix test; it catches any cut message, so the untraced
            // rows prove that no such line appeared.
            bounded = bounded || line.rfind("javapropertiescount ", 0) == 0;
        }
        EXPECT_EQ(bounded, c.traced != nullptr);
        if (c.traced != nullptr) {
            EXPECT_TRUE(capture.has(c.traced));
        }
    }
}

TEST(ConfigurationTest, JavaPropertiesAreTracedWhileBuilding) {
    TraceCapture capture;
    javaPropertiesOf("javapropertiescount=1\njavaproperty_name_0=p\njavaproperty_value_0=%KARVELO_TEST_UNSET%v\n");
    // The value is traced as written, before expansion.
    EXPECT_TRUE(capture.has("Setting up java properties: p=%KARVELO_TEST_UNSET%v"));
    // An unset variable produces no replacement line, since it is left unexpanded.
    EXPECT_FALSE(capture.has("REPLACING <KARVELO_TEST_UNSET> with "));
}

TEST(VmVariables, ReplacedInOrder) {
    // Every occurrence of each variable is replaced, e.g. a${VMSPAWNTYPE}${VMSPAWNTYPE} with
    // JVMDLL gives aJVMDLLJVMDLL.
    EXPECT_EQ(ConfigurationVariables::replaceLaunchVariables("${VMSELECTION}-${VMSPAWNTYPE}", "registry", "PROC"),
              "registry-PROC");
    EXPECT_EQ(ConfigurationVariables::replaceLaunchVariables("${VMSELECTION}/${VMSPAWNTYPE}", "jview", "PROC"),
              "jview/PROC");
    EXPECT_EQ(ConfigurationVariables::replaceLaunchVariables("a${VMSPAWNTYPE}${VMSPAWNTYPE}", "bundled", "JVMDLL"),
              "aJVMDLLJVMDLL");
    // The selection is replaced first, and inserted text is not searched again.
    EXPECT_EQ(ConfigurationVariables::replaceLaunchVariables("${VMSELECTION}", "${VMSPAWNTYPE}", "PROC"), "PROC");
    // ${VMSELECTION} is replaced before ${VMSPAWNTYPE}, so a selection placeholder inserted by the
    // spawn type stays literal.
    EXPECT_EQ(ConfigurationVariables::replaceLaunchVariables("${VMSPAWNTYPE}", "x", "${VMSELECTION}"),
              "${VMSELECTION}");
    // Matching is case-sensitive and needs the braces, so lower-case or unbraced forms pass
    // through unchanged.
    EXPECT_EQ(ConfigurationVariables::replaceLaunchVariables("${vmselection} $VMSELECTION", "x", "y"),
              "${vmselection} $VMSELECTION");
}

}  // namespace
