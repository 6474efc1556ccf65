// Tests of the embedded archive's copy: the user's directory, reuse, replacement, the run's private
// directory, cleanup of old copies and of ended runs, against real directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "config/archive_copy.h"
#include "format/sha256.h"
#include "helpers/fixture_directory.h"
#include "helpers/trace_capture.h"
#include "platform/conventions.h"
#include "platform/files.h"
#include "platform/user_files.h"

namespace {

const std::string archive = std::string("PK\3\4 archive bytes \0 with a NUL", 32);
const unsigned char* archiveBytes() { return reinterpret_cast<const unsigned char*>(archive.data()); }
const std::string digest = format::sha256Hex(archiveBytes(), archive.size());
const std::string copyName = digest.substr(0, 32) + ".jar";

void setAge(const std::string& path, std::chrono::hours age) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
}

struct Places {
    FixtureDirectory fixture;
    Places() {
        fixture.makeDirectory("user");
        fixture.makeDirectory("temp");
    }
    std::string user() const { return fixture.path("user") + platform::directorySeparator; }
    std::string temp() const { return fixture.path("temp") + platform::directorySeparator; }
    ArchiveCopy::Places places(bool withUser = true) const {
        ArchiveCopy::Places result;
        if (withUser) {
            result.userDirectory = user();
        } else {
            result.userDirectoryReason = "no user directory";
        }
        result.temporaryDirectory = temp();
        return result;
    }
};

TEST(ArchiveCopyTest, TheNameIsTheDigestsFirst32HexDigits) {
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_EQ(ArchiveCopy::fileName(digest), digest.substr(0, 32) + ".jar");
}

// What is at the copy's name before the start, and what the start does with it.
TEST(ArchiveCopyTest, AFileAtTheNameIsReusedOnlyWhenItIsACompleteCopy) {
    struct Case {
        const char* what;
        std::string existing;  // content at the name; "-" for nothing, "/" for a directory
        bool reused;
    };
    const Case cases[] = {
        {"nothing there", "-", false},
        {"a complete copy", archive, true},
        {"a shorter file", archive.substr(0, 10), false},
        {"a longer file", archive + "x", false},
        {"an empty file", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Places dirs;
        const std::string path = dirs.user() + copyName;
        if (c.existing != "-") {
            dirs.fixture.makeFile("user/" + copyName, c.existing);
            setAge(path, std::chrono::hours(48));
        }
        TraceCapture capture;
        const ArchiveCopy copy = ArchiveCopy::make(archiveBytes(), archive.size(), digest, dirs.places());
        ASSERT_TRUE(copy.ready()) << copy.failure();
        EXPECT_EQ(copy.path(), path);
        EXPECT_EQ(FixtureDirectory::read(path), archive);
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{std::string(c.reused ? "Archive copy reused: " : "Archive copy written: ") + path});
        // Used now: its modification time is today's.
        EXPECT_LT(std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(path),
                  std::chrono::hours(1));
        EXPECT_EQ(filesIn(dirs.fixture.path("user")), std::vector<std::string>{copyName});
        EXPECT_TRUE(filesIn(dirs.fixture.path("temp")).empty());
    }
}

TEST(ArchiveCopyTest, AMissingOrMalformedDigestIsComputed) {
    for (const std::string& given : {std::string(), std::string("nonsense"), std::string(64, 'G'), digest}) {
        Places dirs;
        const ArchiveCopy copy = ArchiveCopy::make(archiveBytes(), archive.size(), given, dirs.places());
        EXPECT_EQ(copy.path(), dirs.user() + copyName) << given;
    }
}

TEST(ArchiveCopyTest, ACopyStaysAfterTheRunAndTheNextRunReusesIt) {
    Places dirs;
    {
        const ArchiveCopy first = ArchiveCopy::make(archiveBytes(), archive.size(), digest, dirs.places());
        ASSERT_TRUE(first.ready());
    }
    TraceCapture capture;
    const ArchiveCopy second = ArchiveCopy::make(archiveBytes(), archive.size(), digest, dirs.places());
    EXPECT_TRUE(capture.has("Archive copy reused: " + dirs.user() + copyName));
    EXPECT_EQ(filesIn(dirs.fixture.path("user")), std::vector<std::string>{copyName});
}

TEST(ArchiveCopyTest, ADirectoryAtTheNameSendsTheCopyToAPrivateRunDirectoryRemovedAtTheEnd) {
    Places dirs;
    dirs.fixture.makeDirectory("user/" + copyName);
    std::string path;
    {
        TraceCapture capture;
        const ArchiveCopy copy = ArchiveCopy::make(archiveBytes(), archive.size(), digest, dirs.places());
        ASSERT_TRUE(copy.ready()) << copy.failure();
        path = copy.path();
        const std::vector<std::string> inTemp = filesIn(dirs.fixture.path("temp"));
        ASSERT_EQ(inTemp.size(), 1u);
        EXPECT_EQ(inTemp[0].substr(0, 8), "karvelo-");
        EXPECT_GT(inTemp[0].size(), 8u + 6u);
        EXPECT_EQ(path, dirs.temp() + inTemp[0] + platform::directorySeparator + copyName);
        EXPECT_EQ(FixtureDirectory::read(path), archive);
        EXPECT_TRUE(capture.has("Archive copy written: " + path));
        // Nothing unfinished is left beside the directory that is in the way.
        EXPECT_EQ(filesIn(dirs.fixture.path("user")), std::vector<std::string>{copyName});
    }
    EXPECT_FALSE(platform::pathExists(path));
    EXPECT_TRUE(filesIn(dirs.fixture.path("temp")).empty());
}

TEST(ArchiveCopyTest, WithoutAUserDirectoryTheRunDirectoryIsUsed) {
    Places dirs;
    {
        const ArchiveCopy copy = ArchiveCopy::make(archiveBytes(), archive.size(), digest, dirs.places(false));
        ASSERT_TRUE(copy.ready());
        EXPECT_EQ(copy.path().substr(0, dirs.temp().size() + 8), dirs.temp() + "karvelo-");
    }
    EXPECT_TRUE(filesIn(dirs.fixture.path("temp")).empty());
}

// A copy under a path holding the class path separator would reach the VM as two entries, one of
// them empty (the current directory): such a place is passed over for the next.
TEST(ArchiveCopyTest, APlaceWhosePathHoldsTheClassPathSeparatorIsPassedOver) {
    FixtureDirectory fixture;
    const std::string sep = platform::classPathSeparator;
    fixture.makeDirectory("user" + sep + sep + "v2");
    fixture.makeDirectory("temp");
    ArchiveCopy::Places places;
    places.userDirectory = fixture.path("user" + sep + sep + "v2") + platform::directorySeparator;
    places.temporaryDirectory = fixture.path("temp") + platform::directorySeparator;
    {
        TraceCapture capture;
        const ArchiveCopy copy = ArchiveCopy::make(archiveBytes(), archive.size(), digest, places);
        ASSERT_TRUE(copy.ready()) << copy.failure();
        EXPECT_EQ(copy.path().substr(0, places.temporaryDirectory.size() + 8), places.temporaryDirectory + "karvelo-");
        EXPECT_TRUE(filesIn(fixture.path("user" + sep + sep + "v2")).empty());
        EXPECT_TRUE(capture.has("Archive copy not kept for the user: its place " + *places.userDirectory +
                                " holds the class path separator"));
    }
    // With no place left, no copy at all.
    places.temporaryDirectory = *places.userDirectory;
    const ArchiveCopy none = ArchiveCopy::make(archiveBytes(), archive.size(), digest, places);
    EXPECT_FALSE(none.ready());
    EXPECT_TRUE(filesIn(fixture.path("user" + sep + sep + "v2")).empty());
}

TEST(ArchiveCopyTest, WhenNoPlaceTakesTheCopyThereIsNoneAndAReason) {
    FixtureDirectory fixture;
    ArchiveCopy::Places places;
    places.userDirectoryReason = "no user directory";
    places.temporaryDirectory = fixture.path("missing") + platform::directorySeparator;
    const ArchiveCopy copy = ArchiveCopy::make(archiveBytes(), archive.size(), digest, places);
    EXPECT_FALSE(copy.ready());
    EXPECT_EQ(copy.path(), "");
    EXPECT_NE(copy.failure().find("no user directory; "), std::string::npos) << copy.failure();
    EXPECT_NE(copy.failure().find("missing"), std::string::npos) << copy.failure();
    EXPECT_FALSE(platform::pathExists(fixture.path("missing")));
}

TEST(ArchiveCopyTest, WritingACopyRemovesCopiesUnusedFor30DaysButNotOthersOrHeldOnes) {
    Places dirs;
    const std::string old = dirs.user() + "0123456789abcdef0123456789abcdef.jar";
    const std::string recent = dirs.user() + "fedcba9876543210fedcba9876543210.jar";
    const std::string heldOld = dirs.user() + "11111111111111111111111111111111.jar";
    const std::string abandonedPart = dirs.user() + copyName + ".abcdefghij.part";
    const std::string otherFile = dirs.user() + "notes.txt";
    for (const std::string& path : {old, recent, heldOld, abandonedPart, otherFile}) {
        dirs.fixture.makeFile("user/" + std::filesystem::path(path).filename().string(), "x");
    }
    setAge(old, std::chrono::hours(31 * 24));
    setAge(recent, std::chrono::hours(29 * 24));
    setAge(heldOld, std::chrono::hours(40 * 24));
    setAge(abandonedPart, std::chrono::hours(25));
    setAge(otherFile, std::chrono::hours(40 * 24));
    platform::HeldPath inUse = platform::holdFile(heldOld);
    ASSERT_TRUE(inUse.held());
    const ArchiveCopy copy = ArchiveCopy::make(archiveBytes(), archive.size(), digest, dirs.places());
    ASSERT_TRUE(copy.ready());
    std::vector<std::string> expected{"11111111111111111111111111111111.jar", copyName,
                                      "fedcba9876543210fedcba9876543210.jar", "notes.txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(dirs.fixture.path("user")), expected);
}

TEST(ArchiveCopyTest, AReusedCopyDoesNotSweepTheDirectory) {
    Places dirs;
    dirs.fixture.makeFile("user/" + copyName, archive);
    const std::string old = dirs.user() + "0123456789abcdef0123456789abcdef.jar";
    dirs.fixture.makeFile("user/0123456789abcdef0123456789abcdef.jar", "x");
    setAge(old, std::chrono::hours(31 * 24));
    const ArchiveCopy copy = ArchiveCopy::make(archiveBytes(), archive.size(), digest, dirs.places());
    ASSERT_TRUE(copy.ready());
    EXPECT_TRUE(platform::pathExists(old));
}

TEST(ArchiveCopyTest, RunDirectoriesOfEndedRunsGoAndThoseOfRunningOnesStay) {
    Places dirs;
    // An ended run: nobody holds its directory any more.
    dirs.fixture.makeFile("temp/karvelo-ended1234567/" + copyName, archive);
    dirs.fixture.makeFile("temp/karvelo-notarun.txt", "a file, not a run directory");
    // Directories that only begin like a run's are somebody else's.
    dirs.fixture.makeFile("temp/karvelo-fixture-12/x", "another program's");
    dirs.fixture.makeFile("temp/karvelo-ABCDEFGHIJKL/x", "another program's");
    dirs.fixture.makeFile("temp/other/" + copyName, archive);
    std::string reason;
    platform::RunDirectory running = platform::createRunDirectory(dirs.temp(), "karvelo-", reason);
    ASSERT_TRUE(running.hold.held()) << reason;
    dirs.fixture.makeFile("temp/" + std::filesystem::path(running.path).parent_path().filename().string() + "/" + copyName,
                          archive);
    platform::removeEndedRunDirectories(dirs.temp(), "karvelo-");
    const std::string runningName = std::filesystem::path(running.path).parent_path().filename().string();
    std::vector<std::string> expected{runningName, "karvelo-ABCDEFGHIJKL", "karvelo-fixture-12", "karvelo-notarun.txt", "other"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(dirs.fixture.path("temp")), expected);
    running.hold.release();
    platform::removeEndedRunDirectories(dirs.temp(), "karvelo-");
    EXPECT_EQ(filesIn(dirs.fixture.path("temp")),
              (std::vector<std::string>{"karvelo-ABCDEFGHIJKL", "karvelo-fixture-12", "karvelo-notarun.txt", "other"}));
}

TEST(ArchiveCopyTest, AnEmptyArchiveGivesAnEmptyCopy) {
    Places dirs;
    const ArchiveCopy copy = ArchiveCopy::make(nullptr, 0, "", dirs.places());
    ASSERT_TRUE(copy.ready()) << copy.failure();
    EXPECT_EQ(FixtureDirectory::read(copy.path()), "");
    EXPECT_EQ(copy.path(), dirs.user() + ArchiveCopy::fileName(format::sha256Hex(nullptr, 0)));
}

}  // namespace
