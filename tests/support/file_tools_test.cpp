// Tests of the file and system functions against real directories, files and environment variables.
#include "support/file_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "helpers/fixture_directory.h"
#include "platform/conventions.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "support/string_tools.h"

namespace {

bool onWindows() {
    return platform::directorySeparator == '\\';
}

// A path written with backslashes, in the separators of the system under test.
std::string sep(std::string text) {
    // Test data is written once with backslashes; where the separator is '/', each backslash
    // becomes '/', so "C:\\app\\lib" turns into "C:/app/lib", and on Windows the text stays as it
    // is.
    std::replace(text.begin(), text.end(), '\\', platform::directorySeparator);
    return text;
}

TEST(FileToolsTest, ConcPath) {
    struct Case {
        const char* base;
        const char* name;
        const char* expected;
    };
    // joinPath puts one separator between base and name unless base is empty or already ends in
    // one. Name is never examined, so "D:\\other.jar" is appended as plain text, and an empty name
    // still gets the separator ("C:\\app" + "" gives "C:\\app\\").
    const Case cases[] = {
        {"C:\\app", "lib", "C:\\app\\lib"},
        {"C:\\app\\", "lib", "C:\\app\\lib"},
        {"", "lib", "lib"},
        {"C:\\app", "", "C:\\app\\"},
        {"C:\\app\\", "D:\\other.jar", "C:\\app\\D:\\other.jar"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileTools::joinPath(sep(c.base), sep(c.name)), sep(c.expected)) << c.base << " + " << c.name;
    }
    // The other system's separator is an ordinary character.
    const std::string other = onWindows() ? "/" : "\\";
    // Only the system's own separator counts as a trailing one: on Windows "app/" + "lib" gives
    // "app/\\lib".
    EXPECT_EQ(FileTools::joinPath("app" + other, "lib"), "app" + other + platform::directorySeparator + "lib");
}

TEST(FileToolsTest, FileExistsForFilesAndDirectories) {
    FixtureDirectory fixture;
    fixture.makeFile("file.txt", "x");
    fixture.makeDirectory("dir");
    EXPECT_TRUE(FileTools::fileExists(fixture.path("file.txt")));
    EXPECT_TRUE(FileTools::fileExists(fixture.path("dir")));
    EXPECT_TRUE(FileTools::fileExists(fixture.path()));
    EXPECT_FALSE(FileTools::fileExists(fixture.path("missing")));
    // A path that runs through a missing directory reports false, like any other absent path.
    EXPECT_FALSE(FileTools::fileExists(fixture.path("missing/below")));
}

TEST(FileToolsTest, ListFilesGivesEachDirectoryBeforeItsSubdirectoriesDepthFirst) {
    FixtureDirectory fixture;
    fixture.makeFile("a.jar");
    fixture.makeFile("readme.txt");
    fixture.makeFile("sub/b.jar");
    fixture.makeFile("sub/deeper/c.jar");
    fixture.makeDirectory("empty");
    const std::string root = fixture.path();
    // This is the order of a depth-first descent: a.jar in the root comes before everything under
    // sub, and sub/b.jar before sub/deeper/c.jar. readme.txt and the empty directory add nothing.
    const std::vector<std::string> expected = {root + sep("\\a.jar"), root + sep("\\sub\\b.jar"),
                                               root + sep("\\sub\\deeper\\c.jar")};
    EXPECT_EQ(FileTools::listFiles(root, "*.jar"), expected);
    // A directory given with its final separator gets no second one.
    EXPECT_EQ(FileTools::listFiles(fixture.withSeparator(), "*.jar"), expected);
    // The pattern is matched against names in every directory of the tree, so a plain name finds
    // the file at any depth.
    EXPECT_EQ(FileTools::listFiles(root, "c.jar"), std::vector<std::string>{root + sep("\\sub\\deeper\\c.jar")});
    EXPECT_TRUE(FileTools::listFiles(root, "*.zip").empty());
    // A missing start directory yields an empty list, not an error.
    EXPECT_TRUE(FileTools::listFiles(fixture.path("missing"), "*.jar").empty());
}

TEST(FileToolsTest, ListFilesIncludesAMatchingDirectoryAndItsContents) {
    FixtureDirectory fixture;
    fixture.makeFile("x.jar/y.jar");
    const std::string root = fixture.path();
    // A directory whose name matches is listed itself, before its contents, and is still descended
    // into.
    EXPECT_EQ(FileTools::listFiles(root, "*.jar"),
              (std::vector<std::string>{root + sep("\\x.jar"), root + sep("\\x.jar\\y.jar")}));
}

TEST(FileToolsTest, ListFilesDoesNotFollowADirectoryLinkBackIntoTheTree) {
    FixtureDirectory fixture;
    fixture.makeFile("a.jar");
    fixture.makeFile("sub/b.jar");
    std::error_code error;
    // The link points from inside the tree back to its root, so following it would loop. The
    // error_code overload lets the test skip where links cannot be made.
    std::filesystem::create_directory_symlink(fixture.path(), fixture.path("sub/loop.jar"), error);
    if (error) {
        GTEST_SKIP() << "no directory links here: " << error.message();
    }
    const std::string root = fixture.path();
    // The link itself matches like any entry; what lies behind it is not listed again.
    std::vector<std::string> found = FileTools::listFiles(root, "*.jar");
    // Three entries means the link is listed as a match but never entered.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], root + sep("\\a.jar"));
    // Only the root's entry has a fixed place; the order of the two entries in sub is left open,
    // so they are sorted before comparing.
    std::sort(found.begin() + 1, found.end());
    EXPECT_EQ(found[1], root + sep("\\sub\\b.jar"));
    EXPECT_EQ(found[2], root + sep("\\sub\\loop.jar"));
}

TEST(FileToolsTest, MakeTempFileNamePassesOverTakenNamesAndCreatesNothing) {
    FixtureDirectory fixture;
    TemporaryDirectoryOverride temp(fixture.path());
    const std::string dir = fixture.withSeparator();
    // Names are temp<n><suffix>, counted from 0 in the temporary directory. Asking for a name
    // leaves the file uncreated.
    EXPECT_EQ(FileTools::makeTempFileName(".jar"), dir + "temp0.jar");
    EXPECT_FALSE(FileTools::fileExists(dir + "temp0.jar"));

    fixture.makeFile("temp0.jar");
    // Once temp0.jar exists the count moves to temp1.jar. The check is per full name, so temp0.tmp
    // is still free.
    EXPECT_EQ(FileTools::makeTempFileName(".jar"), dir + "temp1.jar");
    // Another suffix is another name.
    EXPECT_EQ(FileTools::makeTempFileName(".tmp"), dir + "temp0.tmp");

    FixtureDirectory other;
    TemporaryDirectoryOverride otherTemp(other.path());
    // A directory of that name takes the name just as a file does.
    other.makeDirectory("temp0.jar");
    EXPECT_EQ(FileTools::makeTempFileName(".jar"), other.withSeparator() + "temp1.jar");
}

TEST(FileToolsTest, LongTemporaryDirectoryIsReadWholeOrReplacedByTheCurrentDirectory) {
    // 700 characters is far beyond MAX_PATH (260). On non-Windows systems "C:/ddd…" is just a long
    // relative name.
    const std::string longDirectory = sep("C:\\") + std::string(700, 'd');
    TemporaryDirectoryOverride temp(longDirectory);
    if (onWindows()) {
        // Windows refuses a temporary directory beyond MAX_PATH; the launcher then uses the current directory.
        const std::string current = std::filesystem::current_path().string();
        EXPECT_EQ(FileTools::makeTempFileName(".jar"), FileTools::joinPath(current, "temp0.jar"));
    } else {
        // Here the long name is used whole, followed by one separator and temp0.jar.
        EXPECT_EQ(FileTools::makeTempFileName(".jar"), longDirectory + platform::directorySeparator + "temp0.jar");
    }
}

// The same with a link made on the Unix side, which a Windows program under Wine cannot make itself
// (tests/config/linked-tree.sh prepares it): root/a.jar, root/sub/b.jar, root/sub/loop.jar -> root.
TEST(FileToolsTest, ListFilesOfATreeWithAUnixLinkBackIntoIt) {
    const std::optional<std::string> root = platform::getEnvironmentVariable("KARVELO_LINKED_TREE");
    // The tree is prepared outside the test, so without the variable the test is skipped, not
    // failed.
    if (!root) {
        GTEST_SKIP() << "KARVELO_LINKED_TREE is not set";
    }
    bool linkSeen = false;
    // The directory listing is checked first for how the link is reported, so a wrong listFiles
    // result can be told apart from a link reported otherwise.
    for (const platform::DirectoryEntry& entry : platform::listDirectory(*root + sep("\\sub\\"), "loop.jar")) {
        // Wine reports a Unix link to a directory as a directory that is a reparse point.
        EXPECT_TRUE(entry.isDirectory);
        EXPECT_TRUE(entry.isLink);
        linkSeen = true;
    }
    // Without this the loop above would pass vacuously if the link were missing.
    EXPECT_TRUE(linkSeen);
    std::vector<std::string> found = FileTools::listFiles(*root, "*.jar");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], *root + sep("\\a.jar"));
    std::sort(found.begin() + 1, found.end());
    EXPECT_EQ(found[1], *root + sep("\\sub\\b.jar"));
    EXPECT_EQ(found[2], *root + sep("\\sub\\loop.jar"));
}

TEST(FileToolsTest, CreateTempFileCreatesTheNextFreeNameExclusively) {
    FixtureDirectory fixture;
    TemporaryDirectoryOverride temp(fixture.path());
    // temp0.jar is a file and temp1.jar a directory, so the first free name is temp2.jar. The
    // file's contents are checked later to show that an existing file is not overwritten.
    fixture.makeFile("temp0.jar", "someone else's");
    fixture.makeDirectory("temp1.jar");
    FileTools::TempFile created = FileTools::createTempFile(".jar");
    ASSERT_TRUE(created.file.isOpen());
    EXPECT_EQ(created.path, fixture.withSeparator() + "temp2.jar");
    EXPECT_TRUE(created.file.writeAll("abc", 3));
    EXPECT_TRUE(created.file.close());
    EXPECT_EQ(FixtureDirectory::read(created.path), "abc");
    EXPECT_EQ(FixtureDirectory::read(fixture.path("temp0.jar")), "someone else's");

    // The file now exists, so the next call takes the next name; the probe's way is to keep only the path.
    const std::string next = FileTools::createTempFile(".jar").path;
    EXPECT_EQ(next, fixture.withSeparator() + "temp3.jar");
    EXPECT_TRUE(FileTools::fileExists(next));
    EXPECT_EQ(FixtureDirectory::read(next), "");
}

TEST(FileToolsTest, CreateTempFileInADirectoryThatTakesNoFilesGivesUp) {
    FixtureDirectory fixture;
    const std::string missing = fixture.path("missing");
    TemporaryDirectoryOverride temp(missing);
    // The temporary directory does not exist, so creation fails. The file stays closed, the path
    // still names the first candidate, temp0.jar, and the directory is not made.
    FileTools::TempFile created = FileTools::createTempFile(".jar");
    EXPECT_FALSE(created.file.isOpen());
    EXPECT_EQ(created.path, missing + platform::directorySeparator + "temp0.jar");
    EXPECT_FALSE(FileTools::fileExists(missing));
}

TEST(FileToolsTest, ExecutableDirectoryAndFileName) {
    const std::string directory = FileTools::getExecutableDirectory();
    const std::string name = FileTools::getExecutableFileName();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), platform::directorySeparator);
    EXPECT_EQ(name.find(platform::directorySeparator), std::string::npos);
    // The directory ends in a separator and the name has none, so plain concatenation names the
    // running test binary.
    EXPECT_TRUE(FileTools::fileExists(directory + name));
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    // equivalent compares the files, not the texts.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(directory + name),
                                            std::filesystem::path(directory) / name));
}

TEST(FileToolsTest, ComputerNameIsTheSystemsName) {
    const std::string name = FileTools::getComputerName();
    ASSERT_FALSE(name.empty());
    if (onWindows()) {
        // The system publishes the same NetBIOS name in the environment.
        EXPECT_EQ(name, platform::getEnvironmentVariable("COMPUTERNAME").value_or(""));
    } else {
        // The kernel's hostname file gives the expected name; getline drops its newline.
        std::ifstream hostname("/proc/sys/kernel/hostname");
        std::string expected;
        std::getline(hostname, expected);
        EXPECT_EQ(name, expected);
    }
}

}  // namespace
