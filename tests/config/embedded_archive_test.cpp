// Tests of the embedded archive's temporary copies and of the class path, against real temporary directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "format/resource_ids.h"
#include "format/sha256.h"
#include "helpers/chosen_resources.h"
#include "helpers/fixture_directory.h"
#include "helpers/trace_capture.h"
#include "launch/launch_plan.h"
#include "helpers/variable_override.h"
#include "platform/conventions.h"
#include "platform/environment.h"
#include "platform/resources.h"
#include "support/file_tools.h"
#include "support/string_tools.h"

namespace {

// The length argument keeps all 32 bytes, including the NUL inside the string and the bytes after
// it, so every comparison below also checks that the copy is written and read as binary data
// rather than cut at the first zero byte.
const std::string archive = std::string("PK\3\4 archive bytes \0 with a NUL", 32);

// The user's directory for archive copies below a fixture, while it lives.
class UserDirectoryOverride {
public:
    // Both variables are pointed at the same base, so the user's directory ends up below the
    // fixture whichever of them the platform consults; each VariableOverride gives its variable
    // back when this object is destroyed.
    explicit UserDirectoryOverride(const std::string& base) : local("LOCALAPPDATA", base), cache("XDG_CACHE_HOME", base) {}
    // Builds the archives directory the store is expected to use below a base. The directory name
    // is capitalized where the separator is a backslash and lower case elsewhere. The result ends
    // with a separator so that a relative name can be appended directly.
    static std::string archivesBelow(const std::string& base) {
        return base + platform::directorySeparator + (platform::directorySeparator == '\\' ? "Karvelo" : "karvelo") +
               platform::directorySeparator + "archives" + platform::directorySeparator;
    }

private:
    VariableOverride local, cache;
};

// The copy's expected relative name is the first 32 of the 64 hex digits of the archive's SHA-256,
// then a separator, then the default file name app.jar.
const std::string archiveName =
    format::sha256Hex(reinterpret_cast<const unsigned char*>(archive.data()), archive.size()).substr(0, 32) +
    platform::directorySeparator + "app.jar";

// Only the exact text "true" enables embedding; case, padding, a number, an empty value and "yes"
// all read as false. Reading the configuration creates no copy, so archiveCopyPath stays empty
// until makeArchiveCopy is called.
TEST(EmbeddedArchiveTest, EmbeddedOnlyWhenEmbedjarIsExactlyTrue) {
    // The resources must be chosen before the store is built, because the store reads them in its
    // constructor, as ResourcesAreLookedUpByTheGivenTypeAndIds shows.
    ChosenResources resources(std::string("embedjar=true\n"), archive);
    ChosenStore store;
    EXPECT_TRUE(readConfiguration(store).embedsArchive);
    for (const char* value : {"True", "1", "true ", " true", "TRUE", "", "yes"}) {
        store.setProperty("embedjar", value);
        EXPECT_FALSE(readConfiguration(store).embedsArchive) << value;
    }
    EXPECT_EQ(store.archiveCopyPath(), "");
}

// Two runs, each with a fresh store. The first writes the copy and traces "written"; the second
// finds the same file and traces "reused". Each run emits exactly one trace line, and both runs
// give the same path and content.
TEST(EmbeddedArchiveTest, TheCopyIsKeptInTheUsersDirectoryAndFoundByTheNextRun) {
    FixtureDirectory fixture;
    // The temporary directory points at the fixture root, so the final listing would show any
    // temporary file that had been left behind; only the "user" subdirectory is expected there.
    TemporaryDirectoryOverride temp(fixture.path());
    UserDirectoryOverride user(fixture.path("user"));
    const std::string copy = UserDirectoryOverride::archivesBelow(fixture.path("user")) + archiveName;
    ChosenResources resources(std::string("embedjar=true\n"), archive);
    for (const char* expected : {"Archive copy written: ", "Archive copy reused: "}) {
        ChosenStore store;
        TraceCapture capture;
        std::string reason;
        // makeArchiveCopy reports failure through its return value and fills reason, which goes
        // into the assertion message.
        ASSERT_TRUE(store.makeArchiveCopy(reason)) << reason;
        EXPECT_EQ(store.archiveCopyPath(), copy);
        EXPECT_EQ(FixtureDirectory::read(copy), archive);
        EXPECT_EQ(capture.lines(), std::vector<std::string>{expected + copy});
    }
    // Kept after the runs; nothing in the temporary directory.
    EXPECT_EQ(FixtureDirectory::read(copy), archive);
    EXPECT_EQ(filesIn(fixture.path()), std::vector<std::string>{"user"});
}

// A digest resource takes the place of the computed digest: only its first 32 characters name the
// directory. Here those are the 'a' half of the 64-character value, and the 'b' half is ignored.
// The written content is still the archive itself.
TEST(EmbeddedArchiveTest, TheDigestResourceNamesTheCopy) {
    FixtureDirectory fixture;
    TemporaryDirectoryOverride temp(fixture.path());
    UserDirectoryOverride user(fixture.path("user"));
    ChosenResources resources(std::string("embedjar=true\n"), archive);
    const std::string stored = std::string(32, 'a') + std::string(32, 'b');
    // The digest resource is set before the store is constructed, so the store sees it when it
    // reads its resources.
    platform::setTestResource(format::resourceType, format::archiveDigestId, stored);
    ChosenStore store;
    std::string reason;
    ASSERT_TRUE(store.makeArchiveCopy(reason)) << reason;
    EXPECT_EQ(store.archiveCopyPath(),
              UserDirectoryOverride::archivesBelow(fixture.path("user")) + std::string(32, 'a') + platform::directorySeparator + "app.jar");
    EXPECT_EQ(FixtureDirectory::read(store.archiveCopyPath()), archive);
}

// The name resource names the copy in its directory; a name that could lead elsewhere is refused.
TEST(EmbeddedArchiveTest, TheNameResourceNamesTheCopy) {
    // In each case, stored is the name resource's value, name is the file name expected in the
    // digest directory, and traced is the exact refusal line, or nullptr when the name is
    // accepted.
    struct Case {
        const char* stored;
        const char* name;
        const char* traced;
    };
    // Every refused name falls back to app.jar. The refusals cover a separator in the name, a name
    // of exactly "..", and an empty name, and each gives its own reason in the trace.
    const Case cases[] = {
        {"josm-tested.jar", "josm-tested.jar", nullptr},
        {"../../escape.jar", "app.jar", "Archive name refused (it holds a directory separator): ../../escape.jar"},
        {"..", "app.jar", "Archive name refused (it holds \"..\"): .."},
        {"", "app.jar", "Archive name refused (it is empty or longer than 255 bytes): "},
    };
    // Each case builds its own fixture, overrides and resources inside the loop, so no directory
    // or resource state carries over from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        FixtureDirectory fixture;
        TemporaryDirectoryOverride temp(fixture.path());
        UserDirectoryOverride user(fixture.path("user"));
        ChosenResources resources(std::string("embedjar=true\n"), archive);
        platform::setTestResource(format::resourceType, format::archiveNameId, c.stored);
        ChosenStore store;
        TraceCapture capture;
        std::string reason;
        ASSERT_TRUE(store.makeArchiveCopy(reason)) << reason;
        // No digest resource is set here, so the directory is the computed one; the name resource
        // changes only the file name.
        const std::string directory = archiveName.substr(0, 32);
        EXPECT_EQ(store.archiveCopyPath(),
                  UserDirectoryOverride::archivesBelow(fixture.path("user")) + directory + platform::directorySeparator + c.name);
        EXPECT_EQ(FixtureDirectory::read(store.archiveCopyPath()), archive);
        // When traced is null, this asserts that no line containing "Archive name refused"
        // appears; otherwise the exact refusal line must be present.
        EXPECT_EQ(capture.has(c.traced ? c.traced : "Archive name refused"), c.traced != nullptr);
        // The digest directory must hold only the expected file, so a refused name creates nothing
        // beside the app.jar copy.
        EXPECT_EQ(filesIn(UserDirectoryOverride::archivesBelow(fixture.path("user")) + directory),
                  std::vector<std::string>{c.name});
    }
}

// Only configuration text is chosen, with no archive resource. The copy still succeeds and
// produces an empty file rather than an error.
TEST(EmbeddedArchiveTest, MissingArchiveResourceGivesAnEmptyCopy) {
    FixtureDirectory fixture;
    TemporaryDirectoryOverride temp(fixture.path());
    UserDirectoryOverride user(fixture.path("user"));
    ChosenResources resources(std::string("embedjar=true\n"));
    ChosenStore store;
    std::string reason;
    ASSERT_TRUE(store.makeArchiveCopy(reason)) << reason;
    EXPECT_EQ(FixtureDirectory::read(store.archiveCopyPath()), "");
}

// "user" is a regular file, so no archives directory can be made below it. The store then writes a
// copy of its own into the temporary directory, with a fixed name prefix, and that copy disappears
// when the store is destroyed.
TEST(EmbeddedArchiveTest, WithoutAUserDirectoryTheRunsOwnCopyGoesWithTheStore) {
    FixtureDirectory fixture;
    TemporaryDirectoryOverride temp(fixture.path("temp"));
    // This directory is created because the fallback copy is written straight into it.
    fixture.makeDirectory("temp");
    // A file where the user's directory would be.
    fixture.makeFile("user", "not a directory");
    UserDirectoryOverride user(fixture.path("user"));
    std::string copy;
    {
        ChosenResources resources(std::string("embedjar=true\n"), archive);
        ChosenStore store;
        std::string reason;
        ASSERT_TRUE(store.makeArchiveCopy(reason)) << reason;
        copy = store.archiveCopyPath();
        // rfind(prefix, 0) can only match at position 0, so comparing its result with 0 is a
        // starts-with test.
        EXPECT_EQ(copy.rfind(fixture.path("temp") + platform::directorySeparator + "karvelo-", 0), 0u) << copy;
        EXPECT_EQ(FixtureDirectory::read(copy), archive);
    }
    // Once the store is gone, the fallback copy no longer exists and the temporary directory is
    // empty again.
    EXPECT_FALSE(FileTools::fileExists(copy));
    EXPECT_TRUE(filesIn(fixture.path("temp")).empty());
}

// Runs only under a file size limit smaller than the archive (tests/config/CMakeLists.txt starts it so):
// the system then takes part of the archive and refuses the rest.
TEST(EmbeddedArchiveTest, AShortWriteLeavesNoDamagedCopy) {
    const std::optional<std::string> limit = platform::getEnvironmentVariable("KARVELO_FILE_SIZE_LIMIT");
    if (!limit) {
        GTEST_SKIP() << "KARVELO_FILE_SIZE_LIMIT is not set";
    }
    // The archive is four times the file size limit, so the system accepts only part of the write.
    const std::string big(static_cast<std::size_t>(StringTools::parseInt(*limit)) * 4, 'z');
    FixtureDirectory fixture;
    fixture.makeDirectory("temp");
    TemporaryDirectoryOverride temp(fixture.path("temp"));
    UserDirectoryOverride user(fixture.path("user"));
    ChosenResources resources(std::string("embedjar=true\n"), big);
    ChosenStore store;
    TraceCapture capture;
    std::string reason;
    // The store must report failure, publish no copy path, and say why. The two listings that
    // follow show that no partial file is left in either the user's archives directory or the
    // temporary directory.
    EXPECT_FALSE(store.makeArchiveCopy(reason));
    EXPECT_EQ(store.archiveCopyPath(), "");
    EXPECT_NE(reason.find("cannot write the whole archive"), std::string::npos) << reason;
    EXPECT_TRUE(filesIn(UserDirectoryOverride::archivesBelow(fixture.path("user"))).empty());
    EXPECT_TRUE(filesIn(fixture.path("temp")).empty());
    // No trace line may claim that the copy was written, even though some bytes reached the disk.
    for (const std::string& line : capture.lines()) {
        EXPECT_EQ(line.find("Archive copy written"), std::string::npos) << line;
    }
}

// Turns an expectation written with backslashes into the native separator. For example,
// "lib\\comm.jar" becomes "lib/comm.jar" where the separator is '/'; where it is '\\', the text is
// unchanged.
std::string sep(std::string text) {
    std::replace(text.begin(), text.end(), '\\', platform::directorySeparator);
    return text;
}

// The configuration text writes a backslash doubled; natively the separator is "/".
std::string configurationPath(const std::string& text) {
    // On a backslash platform each backslash is doubled, because the configuration parser turns
    // "\\\\" into one backslash and drops a single one (see the property set escape cases).
    // Elsewhere, forward slashes need no escaping.
    return platform::directorySeparator == '\\' ? StringTools::replaceAll(text, "\\", "\\\\") : sep(text);
}

// Each relative entry is joined to the executable directory, with currentdir inserted between them
// when it is set; currentdir gives the same result with or without a trailing separator.
TEST(EmbeddedArchiveTest, ClassPathIsResolvedAgainstTheExecutableDirectory) {
    const std::string exe = FileTools::getExecutableDirectory();
    const std::string cps = platform::classPathSeparator;
    const std::string absoluteEntry = platform::directorySeparator == '\\' ? "C:\\libs\\x.jar" : "/usr/share/java/x.jar";
    struct Case {
        std::string configuration;
        std::vector<std::string> expected;
    };
    // The configuration always separates entries with ';', while the joined text uses the
    // platform's class path separator. With no classpath key the list is empty, and empty entries
    // between ';' are dropped.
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
        ChosenStore store;
        const Configuration configuration = readConfiguration(store);
        EXPECT_EQ(configuration.classPath, c.expected) << c.configuration;
        // Separators only between the entries.
        std::string text;
        for (const std::string& entry : c.expected) {
            // For entries A and B, text becomes "A" and then "A" + cps + "B"; an empty expected
            // list leaves the text "".
            text += (text.empty() ? "" : cps) + entry;
        }
        LaunchPlan plan;
        plan.readClassPath(configuration, "");
        // With MissingArchive::noEntry, the joined text is expected to hold only the configured
        // entries.
        EXPECT_EQ(classPathText(plan, MissingArchive::noEntry), text) << c.configuration;
    }
}

// The classpath is replaced through setProperty after the store is built but before the
// configuration is read. Blanks around an entry survive both in the joined path and in the trace,
// which numbers entries from 0.
TEST(EmbeddedArchiveTest, ClassPathEntriesAreTracedAndKeepTheirBlanks) {
    ChosenResources resources(std::string("classpath=x\n"));
    ChosenStore store;
    store.setProperty("classpath", " a.jar ;b.jar");
    const Configuration configuration = readConfiguration(store);
    const std::string exe = FileTools::getExecutableDirectory();
    TraceCapture capture;
    LaunchPlan plan;
    plan.readClassPath(configuration, "");
    EXPECT_EQ(classPathText(plan, MissingArchive::noEntry),
              exe + " a.jar " + platform::classPathSeparator + exe + "b.jar");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"ClassPath element 0=" + exe + " a.jar ",
                                                         "ClassPath element 1=" + exe + "b.jar"}));
}

}  // namespace
