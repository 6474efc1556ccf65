// Tests of the embedded archive's temporary copies and of the class path, against real temporary directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "format/resource_ids.h"
#include "helpers/chosen_resources.h"
#include "helpers/fixture_directory.h"
#include "helpers/trace_capture.h"
#include "launch/launch_plan.h"
#include "platform/conventions.h"
#include "platform/environment.h"
#include "support/file_tools.h"
#include "support/string_tools.h"

namespace {

const std::string archive = std::string("PK\3\4 archive bytes \0 with a NUL", 32);

std::vector<std::string> filesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(EmbeddedArchiveTest, EmbeddedOnlyWhenEmbedjarIsExactlyTrue) {
    FixtureDirectory fixture;
    TemporaryDirectoryOverride temp(fixture.path());
    ChosenResources resources(std::string("embedjar=true\n"), archive);
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    EXPECT_TRUE(readConfiguration(store).embedsArchive);
    for (const char* value : {"True", "1", "true ", " true", "TRUE", "", "yes"}) {
        store.setProperty("embedjar", value);
        const Configuration configuration = readConfiguration(store);
        EXPECT_FALSE(configuration.embedsArchive) << value;
        const LaunchPlan plan =
            LaunchPlan::make(configuration, store, {"test", SpawnType::childProcess, VMGeneration::vm12Plus, ""});
        EXPECT_EQ(plan.archiveCopy, "") << value;
    }
    EXPECT_TRUE(filesIn(fixture.path()).empty());
}

TEST(EmbeddedArchiveTest, EachCopyIsANewFileWithTheArchiveAndAllGoWithTheStore) {
    FixtureDirectory fixture;
    TemporaryDirectoryOverride temp(fixture.path());
    const std::string dir = fixture.withSeparator();
    std::string first, second;
    {
        ChosenResources resources(std::string("embedjar=true\n"), archive);
        ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
        TraceCapture capture;
        first = store.saveJarInTempFile();
        second = store.saveJarInTempFile();
        EXPECT_EQ(first, dir + "temp0.jar");
        EXPECT_EQ(second, dir + "temp1.jar");
        EXPECT_EQ(FixtureDirectory::read(first), archive);
        EXPECT_EQ(FixtureDirectory::read(second), archive);
        EXPECT_EQ(capture.lines(),
                  (std::vector<std::string>{"Created temporary filename to hold the jar (" + first + ")",
                                            "Created temporary filename to hold the jar (" + second + ")"}));
    }
    EXPECT_FALSE(FileTools::fileExists(first));
    EXPECT_FALSE(FileTools::fileExists(second));
    EXPECT_TRUE(filesIn(fixture.path()).empty());
}

TEST(EmbeddedArchiveTest, TakenNamesArePassedOverAndLeftAlone) {
    FixtureDirectory fixture;
    TemporaryDirectoryOverride temp(fixture.path());
    fixture.makeFile("temp0.jar", "not ours");
    fixture.makeDirectory("temp1.jar");
    std::string copy;
    {
        ChosenResources resources(std::string("embedjar=true\n"), archive);
        ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
        copy = store.saveJarInTempFile();
        EXPECT_EQ(copy, fixture.withSeparator() + "temp2.jar");
        EXPECT_EQ(FixtureDirectory::read(copy), archive);
    }
    EXPECT_EQ(filesIn(fixture.path()), (std::vector<std::string>{"temp0.jar", "temp1.jar"}));
    EXPECT_EQ(FixtureDirectory::read(fixture.path("temp0.jar")), "not ours");
}

TEST(EmbeddedArchiveTest, ATemporaryDirectoryThatTakesNoFilesGivesNoCopyAndNoRecord) {
    FixtureDirectory fixture;
    const std::string missing = fixture.path("missing");
    TemporaryDirectoryOverride temp(missing);
    ChosenResources resources(std::string("embedjar=true\n"), archive);
    const std::string expected = missing + platform::directorySeparator + "temp0.jar";
    {
        ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
        TraceCapture capture;
        // The name is handed back all the same, as for any copy that could not be written.
        EXPECT_EQ(store.saveJarInTempFile(), expected);
        EXPECT_EQ(store.saveJarInTempFile(), expected);
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>(2, "Created temporary filename to hold the jar (" + expected + ")"));
        EXPECT_FALSE(FileTools::fileExists(missing));
        // A file that appears there later was never recorded, so the store leaves it.
        fixture.makeFile("missing/temp0.jar", "later");
    }
    EXPECT_EQ(FixtureDirectory::read(expected), "later");
}

TEST(EmbeddedArchiveTest, MissingArchiveResourceGivesAnEmptyCopy) {
    FixtureDirectory fixture;
    TemporaryDirectoryOverride temp(fixture.path());
    std::string copy;
    {
        ChosenResources resources(std::string("embedjar=true\n"));
        ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
        copy = store.saveJarInTempFile();
        EXPECT_EQ(copy, fixture.withSeparator() + "temp0.jar");
        EXPECT_TRUE(FileTools::fileExists(copy));
        EXPECT_EQ(FixtureDirectory::read(copy), "");
    }
    EXPECT_FALSE(FileTools::fileExists(copy));
}

TEST(EmbeddedArchiveTest, SaveJarInFileTruncatesAndRecords) {
    FixtureDirectory fixture;
    const std::string target = fixture.path("chosen.jar");
    fixture.makeFile("chosen.jar", std::string(100, 'x'));
    const std::string unwritable = fixture.path("missing/other.jar");
    {
        ChosenResources resources(std::string("embedjar=false\n"), archive);
        ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
        // Writing to a path does not depend on embedjar.
        store.saveJarInFile(target);
        EXPECT_EQ(FixtureDirectory::read(target), archive);
        store.saveJarInFile(unwritable);
        EXPECT_FALSE(FileTools::fileExists(unwritable));
        fixture.makeFile("missing/other.jar", "later");
    }
    EXPECT_FALSE(FileTools::fileExists(target));
    EXPECT_EQ(FixtureDirectory::read(unwritable), "later");
}

// Runs only under a file size limit smaller than the archive (tests/config/CMakeLists.txt starts it so):
// the system then takes part of the archive and refuses the rest.
TEST(EmbeddedArchiveTest, AShortWriteLeavesNoDamagedCopy) {
    const std::optional<std::string> limit = platform::getEnvironmentVariable("KARVELO_FILE_SIZE_LIMIT");
    if (!limit) {
        GTEST_SKIP() << "KARVELO_FILE_SIZE_LIMIT is not set";
    }
    const std::string big(static_cast<std::size_t>(StringTools::parseInt(*limit)) * 4, 'z');
    FixtureDirectory fixture;
    TemporaryDirectoryOverride temp(fixture.path());
    const std::string expected = fixture.withSeparator() + "temp0.jar";
    const std::string chosen = fixture.path("chosen.jar");
    {
        ChosenResources resources(std::string("embedjar=true\n"), big);
        ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
        TraceCapture capture;
        EXPECT_EQ(store.saveJarInTempFile(), expected);
        EXPECT_FALSE(FileTools::fileExists(expected));
        store.saveJarInFile(chosen);
        EXPECT_FALSE(FileTools::fileExists(chosen));
        EXPECT_EQ(capture.lines(),
                  (std::vector<std::string>{"Created temporary filename to hold the jar (" + expected + ")",
                                            "Could not write the whole jar, deleted " + expected,
                                            "Could not write the whole jar, deleted " + chosen}));
        // Not recorded: a file made under those names afterwards outlives the store.
        fixture.makeFile("temp0.jar", "later");
        fixture.makeFile("chosen.jar", "later");
    }
    EXPECT_EQ(FixtureDirectory::read(expected), "later");
    EXPECT_EQ(FixtureDirectory::read(chosen), "later");
}

std::string sep(std::string text) {
    std::replace(text.begin(), text.end(), '\\', platform::directorySeparator);
    return text;
}

// The configuration text writes a backslash doubled; natively the separator is "/".
std::string configurationPath(const std::string& text) {
    return platform::directorySeparator == '\\' ? StringTools::replaceAll(text, "\\", "\\\\") : sep(text);
}

TEST(EmbeddedArchiveTest, ClassPathIsResolvedAgainstTheExecutableDirectory) {
    const std::string exe = FileTools::getExecutableDirectory();
    const std::string cps = platform::classPathSeparator;
    const std::string absoluteEntry = platform::directorySeparator == '\\' ? "C:\\libs\\x.jar" : "/usr/share/java/x.jar";
    struct Case {
        std::string configuration;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"classpath=" + configurationPath("program.jar;lib\\comm.jar") + "\n",
         {exe + "program.jar", exe + sep("lib\\comm.jar")}},
        {"currentdir=app\nclasspath=" + configurationPath("program.jar;lib\\comm.jar") + "\n",
         {exe + sep("app\\program.jar"), exe + sep("app\\lib\\comm.jar")}},
        {"currentdir=" + configurationPath("app\\") + "\nclasspath=a.jar\n", {exe + sep("app\\a.jar")}},
        {"mainclassname=M\n", {}},
        {"classpath=;;a.jar;;b.jar;\n", {exe + "a.jar", exe + "b.jar"}},
        // An absolute entry is kept as written, whatever the base.
        {"classpath=" + configurationPath(absoluteEntry) + ";b.jar\n", {absoluteEntry, exe + "b.jar"}},
    };
    for (const Case& c : cases) {
        // The class path does not need the archive resource.
        ChosenResources resources(c.configuration);
        ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
        const Configuration configuration = readConfiguration(store);
        EXPECT_EQ(configuration.classPath, c.expected) << c.configuration;
        std::string text;
        for (const std::string& entry : c.expected) {
            text += entry + cps;
        }
        LaunchPlan plan;
        plan.readClassPath(configuration, "");
        EXPECT_EQ(classPathText(plan, MissingArchive::noEntry), text) << c.configuration;
    }
}

TEST(EmbeddedArchiveTest, ClassPathEntriesAreTracedAndKeepTheirBlanks) {
    ChosenResources resources(std::string("classpath=x\n"));
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    store.setProperty("classpath", " a.jar ;b.jar");
    const Configuration configuration = readConfiguration(store);
    const std::string exe = FileTools::getExecutableDirectory();
    TraceCapture capture;
    LaunchPlan plan;
    plan.readClassPath(configuration, "");
    EXPECT_EQ(classPathText(plan, MissingArchive::noEntry),
              exe + " a.jar " + platform::classPathSeparator + exe + "b.jar" + platform::classPathSeparator);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"ClassPath element 0=" + exe + " a.jar ",
                                                         "ClassPath element 1=" + exe + "b.jar"}));
}

}  // namespace
