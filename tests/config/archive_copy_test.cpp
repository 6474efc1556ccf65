// Tests of the embedded archive's copy: its directory in the user's directory, reuse, replacement, the
// run's private directory, cleanup of old copies and of ended runs, against real directories.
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

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The std::string(const char*, 32) form keeps embedded NULs. The literal is 31 characters plus its
// terminator, so the archive is 32 bytes with two NULs, and a copy must match them byte for byte.
const std::string archive = std::string("PK\3\4 archive bytes \0 with a NUL", 32);
const unsigned char* archiveBytes() { return reinterpret_cast<const unsigned char*>(archive.data()); }
const std::string digest = format::sha256Hex(archiveBytes(), archive.size());
// The copy's directory is the digest's first 32 hex digits, as the first test below checks against
// directoryName.
const std::string copyDirectory = digest.substr(0, 32);
const std::string copyName = "app.jar";
const char sep = platform::directorySeparator;

// setAge sets the modification time to age before now. The reuse and sweep tests age files and
// directories with it.
void setAge(const std::string& path, std::chrono::hours age) {
#ifdef _WIN32
    // The C runtime behind std::filesystem opens no directory for its times: that needs backup semantics.
    HANDLE handle = CreateFileW(std::filesystem::u8path(path).wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << path;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER when;
    when.LowPart = now.dwLowDateTime;
    when.HighPart = now.dwHighDateTime;
    // FILETIME counts 100-nanosecond units, so the age in seconds is multiplied by 10,000,000: 48
    // hours is 172,800 s, or 1,728,000,000,000 units.
    when.QuadPart -= static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::seconds>(age).count()) * 10000000ULL;
    const FILETIME modified{when.LowPart, when.HighPart};
    EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &modified)) << path;
    CloseHandle(handle);
#else
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
#endif
}

// Places gives each test fresh user and temp directories in a fixture of its own. user() and
// temp() end with the separator, as every place handed to make here does.
struct Places {
    FixtureDirectory fixture;
    Places() {
        fixture.makeDirectory("user");
        fixture.makeDirectory("temp");
    }
    std::string user() const { return fixture.path("user") + platform::directorySeparator; }
    std::string temp() const { return fixture.path("temp") + platform::directorySeparator; }
    // places(false) gives a reason in place of the user directory, so make has only temp.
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

// A SHA-256 in hex is 64 digits, and the directory keeps half of them.
TEST(ArchiveCopyTest, TheDirectoryIsTheDigestsFirst32HexDigits) {
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_EQ(ArchiveCopy::directoryName(digest), digest.substr(0, 32));
}

// Each copy in a directory of its own, under the archive's own name: an application looking beside
// its JAR finds no other application's, and one reading its JAR's name reads its own.
TEST(ArchiveCopyTest, EachCopyHasADirectoryOfItsOwnUnderItsName) {
    Places dirs;
    const std::string other = std::string("PK\5\6 another application");
    const auto otherBytes = reinterpret_cast<const unsigned char*>(other.data());
    const std::string otherDirectory = format::sha256Hex(otherBytes, other.size()).substr(0, 32);
    TraceCapture capture;
    std::string firstWhy;
    ArchiveCopy first;
    // The first copy keeps the name it is given, ant-launcher.jar, inside its digest's directory.
    // The second has no digest, so one is computed, and it gets the default name app.jar.
    const bool firstMade =
        first.make(archiveBytes(), archive.size(), digest, dirs.places(), "ant-launcher.jar", "Archive copy", firstWhy);
    std::string secondWhy;
    ArchiveCopy second;
    const bool secondMade =
        second.make(otherBytes, other.size(), "", dirs.places(), format::defaultArchiveName, "Archive copy", secondWhy);
    ASSERT_TRUE(firstMade && secondMade);
    EXPECT_EQ(first.path(), dirs.user() + copyDirectory + sep + "ant-launcher.jar");
    EXPECT_EQ(second.path(), dirs.user() + otherDirectory + sep + "app.jar");
    // Each make logs exactly one line, in call order.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Archive copy written: " + first.path(),
                                                        "Archive copy written: " + second.path()}));
    EXPECT_EQ(filesIn(dirs.fixture.path("user/" + copyDirectory)), std::vector<std::string>{"ant-launcher.jar"});
    EXPECT_EQ(filesIn(dirs.fixture.path("user/" + otherDirectory)), std::vector<std::string>{"app.jar"});
    EXPECT_EQ(FixtureDirectory::read(first.path()), archive);
}

// What is at the copy's name before the start, and what the start does with it.
TEST(ArchiveCopyTest, AFileAtTheNameIsReusedOnlyWhenItIsACompleteCopy) {
    struct Case {
        const char* what;
        std::string existing;  // content at the name; "-" for nothing, "/" for a directory
        bool reused;
    };
    // Same size as the archive, one byte different: a check by size alone would reuse it.
    std::string lastByte = archive;
    lastByte.back() = 'x';
    const Case cases[] = {
        {"nothing there", "-", false},
        {"a complete copy", archive, true},
        {"a shorter file", archive.substr(0, 10), false},
        {"a longer file", archive + "x", false},
        {"an empty file", "", false},
        // What a power loss leaves of a copy renamed before its bytes reached the disk.
        {"zeros of the archive's size", std::string(archive.size(), '\0'), false},
        {"the archive's size, its last byte changed", lastByte, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Places dirs;
        const std::string path = dirs.user() + copyDirectory + sep + copyName;
        if (c.existing != "-") {
            dirs.fixture.makeFile("user/" + copyDirectory + "/" + copyName, c.existing);
            // The existing file is made 48 hours old so the later time check shows that even a
            // reused copy is touched.
            setAge(path, std::chrono::hours(48));
        }
        TraceCapture capture;
        std::string why;
        ArchiveCopy copy;
        ASSERT_TRUE(copy.make(archiveBytes(), archive.size(), digest, dirs.places(), format::defaultArchiveName,
                              "Archive copy", why))
            << why;
        // In every case the copy ends at the same name with the archive's bytes, and its one trace
        // line tells reused from written.
        EXPECT_EQ(copy.path(), path);
        EXPECT_EQ(FixtureDirectory::read(path), archive);
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{std::string(c.reused ? "Archive copy reused: " : "Archive copy written: ") + path});
        // Used now: its modification time is today's.
        EXPECT_LT(std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(path),
                  std::chrono::hours(1));
        // There is no second directory, no leftover beside the copy and nothing in temp: a
        // replaced file is replaced at its own name.
        EXPECT_EQ(filesIn(dirs.fixture.path("user")), std::vector<std::string>{copyDirectory});
        EXPECT_EQ(filesIn(dirs.fixture.path("user/" + copyDirectory)), std::vector<std::string>{copyName});
        EXPECT_TRUE(filesIn(dirs.fixture.path("temp")).empty());
    }
}

// Only the last 64 KiB are compared: a large archive's copy is not read whole at every start.
TEST(ArchiveCopyTest, ALargeCopyIsCheckedOverItsLast64KiB) {
    // 200 KiB is 204,800 bytes. Every seventh byte is varied so the content is not uniform.
    std::string large(200 * 1024, 'z');
    for (std::size_t i = 0; i < large.size(); i += 7) {
        large[i] = static_cast<char>('a' + i % 13);
    }
    const auto bytes = reinterpret_cast<const unsigned char*>(large.data());
    const std::string name = format::sha256Hex(bytes, large.size()).substr(0, 32) + "/app.jar";
    struct Case {
        const char* what;
        std::size_t changedAt;
        bool reused;
    };
    // The window starts at 204,800 − 65,536 = 139,264. A change there is seen and the file is
    // rewritten. A change at 139,263 lies outside, so the stale file is reused.
    const Case cases[] = {
        {"the first byte of the last 64 KiB changed", large.size() - 64 * 1024, false},
        {"the byte before the last 64 KiB changed", large.size() - 64 * 1024 - 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Places dirs;
        std::string existing = large;
        existing[c.changedAt] = '!';
        dirs.fixture.makeFile("user/" + name, existing);
        TraceCapture capture;
        std::string why;
        ArchiveCopy copy;
        ASSERT_TRUE(copy.make(bytes, large.size(), "", dirs.places(), format::defaultArchiveName, "Archive copy", why));
        EXPECT_EQ(capture.has("Archive copy reused: " + copy.path()), c.reused);
        // A reused file keeps its changed byte, so it equals large only when it was rewritten.
        EXPECT_EQ(FixtureDirectory::read(copy.path()) == large, !c.reused);
    }
}

TEST(ArchiveCopyTest, AMissingOrMalformedDigestIsComputed) {
    // An empty digest, a short one and a 64-character non-hex one are all set aside. Each case
    // lands in the directory of the computed digest, the same as the correct digest gives.
    for (const std::string& given : {std::string(), std::string("nonsense"), std::string(64, 'G'), digest}) {
        Places dirs;
        std::string why;
        ArchiveCopy copy;
        ASSERT_TRUE(copy.make(archiveBytes(), archive.size(), given, dirs.places(), format::defaultArchiveName,
                              "Archive copy", why))
            << why;
        EXPECT_EQ(copy.path(), dirs.user() + copyDirectory + sep + copyName) << given;
    }
}

// The first ArchiveCopy goes out of scope before the second make, so a copy in the user's
// directory outlives its object.
TEST(ArchiveCopyTest, ACopyStaysAfterTheRunAndTheNextRunReusesIt) {
    Places dirs;
    {
        std::string firstWhy;
        ArchiveCopy first;
        ASSERT_TRUE(first.make(archiveBytes(), archive.size(), digest, dirs.places(), format::defaultArchiveName,
                               "Archive copy", firstWhy));
    }
    TraceCapture capture;
    std::string secondWhy;
    ArchiveCopy second;
    ASSERT_TRUE(second.make(archiveBytes(), archive.size(), digest, dirs.places(), format::defaultArchiveName,
                            "Archive copy", secondWhy))
        << secondWhy;
    EXPECT_TRUE(capture.has("Archive copy reused: " + dirs.user() + copyDirectory + sep + copyName));
    EXPECT_EQ(filesIn(dirs.fixture.path("user/" + copyDirectory)), std::vector<std::string>{copyName});
}

TEST(ArchiveCopyTest, ADirectoryAtTheNameSendsTheCopyToAPrivateRunDirectoryRemovedAtTheEnd) {
    Places dirs;
    // A directory at the copy's name blocks it, so make falls back to temp.
    dirs.fixture.makeDirectory("user/" + copyDirectory + "/" + copyName);
    std::string path;
    {
        TraceCapture capture;
        std::string why;
        ArchiveCopy copy;
        ASSERT_TRUE(copy.make(archiveBytes(), archive.size(), digest, dirs.places(), format::defaultArchiveName,
                              "Archive copy", why))
            << why;
        path = copy.path();
        const std::vector<std::string> inTemp = filesIn(dirs.fixture.path("temp"));
        ASSERT_EQ(inTemp.size(), 1u);
        // The run directory is named karvelo- followed by more than six characters.
        EXPECT_EQ(inTemp[0].substr(0, 8), "karvelo-");
        EXPECT_GT(inTemp[0].size(), 8u + 6u);
        EXPECT_EQ(path, dirs.temp() + inTemp[0] + platform::directorySeparator + copyName);
        EXPECT_EQ(FixtureDirectory::read(path), archive);
        EXPECT_TRUE(capture.has("Archive copy written: " + path));
        // The launcher's mark beside the copy.
        EXPECT_EQ(filesIn(dirs.fixture.path("temp/" + inTemp[0])), (std::vector<std::string>{copyName, "karvelo-run"}));
        // Nothing unfinished is left beside the directory that is in the way.
        EXPECT_EQ(filesIn(dirs.fixture.path("user/" + copyDirectory)), std::vector<std::string>{copyName});
    }
    // Leaving the scope removed the run directory together with the copy and its mark.
    EXPECT_FALSE(platform::pathExists(path));
    EXPECT_TRUE(filesIn(dirs.fixture.path("temp")).empty());
}

TEST(ArchiveCopyTest, WithoutAUserDirectoryTheRunDirectoryIsUsed) {
    Places dirs;
    {
        std::string why;
        ArchiveCopy copy;
        ASSERT_TRUE(copy.make(archiveBytes(), archive.size(), digest, dirs.places(false), format::defaultArchiveName,
                              "Archive copy", why));
        // A substr of the prefix's length compares the path's start with temp plus karvelo-. After
        // the scope, temp is empty again.
        EXPECT_EQ(copy.path().substr(0, dirs.temp().size() + 8), dirs.temp() + "karvelo-");
    }
    EXPECT_TRUE(filesIn(dirs.fixture.path("temp")).empty());
}

// A copy under a path holding the class path separator would reach the VM as two entries, one of
// them empty (the current directory): such a place is passed over for the next.
TEST(ArchiveCopyTest, APlaceWhosePathHoldsTheClassPathSeparatorIsPassedOver) {
    FixtureDirectory fixture;
    // The user directory's name holds the platform's class path separator twice.
    const std::string sep = platform::classPathSeparator;
    fixture.makeDirectory("user" + sep + sep + "v2");
    fixture.makeDirectory("temp");
    ArchiveCopy::Places places;
    places.userDirectory = fixture.path("user" + sep + sep + "v2") + platform::directorySeparator;
    places.temporaryDirectory = fixture.path("temp") + platform::directorySeparator;
    {
        TraceCapture capture;
        std::string why;
        ArchiveCopy copy;
        ASSERT_TRUE(
            copy.make(archiveBytes(), archive.size(), digest, places, format::defaultArchiveName, "Archive copy", why))
            << why;
        // The copy went to temp, nothing was written under the rejected place, and the trace names
        // that place.
        EXPECT_EQ(copy.path().substr(0, places.temporaryDirectory.size() + 8), places.temporaryDirectory + "karvelo-");
        EXPECT_TRUE(filesIn(fixture.path("user" + sep + sep + "v2")).empty());
        EXPECT_TRUE(capture.has("Archive copy not kept for the user: its place " + *places.userDirectory +
                                " holds the class path separator"));
    }
    // With no place left, no copy at all.
    places.temporaryDirectory = *places.userDirectory;
    // Temp now points at the same rejected place, so no place is left.
    std::string noneWhy;
    ArchiveCopy none;
    EXPECT_FALSE(
        none.make(archiveBytes(), archive.size(), digest, places, format::defaultArchiveName, "Archive copy", noneWhy));
    EXPECT_TRUE(filesIn(fixture.path("user" + sep + sep + "v2")).empty());
}

// Neither place can take the copy. why joins the user directory's reason, then "; ", then the temp
// failure naming the missing path, which make does not create.
TEST(ArchiveCopyTest, WhenNoPlaceTakesTheCopyThereIsNoneAndAReason) {
    FixtureDirectory fixture;
    ArchiveCopy::Places places;
    places.userDirectoryReason = "no user directory";
    places.temporaryDirectory = fixture.path("missing") + platform::directorySeparator;
    std::string why;
    ArchiveCopy copy;
    EXPECT_FALSE(
        copy.make(archiveBytes(), archive.size(), digest, places, format::defaultArchiveName, "Archive copy", why));
    EXPECT_EQ(copy.path(), "");
    EXPECT_NE(why.find("no user directory; "), std::string::npos) << why;
    EXPECT_NE(why.find("missing"), std::string::npos) << why;
    EXPECT_FALSE(platform::pathExists(fixture.path("missing")));
}

// Whole copy directories go when their copy has not been used for 30 days; unfinished copies after a
// day; a held copy, other files and copies of the earlier layout younger than 30 days stay.
TEST(ArchiveCopyTest, WritingACopyRemovesCopiesUnusedFor30DaysButNotOthersOrHeldOnes) {
    Places dirs;
    struct Entry {
        std::string path;  // below the user's directory
        int ageHours;
        bool stays;
    };
    // Names of 32 hex digits stand for copy directories. Every directory made here is aged 40 days
    // below.
    const std::string old = "0123456789abcdef0123456789abcdef";
    const std::string recent = "fedcba9876543210fedcba9876543210";
    const std::string held = "11111111111111111111111111111111";
    const std::string abandoned = "22222222222222222222222222222222";
    const std::string emptyOld = "33333333333333333333333333333333";
    // A 31-day copy goes with its directory, a 29-day one stays, a held 40-day one stays, and a
    // 25-hour .part file goes. notes.txt stays. The flat .jar files of the earlier layout follow
    // the same 30-day and one-day rules.
    const Entry entries[] = {
        {old + "/josm.jar", 31 * 24, false},
        {recent + "/app.jar", 29 * 24, true},
        {held + "/app.jar", 40 * 24, true},
        {abandoned + "/app.jar.abcdefghij.part", 25, false},
        {"notes.txt", 40 * 24, true},
        {"44444444444444444444444444444444.jar", 31 * 24, false},
        {"55555555555555555555555555555555.jar", 29 * 24, true},
        {"66666666666666666666666666666666.jar.abcdefghij.part", 25, false},
    };
    for (const Entry& e : entries) {
        dirs.fixture.makeFile("user/" + e.path, "x");
        setAge(dirs.fixture.path("user/" + e.path), std::chrono::hours(e.ageHours));
    }
    dirs.fixture.makeDirectory("user/" + emptyOld);
    dirs.fixture.makeDirectory("user/not-a-copy");
    // Every directory is 40 days old, so recent stays only because its copy's time counts, not the
    // directory's. emptyOld has no copy and goes, while not-a-copy stays for its name.
    for (const std::string& directory : {old, recent, held, abandoned, emptyOld, std::string("not-a-copy")}) {
        setAge(dirs.fixture.path("user/" + directory), std::chrono::hours(40 * 24));
    }
    // inUse keeps held's app.jar held until the test ends, across the make below.
    platform::HeldPath inUse = platform::holdFile(dirs.fixture.path("user/" + held + "/app.jar"));
    ASSERT_TRUE(inUse.held());
    std::string why;
    ArchiveCopy copy;
    ASSERT_TRUE(copy.make(archiveBytes(), archive.size(), digest, dirs.places(), format::defaultArchiveName,
                          "Archive copy", why));
    // The new copy's directory joins the survivors. expected is sorted to match filesIn's order.
    std::vector<std::string> expected{held, copyDirectory, recent, "55555555555555555555555555555555.jar", "not-a-copy",
                                      "notes.txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(dirs.fixture.path("user")), expected);
    EXPECT_EQ(filesIn(dirs.fixture.path("user/" + held)), std::vector<std::string>{"app.jar"});
}

// Only writing a copy sweeps: reusing the existing one leaves even a 31-day-old copy in place.
TEST(ArchiveCopyTest, AReusedCopyDoesNotSweepTheDirectory) {
    Places dirs;
    dirs.fixture.makeFile("user/" + copyDirectory + "/" + copyName, archive);
    const std::string old = dirs.user() + "0123456789abcdef0123456789abcdef" + sep + "app.jar";
    dirs.fixture.makeFile("user/0123456789abcdef0123456789abcdef/app.jar", "x");
    setAge(old, std::chrono::hours(31 * 24));
    std::string why;
    ArchiveCopy copy;
    ASSERT_TRUE(copy.make(archiveBytes(), archive.size(), digest, dirs.places(), format::defaultArchiveName,
                          "Archive copy", why));
    EXPECT_TRUE(platform::pathExists(old));
}

// Only directories the launcher marked when it made them go, and only when no launcher holds them:
// a user's own directory that merely has a run's name stays, with all in it.
TEST(ArchiveCopyTest, RunDirectoriesOfEndedRunsGoAndThoseOfRunningOnesStay) {
    Places dirs;
    // An ended run: nobody holds its directory any more.
    dirs.fixture.makeFile("temp/karvelo-ended1234567/" + copyName, archive);
    dirs.fixture.makeFile("temp/karvelo-ended1234567/karvelo-run");
    dirs.fixture.makeFile("temp/karvelo-notarun.txt", "a file, not a run directory");
    // Directories that only begin like a run's are somebody else's.
    dirs.fixture.makeFile("temp/karvelo-fixture-12/x", "another program's");
    dirs.fixture.makeFile("temp/karvelo-ABCDEFGHIJKL/x", "another program's");
    dirs.fixture.makeFile("temp/karvelo-notes2024abc/draft.txt", "a user's notes, named like a run's directory");
    dirs.fixture.makeFile("temp/other/" + copyName, archive);
    std::string why;
    // createRunDirectory makes a marked directory and holds it. running->path names an entry
    // inside it, so its parent's name is the directory's name.
    std::optional<platform::RunDirectory> running = platform::createRunDirectory(dirs.temp(), "karvelo-", why);
    ASSERT_TRUE(running && running->hold.held()) << why;
    const std::string runningName = std::filesystem::path(running->path).parent_path().filename().string();
    EXPECT_EQ(filesIn(dirs.fixture.path("temp/" + runningName)), std::vector<std::string>{"karvelo-run"});
    dirs.fixture.makeFile("temp/" + runningName + "/" + copyName, archive);
    // The held directory stays. Only the marked, unheld one is removed. The unmarked karvelo-
    // directories and the karvelo- file stay with everything in them.
    platform::removeEndedRunDirectories(dirs.temp(), "karvelo-");
    std::vector<std::string> expected{runningName,         "karvelo-ABCDEFGHIJKL", "karvelo-fixture-12",
                                      "karvelo-notarun.txt", "karvelo-notes2024abc", "other"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(dirs.fixture.path("temp")), expected);
    // Once released, the same directory counts as ended, and the next sweep removes it.
    running->hold.release();
    platform::removeEndedRunDirectories(dirs.temp(), "karvelo-");
    EXPECT_EQ(filesIn(dirs.fixture.path("temp")),
              (std::vector<std::string>{"karvelo-ABCDEFGHIJKL", "karvelo-fixture-12", "karvelo-notarun.txt",
                                        "karvelo-notes2024abc", "other"}));
    EXPECT_EQ(filesIn(dirs.fixture.path("temp/karvelo-notes2024abc")), std::vector<std::string>{"draft.txt"});
}

// The temporary directory is read for left run directories when a record says a run made one, and
// otherwise once a day.
TEST(ArchiveCopyTest, TheTemporaryDirectoryIsReadOnlyWhenARecordSaysSoOrOnceADay) {
    Places dirs;
    dirs.fixture.makeDirectory("runs");
    ArchiveCopy::Places places = dirs.places();
    // runRecords holds one record file per run that made a private directory. It also holds the
    // swept stamp of the last full read of temp.
    places.runRecords = dirs.fixture.path("runs") + sep;
    const std::string stamp = dirs.fixture.path("runs/swept");
    auto endedRun = [&dirs](const std::string& name) {
        dirs.fixture.makeFile("temp/" + name + "/karvelo-run");
        return dirs.fixture.path("temp/" + name);
    };

    // The first start reads it and keeps the day's stamp.
    const std::string first = endedRun("karvelo-first0000000");
    // With no stamp yet, the first call reads temp and creates the stamp.
    ArchiveCopy::removeEndedRuns(places);
    EXPECT_FALSE(platform::pathExists(first));
    ASSERT_TRUE(platform::inspectPath(stamp).regular);

    // Within the day, a run directory nobody recorded is not looked for.
    const std::string unrecorded = endedRun("karvelo-unrecorded00");
    // With the stamp 23 hours old, an unrecorded run directory is not looked for.
    setAge(stamp, std::chrono::hours(23));
    ArchiveCopy::removeEndedRuns(places);
    EXPECT_TRUE(platform::pathExists(unrecorded));

    // A recorded one is removed, and its record with it.
    const std::string recorded = endedRun("karvelo-recorded0000");
    // A record named after the run directory with .run, holding the directory's path, leads the
    // sweep to that directory. Both go, leaving only the stamp.
    dirs.fixture.makeFile("runs/karvelo-recorded0000.run", recorded);
    ArchiveCopy::removeEndedRuns(places);
    EXPECT_FALSE(platform::pathExists(recorded));
    EXPECT_TRUE(platform::pathExists(unrecorded));
    EXPECT_EQ(filesIn(dirs.fixture.path("runs")), std::vector<std::string>{"swept"});

    // A day on, the temporary directory is read again.
    setAge(stamp, std::chrono::hours(25));
    // At 25 hours the stamp is more than a day old: temp is read again, the unrecorded directory
    // goes and the stamp is renewed.
    ArchiveCopy::removeEndedRuns(places);
    EXPECT_FALSE(platform::pathExists(unrecorded));
    EXPECT_LT(std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(stamp), std::chrono::hours(1));
}

// A run that uses its private directory records it, and removes record and directory at its end.
TEST(ArchiveCopyTest, ARunDirectoryIsRecordedWhileItLives) {
    Places dirs;
    dirs.fixture.makeDirectory("runs");
    // Without a user directory the copy goes to a run directory, which make records.
    ArchiveCopy::Places places = dirs.places(false);
    places.runRecords = dirs.fixture.path("runs") + sep;
    {
        std::string why;
        ArchiveCopy copy;
        ASSERT_TRUE(
            copy.make(archiveBytes(), archive.size(), digest, places, format::defaultArchiveName, "Archive copy", why));
        const std::string run = std::filesystem::path(copy.path()).parent_path().string();
        // The day's stamp of the start's sweep, and the record.
        const std::vector<std::string> records = filesIn(dirs.fixture.path("runs"));
        ASSERT_EQ(records.size(), 2u);
        // The two names are not relied on to come in one order: the stamp may be first or second.
        const bool stampFirst = records[0] == "swept";
        EXPECT_EQ(records[stampFirst ? 0 : 1], "swept");
        const std::string record = dirs.fixture.path("runs/" + records[stampFirst ? 1 : 0]);
        // The record holds the run directory's path.
        EXPECT_EQ(FixtureDirectory::read(record), run);
        // Another start meanwhile leaves the running one's directory and record.
        ArchiveCopy::removeEndedRuns(places);
        // The running copy is still held, so a sweep by another start leaves both it and its
        // record.
        EXPECT_TRUE(platform::pathExists(copy.path()));
        EXPECT_TRUE(platform::pathExists(record));
    }
    // Ending the copy removed its run directory and its record, and the stamp stays.
    EXPECT_TRUE(filesIn(dirs.fixture.path("temp")).empty());
    EXPECT_EQ(filesIn(dirs.fixture.path("runs")), std::vector<std::string>{"swept"});
}

TEST(ArchiveCopyTest, AnEmptyArchiveGivesAnEmptyCopy) {
    Places dirs;
    std::string why;
    ArchiveCopy copy;
    // A null pointer with size 0 is accepted and gives an empty app.jar in the directory of the
    // empty input's digest.
    ASSERT_TRUE(copy.make(nullptr, 0, "", dirs.places(), format::defaultArchiveName, "Archive copy", why)) << why;
    EXPECT_EQ(FixtureDirectory::read(copy.path()), "");
    EXPECT_EQ(copy.path(), dirs.user() + ArchiveCopy::directoryName(format::sha256Hex(nullptr, 0)) + sep + "app.jar");
}

}  // namespace
