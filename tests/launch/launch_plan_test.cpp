// The launch plan: what it reads from the store and when, and its four renderings side by side.
#include "launch/launch_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "helpers/chosen_resources.h"
#include "helpers/fixture_directory.h"
#include "helpers/trace_capture.h"
#include "helpers/variable_override.h"
#include "platform/conventions.h"
#include "platform/process.h"
#include "support/file_tools.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The expectations fix the unit rule: above 1048576 bytes the size is whole megabytes, cut down
// rather than rounded; above 1024 it is whole kilobytes; otherwise the plain number. So 1048576
// itself is not above the megabyte bound and gives 1048576/1024 = "1024k"; 3*1048576-1 gives
// 2.99... cut to "2m"; 1024 stays "1024"; negative sizes fall through to the plain number.
TEST(HeapSizeText, Table) {
    const std::pair<std::int32_t, std::string> cases[] = {
        {1048576, "1024k"}, {1048577, "1m"}, {3 * 1048576 - 1, "2m"}, {64 * 1048576, "64m"},
        {1025, "1k"},       {1024, "1024"},  {1000, "1000"},          {64, "64"},
        {0, "0"},           {-5, "-5"},      {-2000000, "-2000000"},  {2147483647, "2047m"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(heapSizeText(bytes), text);
    }
}


using Lines = std::vector<std::string>;

// A "*" entry stands for the .jar and .JAR files of its directory, in name order: not the other
// files, not the directories, not what is below them; a directory without any gives no entry.
TEST(LaunchPlanClassPath, WildcardEntriesBecomeTheArchivesOfTheirDirectory) {
    namespace fs = std::filesystem;
    // The random seed keeps the directory apart from other runs, and the removal just after clears
    // whatever a run with the same seed left behind.
    const fs::path root = fs::temp_directory_path() / ("karvelo-plan-wildcard-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(root);
    // A directory whose name ends in .jar must not count as an archive, and the file placed inside
    // it checks that the expansion does not descend.
    fs::create_directories(root / "lib" / "below.jar");
    fs::create_directories(root / "none");
    // Only "b.jar" and "A.JAR" should be taken: "c.Jar" mixes the case, "notes.txt" has another
    // extension and "jar" has no dot at all.
    for (const char* name : {"b.jar", "A.JAR", "c.Jar", "notes.txt", "jar"}) {
        std::ofstream(root / "lib" / name) << "x";
    }
    std::ofstream(root / "lib" / "below.jar" / "deep.jar") << "x";
    const std::string s = platform::directorySeparatorText;
    const std::string lib = root.string() + s + "lib" + s;
    const std::string none = root.string() + s + "none" + s;
    LaunchPlan plan;
    // "lib*" has no directory separator before its star, so it is kept as literal text. The
    // missing directory expands to nothing, just like the empty one.
    plan.classPath = {"first.jar", lib + "*", none + "*", root.string() + s + "missing" + s + "*", "lib*", "last.jar"};
    TraceCapture capture;
    plan.expandClassPathWildcards();
    EXPECT_THAT(plan.classPath, ElementsAre("first.jar", lib + "A.JAR", lib + "b.jar", "lib*", "last.jar"));
    // One trace per wildcard entry that was expanded, zero counts included; the literal "lib*"
    // leaves no trace.
    EXPECT_EQ(capture.lines(), (Lines{"Class path wildcard " + lib + "*: 2 archives",
                                      "Class path wildcard " + none + "*: 0 archives",
                                      "Class path wildcard " + root.string() + s + "missing" + s + "*: 0 archives"}));
    fs::remove_all(root);
}

// The java tool's properties come before the configured ones: the VM keeps the last value of a
// property, so a configuration that sets one itself wins.
TEST(LaunchPlanRenderings, TheJavaToolsPropertiesYieldToConfiguredOnes) {
    LaunchPlan plan;
    plan.mainClass = "app.Main";
    // The surrounding and inner blanks and the quotes must not survive: sun.java.command holds the
    // main class and the words joined by single spaces.
    plan.arguments = "  one \"two three\"  ";
    plan.properties = {JavaProperty("sun.java.command", "mine")};
    plan.vmOptions = {"-Dsun.java.launcher=other"};
    const Lines texts = JniOptions(plan).texts();
    // The index of the text, or texts.size() when it is absent.
    const auto at = [&texts](const std::string& text) { return std::find(texts.begin(), texts.end(), text) - texts.begin(); };
    EXPECT_LT(at("-Dsun.java.command=app.Main one two three"), at("-Dsun.java.command=mine"));
    EXPECT_LT(at("-Dsun.java.launcher=SUN_STANDARD"), at("-Dsun.java.launcher=other"));
    // The configured VM options come after every property, so the launcher value given there is
    // the very last text.
    EXPECT_EQ(at("-Dsun.java.launcher=other"), static_cast<std::ptrdiff_t>(texts.size()) - 1);
}

// Shared by the tests below, so each expectation is built with the platform's own class path
// separator.
const std::string sep = platform::classPathSeparator;

// No empty entry anywhere (Java reads one as the current directory); only a class path without a
// single entry keeps a form of its own.
TEST(LaunchPlanClassPath, EntriesJoinedWithoutAnEmptyOne) {
    // The two columns differ only when there is neither an archive nor an entry: emptyEntry then
    // gives a lone separator, noEntry an empty text. A listing of home archives that is set but
    // empty adds nothing, and the entries keep the order archive, home archives, configured.
    const struct {
        const char* name;
        std::string archive;
        std::optional<std::vector<std::string>> home;
        std::vector<std::string> configured;
        std::string sunVm;  // MissingArchive::emptyEntry
        std::string jview;  // MissingArchive::noEntry
    } cases[] = {
        {"archive and entries", "T", std::nullopt, {"C1", "C2"}, "T" + sep + "C1" + sep + "C2", "T" + sep + "C1" + sep + "C2"},
        {"no archive", "", std::nullopt, {"C1", "C2"}, "C1" + sep + "C2", "C1" + sep + "C2"},
        {"archive, no entries", "T", std::nullopt, {}, "T", "T"},
        {"nothing at all", "", std::nullopt, {}, sep, ""},
        {"home archives",
         "T",
         std::vector<std::string>{"H1", "H2"},
         {"C1"},
         "T" + sep + "H1" + sep + "H2" + sep + "C1",
         "T" + sep + "H1" + sep + "H2" + sep + "C1"},
        {"home listed, none found", "T", std::vector<std::string>{}, {"C1"}, "T" + sep + "C1", "T" + sep + "C1"},
        {"no archive, home listed", "", std::vector<std::string>{"H1"}, {}, "H1", "H1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchPlan plan;
        plan.archiveCopy = c.archive;
        plan.homeArchives = c.home;
        plan.classPath = c.configured;
        EXPECT_EQ(classPathText(plan, MissingArchive::emptyEntry), c.sunVm);
        EXPECT_EQ(classPathText(plan, MissingArchive::noEntry), c.jview);
    }
}

// A path holding the separator would be read as two entries, one of them empty (the current
// directory, whatever is in it): it never reaches the VM. Windows passes its short name when that
// has none; otherwise it is left out.
TEST(LaunchPlanClassPath, AnEntryHoldingTheSeparatorNeverReachesTheVm) {
    namespace fs = std::filesystem;
    // The platform is told apart by its directory separator, because only Windows has short names
    // to offer.
    const bool windows = platform::directorySeparator == '\\';
    FixtureDirectory fixture;
    const std::string s = platform::directorySeparatorText;
    // The folder name holds the class path separator twice, so a class path naming anything inside
    // it would split.
    const std::string folder = fixture.path() + s + "My" + sep + sep + "App";
    fs::create_directories(folder);
    const std::string existing = folder + s + "app.jar";
    std::ofstream(existing) << "PK";
    // This path never exists, so no short name can stand in for it and it is left out on every
    // platform, from homeArchives as well as classPath.
    const std::string missing = fixture.path() + s + "v" + sep + "2" + s + "lib.jar";
    const std::string plain = fixture.path() + s + "plain.jar";
    // Both uses must filter alike, whether the path ends up in a child's command line or in an
    // in-process option.
    for (const PathUse use : {PathUse::childCommandLine, PathUse::inProcessOption}) {
        LaunchPlan plan;
        plan.homeArchives = std::vector<std::string>{missing};
        plan.classPath = {existing, plain, missing};
        TraceCapture capture;
        plan.usePathsFor(use);
        const std::string leftOut = "Class path entry left out (it holds the separator): ";
        EXPECT_TRUE(plan.homeArchives->empty());
        EXPECT_TRUE(capture.has(leftOut + missing));
        if (windows) {
            ASSERT_EQ(plan.classPath.size(), 2u);
            // The short name must be free of the separator and must still name the same existing
            // file.
            EXPECT_EQ(plan.classPath[0].find(sep), std::string::npos) << plan.classPath[0];
            EXPECT_TRUE(fs::exists(plan.classPath[0])) << plan.classPath[0];
            EXPECT_TRUE(capture.has("Short name for " + existing + ": " + plan.classPath[0]));
            EXPECT_EQ(plan.classPath[1], plain);
        } else {
            EXPECT_THAT(plan.classPath, ElementsAre(plain));
            EXPECT_TRUE(capture.has(leftOut + existing));
        }
        // A doubled separator in the joined text would mean an empty entry.
        EXPECT_EQ(classPathText(plan, MissingArchive::emptyEntry).find(sep + sep), std::string::npos);
    }
}

// With Quoting::always the word is always quoted. A run of backslashes is doubled only where it
// meets the closing quote or a quote in the text, and each inner quote gets a backslash, so
// "C:\dir\" becomes "C:\dir\\" in quotes while "a\b" keeps its single backslash.
TEST(LaunchPlanQuoting, DoubledTrailingBackslashesKeepTheTextWhole) {
    const struct {
        std::string text;
        std::string doubled;
    } cases[] = {
        {"a b", "\"a b\""}, {"", "\"\""},         {"C:\\dir\\", "\"C:\\dir\\\\\""},         {"x\\\\", "\"x\\\\\\\\\""},
        {"\\", "\"\\\\\""}, {"a\\b", "\"a\\b\""}, {"a=say \"hi\"", "\"a=say \\\"hi\\\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::commandLineWord(c.text, platform::Quoting::always), c.doubled);
        // What a child reads back from its command line is the text itself.
        EXPECT_THAT(platform::splitCommandLine("vm " + platform::commandLineWord(c.text, platform::Quoting::always)),
                    ElementsAre("vm", c.text));
    }
}

// Without a quoting argument, quotes appear only where a blank or a tab is present; otherwise the
// path passes through untouched.
TEST(LaunchPlanQuoting, ProgramQuotedOnlyWithBlanks) {
    EXPECT_EQ(platform::commandLineWord("C:\\jre\\bin\\javaw.exe"), "C:\\jre\\bin\\javaw.exe");
    EXPECT_EQ(platform::commandLineWord("C:\\Program Files\\Java\\bin\\javaw.exe"),
              "\"C:\\Program Files\\Java\\bin\\javaw.exe\"");
    EXPECT_EQ(platform::commandLineWord("C:\\a\tb\\java.exe"), "\"C:\\a\tb\\java.exe\"");
    EXPECT_EQ(platform::commandLineWord("java"), "java");
}

// One plan with every field set, as each of the four renderings gives it.
LaunchPlan fullPlan(VmGeneration generation) {
    // The app.dir value ends in a backslash to exercise the doubling before a closing quote; 16 *
    // 1048576 bytes render as "16m" and 4 * 1048576 as "4m".
    LaunchPlan plan;
    plan.generation = generation;
    plan.archiveCopy = "T.jar";
    plan.classPath = {"C1"};
    plan.properties = {JavaProperty("app.dir", "C:\\d\\"), JavaProperty("app.how", "registry-PROC")};
    plan.maxHeap = 16 * 1048576;
    plan.initialHeap = 4 * 1048576;
    plan.mainClass = "com.acme.Main";
    plan.arguments = "one \"two three\"";
    return plan;
}

// The argument vector a child is started with holds the words its traced command line stands for,
// a quote inside a property value included (it stays in the value instead of opening a new option).
TEST(LaunchPlanRenderings, TheArgumentVectorIsWhatTheCommandLineSays) {
    LaunchPlan quoting = fullPlan(VmGeneration::vm12Plus);
    // Without escaping, this value's inner quotes would close the word, and the text after them
    // would be read as a VM option of its own.
    quoting.properties.emplace_back("v", "v\" \"-XX:OnOutOfMemoryError=touch PWNED");
    quoting.vmOptions = {"-Dsay=say \"hi\" there", "--enable-preview"};
    // The plans cover both heap spellings and the quote-laden values.
    for (const LaunchPlan& plan : {fullPlan(VmGeneration::vm12Plus), fullPlan(VmGeneration::vm11), quoting}) {
        const std::string exe = "C:\\Program Files\\jre\\bin\\javaw.exe";
        const std::vector<std::string> words = sunVmCommand(plan, exe, exe).argumentVector();
        // The traced text and the vector handed to the child must agree word for word.
        EXPECT_EQ(platform::splitCommandLine(sunVmCommand(plan, exe, exe).text()), words);
        EXPECT_EQ(words.front(), exe);
        // The arguments are split by command-line rules: the quoted pair stays one word.
        EXPECT_THAT(std::vector<std::string>(words.end() - 3, words.end()),
                    ElementsAre("com.acme.Main", "one", "two three"));
    }
    const std::vector<std::string> words = sunVmCommand(quoting, "java", "java").argumentVector();
    EXPECT_NE(std::find(words.begin(), words.end(), "-Dv=v\" \"-XX:OnOutOfMemoryError=touch PWNED"), words.end());
    EXPECT_NE(std::find(words.begin(), words.end(), "-Dsay=say \"hi\" there"), words.end());
    // jview takes properties as /d: words and the class path after "/cp:p". It gets no heap
    // options and no program arguments, so the main class is the last word.
    EXPECT_THAT(jviewCommand(fullPlan(VmGeneration::vm11), "jview").argumentVector(),
                ElementsAre("jview", "/d:app.dir=C:\\d\\", "/d:app.how=registry-PROC", "/cp:p",
                            "T.jar" + sep + "C1", "com.acme.Main"));
    // jview's text too: a value ending in a backslash does not take the rest of the line with it.
    const ChildCommand jview = jviewCommand(fullPlan(VmGeneration::vm11), "jview");
    EXPECT_EQ(platform::splitCommandLine(jview.text()), jview.argumentVector());
}

// A quote inside a value stays inside it: the child reads back each property, option and the main
// class as one word, and no option of the value's making.
TEST(LaunchPlanRenderings, QuotesInValuesCannotAddOptions) {
    LaunchPlan plan = fullPlan(VmGeneration::vm12Plus);
    // Each value stresses one case: embedded quotes that open and close, a trailing backslash, and
    // a backslash sitting before a quote.
    plan.properties = {JavaProperty("v", "v\" \"-XX:OnOutOfMemoryError=touch PWNED"),
                       JavaProperty("say", "say \"hi\" there"), JavaProperty("d", "C:\\d\\"),
                       JavaProperty("e", "a\\\"b\\")};
    plan.vmOptions = {"-Dopt=it's \"quoted\"", "--enable-preview"};
    plan.mainClass = "com.acme.Main";
    const std::string exe = "C:\\Program Files\\jre\\bin\\javaw.exe";
    const std::vector<std::string> words = platform::splitCommandLine(sunVmCommand(plan, exe, exe).text());
    // The order every child command keeps: program, properties, heap options, configured VM
    // options, -classpath with its text, main class, then the split arguments.
    const std::vector<std::string> expected = {exe,
                                               "-Dv=v\" \"-XX:OnOutOfMemoryError=touch PWNED",
                                               "-Dsay=say \"hi\" there",
                                               "-Dd=C:\\d\\",
                                               "-De=a\\\"b\\",
                                               "-Xmx16m",
                                               "-Xms4m",
                                               "-Dopt=it's \"quoted\"",
                                               "--enable-preview",
                                               "-classpath",
                                               "T.jar" + sep + "C1",
                                               "com.acme.Main",
                                               "one",
                                               "two three"};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(sunVmCommand(plan, exe, exe).argumentVector(), expected);
    // A main class is one word too, whatever it holds.
    plan.mainClass = "com.acme.Main -XX:OnOutOfMemoryError=touch";
    // With no arguments the vector ends at the main class, so it is two words shorter than the
    // expected one.
    plan.arguments = "";
    for (const std::vector<std::string>& child :
         {platform::splitCommandLine(sunVmCommand(plan, exe, exe).text()), sunVmCommand(plan, exe, exe).argumentVector()}) {
        EXPECT_EQ(child.back(), plan.mainClass);
        EXPECT_EQ(child.size(), expected.size() - 2);
    }
}

TEST(LaunchPlanRenderings, EveryFieldInEachRendering) {
    const std::string cp = "T.jar" + sep + "C1";

    // Properties and the class path are always quoted, while heap options are not; each heap
    // option and the program are followed by two spaces. The 1.1 generation below spells the heap
    // options -mx/-ms instead of -Xmx/-Xms.
    EXPECT_EQ(
        sunVmCommand(fullPlan(VmGeneration::vm12Plus), "C:\\jre\\bin\\javaw.exe", "C:\\jre\\bin\\javaw.exe").text(),
        "C:\\jre\\bin\\javaw.exe  \"-Dapp.dir=C:\\d\\\\\" \"-Dapp.how=registry-PROC\" -Xmx16m  -Xms4m  -classpath \"" +
            cp + "\" com.acme.Main one \"two three\"");
    EXPECT_EQ(
        sunVmCommand(fullPlan(VmGeneration::vm11), "C:\\vm\\bin\\jrew.exe", "C:\\vm\\bin\\jrew.exe").text(),
        "C:\\vm\\bin\\jrew.exe  \"-Dapp.dir=C:\\d\\\\\" \"-Dapp.how=registry-PROC\" -mx16m  -ms4m  -classpath \"" + cp +
            "\" com.acme.Main one \"two three\"");

    // No heap options and no arguments for jview; a trailing backslash is doubled, as for the others.
    EXPECT_EQ(jviewCommand(fullPlan(VmGeneration::vm11), platform::jviewExecutable).text(),
              std::string(platform::jviewExecutable) +
                  "  \"/d:app.dir=C:\\d\\\\\" \"/d:app.how=registry-PROC\" /cp:p \"" + cp + "\" com.acme.Main");

    JniOptions jni(fullPlan(VmGeneration::vm12Plus));
    // JNI options carry no quoting. The class path travels as a java.class.path property placed
    // first, and sun.java.command flattens the arguments.
    EXPECT_THAT(jni.texts(), ElementsAre("-Djava.class.path=" + cp, "-Dsun.java.command=com.acme.Main one two three",
                                         "-Dsun.java.launcher=SUN_STANDARD", "-Dapp.dir=C:\\d\\",
                                         "-Dapp.how=registry-PROC", "-Xmx16m", "-Xms4m"));
    JavaVMInitArgs initArgs{};
    // writeInto sets the count and an options array in the same order as texts(), so index 0 is
    // the class path and index 6 the last heap option.
    jni.writeInto(initArgs);
    ASSERT_EQ(initArgs.nOptions, 7);
    EXPECT_STREQ(initArgs.options[0].optionString, ("-Djava.class.path=" + cp).c_str());
    EXPECT_STREQ(initArgs.options[6].optionString, "-Xms4m");

    // A writable buffer stands for the VM's default class path; the settings put it ahead of the
    // plan's entries.
    char defaults[] = "D";
    Jdk11Settings settings(fullPlan(VmGeneration::vm11), defaults);
    EXPECT_EQ(settings.classPathText(), "D" + sep + cp);
    JDK1_1InitArgs record{};
    // A value writeInto has no reason to touch must come through unchanged.
    record.javaStackSize = 77;
    record.classpath = defaults;
    settings.writeInto(record);
    EXPECT_EQ(record.maxHeapSize, 16 * 1048576);
    EXPECT_EQ(record.minHeapSize, 4 * 1048576);
    ASSERT_NE(record.properties, nullptr);
    EXPECT_STREQ(record.properties[0], "app.dir=C:\\d\\");
    EXPECT_STREQ(record.properties[1], "app.how=registry-PROC");
    // The properties array ends with a null pointer after the last "name=value" text.
    EXPECT_EQ(record.properties[2], nullptr);
    EXPECT_EQ(std::string(record.classpath), "D" + sep + cp);
    EXPECT_EQ(record.javaStackSize, 77);
    // Without a default class path the entries stand alone.
    EXPECT_EQ(Jdk11Settings(fullPlan(VmGeneration::vm11), nullptr).classPathText(), cp);

    // argumentList applies the command-line splitting to the arguments, so the quoted pair stays
    // one word.
    EXPECT_THAT(argumentList(fullPlan(VmGeneration::vm12Plus)), ElementsAre("one", "two three"));
}

TEST(LaunchPlanRenderings, UnsetFieldsLeaveNoTrace) {
    LaunchPlan plan;
    plan.mainClass = "Main";
    // A plan without entries keeps the class path's empty-entry form, a lone separator. Empty
    // arguments still leave the space after the main class.
    EXPECT_EQ(sunVmCommand(plan, "java", "java").text(), "java  -classpath \"" + sep + "\" Main ");
    // jview gets an empty quoted class path instead.
    EXPECT_EQ(jviewCommand(plan, platform::jviewExecutable).text(), std::string(platform::jviewExecutable) + "  /cp:p \"\" Main");
    // Without arguments sun.java.command is the main class alone, with no trailing blank.
    EXPECT_THAT(JniOptions(plan).texts(), ElementsAre("-Djava.class.path=" + sep, "-Dsun.java.command=Main",
                                                      "-Dsun.java.launcher=SUN_STANDARD"));

    // The record keeps the VM's default heap sizes, and a missing default class path counts as empty.
    Jdk11Settings settings(plan, nullptr);
    JDK1_1InitArgs record{};
    // Values standing in for the VM's own defaults, which an unset heap size must leave in place.
    record.maxHeapSize = 123;
    record.minHeapSize = 45;
    settings.writeInto(record);
    EXPECT_EQ(record.maxHeapSize, 123);
    EXPECT_EQ(record.minHeapSize, 45);
    EXPECT_EQ(record.properties[0], nullptr);
    // With no default and no entries, the result is two separators. When entries exist and there
    // is no default, they stand alone, as shown above.
    EXPECT_EQ(std::string(record.classpath), sep + sep);
}

TEST(LaunchPlanMaking, TheLaunchsWordsAndTheHeapSizes) {
    ChosenResources resources(
        "mainclassname=Main\narguments=a b\nmaxheap=abc\n"
        "javapropertiescount=1\njavaproperty_name_0=how\njavaproperty_value_0=${VMSELECTION}:${VMSPAWNTYPE}\n",
        std::string());
    // The store reads the configuration that ChosenResources provides for the test.
    ResourceManager store("JAVA", 103, 102);
    Configuration config = readConfiguration(store);
    const struct {
        LaunchRequest request;
        std::string value;
    } cases[] = {
        {{"registry", SpawnType::childProcess, VmGeneration::vm12Plus, ""}, "registry:PROC"},
        {{"bundled", SpawnType::inProcess, VmGeneration::vm12Plus, ""}, "bundled:JVMDLL"},
        {{"jview", SpawnType::childProcess, VmGeneration::vm11, ""}, "jview:PROC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // make takes the configuration by reference, so each loop pass starts from the same
        // unreplaced value.
        const LaunchPlan plan = LaunchPlan::make(config, store, c.request);
        ASSERT_EQ(plan.properties.size(), 1u);
        EXPECT_EQ(plan.properties[0].getName(), "how");
        EXPECT_EQ(plan.properties[0].getValue(), c.value);
        EXPECT_EQ(plan.generation, c.request.generation);
        // A size that is no number is 0 bytes; an absent one is no option at all.
        EXPECT_EQ(plan.maxHeap, std::optional<std::int32_t>(0));
        EXPECT_EQ(plan.initialHeap, std::nullopt);
        EXPECT_EQ(plan.mainClass, "Main");
        EXPECT_EQ(plan.arguments, "a b");
        EXPECT_EQ(plan.archiveCopy, "");
    }
    // The configuration keeps the variables for the next launch.
    EXPECT_EQ(config.javaProperties[0].getValue(), "${VMSELECTION}:${VMSPAWNTYPE}");
}

// Quoting kicks in for a blank, a tab, a quote or an empty text; anything else passes as it is.
// "-Dq=\"" has no blank, yet it is quoted and its quote escaped. In "-Dq=x\"y" the backslash ahead
// of the quote is doubled, and the quote gets its own backslash.
TEST(LaunchPlanQuoting, CommandLineWordsReadBackAsTheyWere) {
    const struct {
        std::string text;
        std::string word;
    } cases[] = {
        {"--enable-preview", "--enable-preview"},
        {"-Dwin=C:\\dir\\", "-Dwin=C:\\dir\\"},  // no blank: left as it is, backslashes and all
        {"-Dt=My App", "\"-Dt=My App\""},
        {"-Dt=a\tb", "\"-Dt=a\tb\""},
        {"", "\"\""},
        {"-Dq=say \"hi\"", "\"-Dq=say \\\"hi\\\"\""},
        {"-Dq=\"", "\"-Dq=\\\"\""},
        {"-Dq=x\\\"y", "\"-Dq=x\\\\\\\"y\""},
        {"-Dd=C:\\Program Files\\", "\"-Dd=C:\\Program Files\\\\\""},
        {"-Dz=Zo\xC3\xAB \xE5\xB1\xB1\xE7\x94\xB0", "\"-Dz=Zo\xC3\xAB \xE5\xB1\xB1\xE7\x94\xB0\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::commandLineWord(c.text), c.word);
        // The words on either side check that a quoted word ends exactly where it should.
        EXPECT_THAT(platform::splitCommandLine("vm " + c.word + " next"), ElementsAre("vm", c.text, "next"));
    }
}

// For in-process use, a two-word option is joined into one "name=value" word, and "-p" turns into
// "--module-path=". Options that belong to the java tool itself are dropped with one trace each. A
// name left at the end without a value passes unchanged. A word taken as a value, such as
// "-version" after "-p", is never examined as an option.
TEST(LaunchPlanVmOptions, InProcessJoinsTwoWordOptionsAndLeavesOutTheJavaToolsOwn) {
    const struct {
        const char* name;
        Lines given;
        Lines passed;
        Lines traces;
    } cases[] = {
        {"two-word options",
         {"--add-opens",
          "java.base/java.lang=ALL-UNNAMED",
          "-p",
          "mods",
          "--module-path",
          "m2",
          "--add-modules",
          "javafx.controls",
          "--upgrade-module-path",
          "u",
          "--limit-modules",
          "l",
          "--add-reads",
          "a=b",
          "--add-exports",
          "java.base/sun.nio.ch=ALL-UNNAMED",
          "--patch-module",
          "m=p",
          "--enable-native-access",
          "ALL-UNNAMED"},
         {"--add-opens=java.base/java.lang=ALL-UNNAMED", "--module-path=mods", "--module-path=m2",
          "--add-modules=javafx.controls", "--upgrade-module-path=u", "--limit-modules=l", "--add-reads=a=b",
          "--add-exports=java.base/sun.nio.ch=ALL-UNNAMED", "--patch-module=m=p", "--enable-native-access=ALL-UNNAMED"},
         {}},
        {"one-word forms and other options pass as they are",
         {"--add-opens=java.base/java.io=ALL-UNNAMED", "--enable-preview", "-XX:+UseZGC", "-Xmx1g", "-Dp=-p"},
         {"--add-opens=java.base/java.io=ALL-UNNAMED", "--enable-preview", "-XX:+UseZGC", "-Xmx1g", "-Dp=-p"},
         {}},
        {"the java tool's own options",
         {"-splash:splash.png", "-jar", "--dry-run", "-version", "--enable-preview"},
         {"--enable-preview"},
         {"Not a VM option in-process: -splash:splash.png", "Not a VM option in-process: -jar",
          "Not a VM option in-process: --dry-run", "Not a VM option in-process: -version"}},
        {"a name without its value", {"-Xss1m", "--add-modules"}, {"-Xss1m", "--add-modules"}, {}},
        {"the value of a two-word option is not read as an option", {"-p", "-version"}, {"--module-path=-version"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCapture capture;
        EXPECT_EQ(inProcessVmOptions(c.given), c.passed);
        EXPECT_EQ(capture.lines(), c.traces);
    }
}

TEST(LaunchPlanVmOptions, AfterTheHeapOptionsInEachRendering) {
    LaunchPlan plan = fullPlan(VmGeneration::vm12Plus);
    // The list mixes a two-word option, a value with a blank, an option of the java tool and a
    // second -Xmx.
    plan.vmOptions = {"--add-opens", "java.base/java.lang=ALL-UNNAMED", "-Dapp.title=My App", "-splash:s.png",
                      "-Xmx32m"};
    const std::string cp = "T.jar" + sep + "C1";
    {
        TraceCapture capture;
        const std::string line = sunVmCommand(plan, "java", "java").text();
        // For a child the options are neither joined nor filtered; each is quoted only when it
        // holds a blank.
        EXPECT_EQ(line,
                  "java  \"-Dapp.dir=C:\\d\\\\\" \"-Dapp.how=registry-PROC\" -Xmx16m  -Xms4m  --add-opens "
                  "java.base/java.lang=ALL-UNNAMED \"-Dapp.title=My App\" -splash:s.png -Xmx32m -classpath \"" +
                      cp + "\" com.acme.Main one \"two three\"");
        // The trace shows the options as the command line spells them, quoting included.
        EXPECT_EQ(capture.lines(), (Lines{"VM options: --add-opens java.base/java.lang=ALL-UNNAMED \"-Dapp.title=My "
                                          "App\" -splash:s.png -Xmx32m"}));
        // What the VM reads: the options after the heap options, so that the later -Xmx wins.
        EXPECT_THAT(platform::splitCommandLine(line),
                    ElementsAre("java", "-Dapp.dir=C:\\d\\", "-Dapp.how=registry-PROC", "-Xmx16m", "-Xms4m",
                                "--add-opens", "java.base/java.lang=ALL-UNNAMED", "-Dapp.title=My App", "-splash:s.png",
                                "-Xmx32m", "-classpath", cp, "com.acme.Main", "one", "two three"));
    }
    {
        TraceCapture capture;
        JniOptions jni(plan);
        // In-process, the two words become one, -splash is dropped, and the rest follow the heap
        // options.
        EXPECT_THAT(jni.texts(),
                    ElementsAre("-Djava.class.path=" + cp, "-Dsun.java.command=com.acme.Main one two three",
                                "-Dsun.java.launcher=SUN_STANDARD", "-Dapp.dir=C:\\d\\", "-Dapp.how=registry-PROC",
                                "-Xmx16m", "-Xms4m", "--add-opens=java.base/java.lang=ALL-UNNAMED",
                                "-Dapp.title=My App", "-Xmx32m"));
        EXPECT_EQ(capture.lines(), (Lines{"Not a VM option in-process: -splash:s.png",
                                          "VM options: --add-opens=java.base/java.lang=ALL-UNNAMED -Dapp.title=My App "
                                          "-Xmx32m"}));
        JavaVMInitArgs initArgs{};
        jni.writeInto(initArgs);
        // Ten options: three launcher options, two properties, two heap sizes, and three VM
        // options, which begin at index 7.
        ASSERT_EQ(initArgs.nOptions, 10);
        EXPECT_STREQ(initArgs.options[7].optionString, "--add-opens=java.base/java.lang=ALL-UNNAMED");
    }
    // The 1.1 record and jview have no place for them: one line says so, the rest is unchanged.
    plan.generation = VmGeneration::vm11;
    // The trace lists the options as configured, joined by blanks, without quoting or joining.
    const std::string ignored =
        "VM options not used by this VM: --add-opens java.base/java.lang=ALL-UNNAMED -Dapp.title=My App "
        "-splash:s.png -Xmx32m";
    {
        TraceCapture capture;
        // Adding VM options leaves the jview text exactly as it is without them.
        EXPECT_EQ(jviewCommand(plan, platform::jviewExecutable).text(),
                  jviewCommand(fullPlan(VmGeneration::vm11), platform::jviewExecutable).text());
        EXPECT_EQ(capture.lines(), (Lines{ignored}));
    }
    {
        TraceCapture capture;
        Jdk11Settings settings(plan, nullptr);
        EXPECT_THAT(settings.propertyTexts(), ElementsAre("app.dir=C:\\d\\", "app.how=registry-PROC"));
        EXPECT_EQ(capture.lines(), (Lines{ignored}));
    }
}

TEST(LaunchPlanMaking, VmOptionsSplitAndReplacedPerLaunch) {
    // Sets the environment variable for this test's scope, so %KARVELO_PLAN_OPT% expands to a
    // value that holds a blank.
    VariableOverride variable("KARVELO_PLAN_OPT", std::string("a b"));
    ChosenResources resources(
        "mainclassname=Main\n"
        "jvmoptions=--add-opens java.base/java.lang=ALL-UNNAMED \"-Dwhere=${EXECUTABLEPATH}x\" "
        "-Denv=%KARVELO_PLAN_OPT% -Dhow=${VMSELECTION}/${VMSPAWNTYPE} -Dname=${EXECUTABLENAME}\n",
        std::string());
    ResourceManager store("JAVA", 103, 102);
    Configuration config = readConfiguration(store);
    // ${EXECUTABLEPATH} is expected to become this directory, with "x" appended directly after it,
    // and ${EXECUTABLENAME} this file name.
    const std::string exeDirectory = FileTools::getExecutableDirectory();
    const std::string exeName = FileTools::getExecutableFileName();
    TraceCapture capture;
    const LaunchPlan child =
        LaunchPlan::make(config, store, {"registry", SpawnType::childProcess, VmGeneration::vm12Plus, ""});
    // A variable's value is one option even with blanks in it: the text is split before the replacement.
    EXPECT_THAT(child.vmOptions,
                ElementsAre("--add-opens", "java.base/java.lang=ALL-UNNAMED", "-Dwhere=" + exeDirectory + "x",
                            "-Denv=a b", "-Dhow=registry/PROC", "-Dname=" + exeName));
    const LaunchPlan inProcess =
        LaunchPlan::make(config, store, {"bundled", SpawnType::inProcess, VmGeneration::vm12Plus, ""});
    // Index 4 is the -Dhow option, here replaced for the in-process request.
    EXPECT_EQ(inProcess.vmOptions[4], "-Dhow=bundled/JVMDLL");
    // The configuration keeps the variables for the next launch.
    EXPECT_EQ(config.vmOptions[4], "-Dhow=${VMSELECTION}/${VMSPAWNTYPE}");
    for (const std::string& line : capture.lines()) {
        // rfind from position 0 only tests whether the line begins with "Options file".
        EXPECT_EQ(line.rfind("Options file", 0), std::string::npos) << "no options file beside the test program";
    }
}

TEST(LaunchPlanMaking, TheClassPathIsReadOnlyWhenAskedFor) {
    ChosenResources resources("mainclassname=Main\nclasspath=a.jar;b.jar\n", std::string());
    ResourceManager store("JAVA", 103, 102);
    Configuration config = readConfiguration(store);
    const std::string exe = FileTools::getExecutableDirectory();
    TraceCapture capture;
    // withoutClassPath reads everything except the class path, and produces no trace while doing
    // so.
    LaunchPlan plan =
        LaunchPlan::withoutClassPath(config, store, {"registry", SpawnType::inProcess, VmGeneration::vm12Plus, ""});
    EXPECT_TRUE(plan.classPath.empty());
    EXPECT_TRUE(capture.lines().empty());
    // Each configured entry, split at ';', is traced and stored with the executable directory in
    // front.
    plan.readClassPath(config, "");
    EXPECT_EQ(capture.lines(), (Lines{"ClassPath element 0=" + exe + "a.jar", "ClassPath element 1=" + exe + "b.jar"}));
    EXPECT_THAT(plan.classPath, ElementsAre(exe + "a.jar", exe + "b.jar"));
    // Reading the class path this way never sets a listing of home archives.
    EXPECT_FALSE(plan.homeArchives.has_value());
}

}  // namespace
