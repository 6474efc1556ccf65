// POSIX tests of the archive copy: owners and modes of the user's directory, another user's file at
// the copy's name, a full disk, and many first starts at once.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "config/archive_copy.h"
#include "format/sha256.h"
#include "helpers/fixture_directory.h"
#include "helpers/trace_capture.h"
#include "helpers/variable_override.h"
#include "platform/files.h"
#include "platform/user_files.h"

namespace {

// The archive is 4004 bytes, 4000 of them 'a'. Its digest fixes the copy's directory for every
// test in this file, and copyName is where make puts it, below the user's directory, under
// format::defaultArchiveName.
const std::string archive = std::string(4000, 'a') + "PK\5\6";
const unsigned char* archiveBytes() { return reinterpret_cast<const unsigned char*>(archive.data()); }
const std::string digest = format::sha256Hex(archiveBytes(), archive.size());
const std::string copyName = ArchiveCopy::directoryName(digest) + "/app.jar";

// lstat reports a link itself rather than its target. Masking with 07777 keeps the permission,
// setuid, setgid and sticky bits and drops the file type, so a private directory compares equal to
// 0700. A failed lstat is marked as a failure and yields 0 from the zeroed status.
mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// An absolute XDG_CACHE_HOME wins over HOME. Both the karvelo level and the named sub-directory
// are created with mode 0700, and the returned path ends with a separator.
TEST(UserDirectoryPosixTest, XdgCacheHomeThenHomeCreatedPrivate) {
    FixtureDirectory fixture;
    std::string reason;
    {
        VariableOverride cache("XDG_CACHE_HOME", fixture.path("cache"));
        VariableOverride home("HOME", fixture.path("home"));
        EXPECT_EQ(platform::userDirectory("archives", reason), fixture.path("cache") + "/karvelo/archives/") << reason;
        EXPECT_EQ(modeOf(fixture.path("cache/karvelo")), 0700u);
        EXPECT_EQ(modeOf(fixture.path("cache/karvelo/archives")), 0700u);
        // Another use of the same directory gets its own sub-directory.
        EXPECT_EQ(platform::userDirectory("versions", reason), fixture.path("cache") + "/karvelo/versions/");
    }
    // An unset, an empty and a relative cache home each fall back to HOME/.cache. A relative one
    // is ignored, not resolved against the working directory.
    for (const std::optional<std::string>& cache : {std::optional<std::string>(), std::optional<std::string>(""),
                                                    std::optional<std::string>("relative/cache")}) {
        VariableOverride xdg("XDG_CACHE_HOME", cache);
        VariableOverride home("HOME", fixture.path("home"));
        EXPECT_EQ(platform::userDirectory("archives", reason), fixture.path("home") + "/.cache/karvelo/archives/");
    }
    // The fallback made its directories private as well.
    EXPECT_EQ(modeOf(fixture.path("home/.cache/karvelo/archives")), 0700u);
    // With neither variable set there is no user directory, and a reason is given.
    VariableOverride xdg("XDG_CACHE_HOME", std::nullopt);
    VariableOverride home("HOME", std::nullopt);
    EXPECT_EQ(platform::userDirectory("archives", reason), std::nullopt);
    EXPECT_FALSE(reason.empty());
}

// Every directory from the root down to the user's directory: another user who may rename an entry of
// any of them could swap what lies below for a link between the check and the VM's open.
TEST(UserDirectoryPosixTest, ADirectoryOthersMayWriteOrAnotherUsersIsRefused) {
    // directory is the one whose mode, and whose owner when foreign, the case changes. refused
    // says whether userDirectory is expected to give up.
    struct Case {
        const char* what;
        const char* directory;  // below the fixture; the cache home is parent/cache
        mode_t mode;
        bool foreign;
        bool refused;
    };
    // Only two setups pass: a root-owned parent nobody else may write, and a root-owned parent
    // that is world-writable but sticky, where others may add entries but not rename root's. A
    // sticky directory of another user is still refused, since its owner may rename anything in
    // it.
    const Case cases[] = {
        {"group-writable karvelo", "parent/cache/karvelo", 0770, false, true},
        {"world-writable archives", "parent/cache/karvelo/archives", 0707, false, true},
        {"another user's archives", "parent/cache/karvelo/archives", 0700, true, true},
        {"another user's karvelo", "parent/cache/karvelo", 0700, true, true},
        {"another user's cache home", "parent/cache", 0700, true, true},
        {"a directory above of another user's", "parent", 0755, true, true},
        {"a sticky directory above of another user's", "parent", 01777, true, true},
        {"a world-writable directory above of root's", "parent", 0777, false, true},
        {"a group-writable directory above of root's", "parent", 0775, false, true},
        {"a sticky world-writable directory above of root's", "parent", 01777, false, false},
        {"root's directories above, nobody else's to write", "parent", 0755, false, false},
    };
    // The test runs as root, so every directory it makes is root's unless chowned.
    if (geteuid() != 0) {
        GTEST_SKIP() << "changing a directory's owner needs root";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureDirectory fixture;
        fixture.makeDirectory("parent/cache/karvelo/archives");
        // Every level starts private so that only the case's target differs. These chmod results
        // are not checked.
        for (const char* each : {"parent", "parent/cache", "parent/cache/karvelo", "parent/cache/karvelo/archives"}) {
            chmod(fixture.path(each).c_str(), 0700);
        }
        const std::string target = fixture.path(c.directory);
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        if (c.foreign) {
            // Any uid other than the running euid 0 makes the directory another user's.
            ASSERT_EQ(chown(target.c_str(), 4242, 4242), 0);
        }
        VariableOverride cache("XDG_CACHE_HOME", fixture.path("parent/cache"));
        std::string reason;
        if (!c.refused) {
            EXPECT_EQ(platform::userDirectory("archives", reason), fixture.path("parent/cache") + "/karvelo/archives/") << reason;
            continue;
        }
        EXPECT_EQ(platform::userDirectory("archives", reason), std::nullopt);
        // The reason names the offending directory followed by a space, as in the link test's
        // "<dir> belongs to another user".
        EXPECT_NE(reason.find(target + " "), std::string::npos) << reason;
        // The copy then goes to the run's private directory.
        ArchiveCopy::Places places = ArchiveCopy::systemPlaces();
        fixture.makeDirectory("temp");
        // Only temp is replaced. The rest comes from the system with the refused cache home still
        // set.
        places.temporaryDirectory = fixture.path("temp") + "/";
        std::string why;
        ArchiveCopy copy;
        ASSERT_TRUE(
            copy.make(archiveBytes(), archive.size(), digest, places, format::defaultArchiveName, "Archive copy", why));
        // rfind from position 0 matches only at the start, so this is a prefix check.
        EXPECT_EQ(copy.path().rfind(fixture.path("temp") + "/karvelo-", 0), 0u) << copy.path();
    }
}

// Links on the way are followed as the system follows them, and where they lead is checked too.
TEST(UserDirectoryPosixTest, LinksOnTheWayAreCheckedWhereTheyLead) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "changing a directory's owner needs root";
    }
    FixtureDirectory fixture;
    fixture.makeDirectory("safe/real");
    fixture.makeDirectory("theirs/real");
    // safe is set to 0755 so that only root may write it.
    chmod(fixture.path("safe").c_str(), 0755);
    ASSERT_EQ(chown(fixture.path("theirs").c_str(), 4242, 4242), 0);
    // A relative link target is resolved from the link's own directory, so to-safe leads to
    // fixture/safe/real.
    ASSERT_EQ(symlink("safe/real", fixture.path("to-safe").c_str()), 0);
    ASSERT_EQ(symlink(fixture.path("theirs/real").c_str(), fixture.path("to-theirs").c_str()), 0);
    std::string reason;
    {
        // The system applies .. after following the link. to-safe/../real is safe/real/.. then
        // /real, that is safe/real, not the lexical fixture/real. The returned path keeps the
        // given spelling, while the directories land under safe/real.
        VariableOverride cache("XDG_CACHE_HOME", fixture.path("to-safe") + "/../real/./cache");
        EXPECT_EQ(platform::userDirectory("archives", reason), fixture.path("to-safe") + "/../real/./cache/karvelo/archives/")
            << reason;
        EXPECT_TRUE(std::filesystem::is_directory(fixture.path("safe/real/cache/karvelo/archives")));
    }
    // Through to-theirs the path enters theirs, owned by uid 4242. The reason names that resolved
    // directory, not the link, and nothing is created beneath it.
    VariableOverride cache("XDG_CACHE_HOME", fixture.path("to-theirs") + "/cache");
    EXPECT_EQ(platform::userDirectory("archives", reason), std::nullopt);
    EXPECT_EQ(reason, fixture.path("theirs") + " belongs to another user");
    EXPECT_FALSE(std::filesystem::exists(fixture.path("theirs/real/cache")));
}

// A file at the copy's name with the right bytes but another owner is not reused. make writes a
// fresh one, owned by the running user and closed to group and others.
TEST(ArchiveCopyPosixTest, AnotherUsersFileAtTheNameIsReplacedNotUsed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "changing a file's owner needs root";
    }
    FixtureDirectory fixture;
    fixture.makeDirectory("temp");
    fixture.makeFile("user/" + copyName, archive);
    const std::string path = fixture.path("user/" + copyName);
    ASSERT_EQ(chown(path.c_str(), 4242, 4242), 0);
    ArchiveCopy::Places places;
    places.userDirectory = fixture.path("user") + "/";
    places.temporaryDirectory = fixture.path("temp") + "/";
    TraceCapture capture;
    std::string why;
    ArchiveCopy copy;
    ASSERT_TRUE(
        copy.make(archiveBytes(), archive.size(), digest, places, format::defaultArchiveName, "Archive copy", why));
    EXPECT_TRUE(capture.has("Archive copy written: " + path));
    struct stat status {};
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, geteuid());
    EXPECT_EQ(status.st_mode & 077, 0u);
}

// A link at the name, even one whose target holds the archive, is replaced by a regular file, and
// the target keeps its bytes.
TEST(ArchiveCopyPosixTest, ALinkAtTheNameIsNotFollowed) {
    FixtureDirectory fixture;
    fixture.makeDirectory("temp");
    fixture.makeDirectory("user/" + ArchiveCopy::directoryName(digest));
    fixture.makeFile("elsewhere.jar", archive);
    const std::string path = fixture.path("user/" + copyName);
    ASSERT_EQ(symlink(fixture.path("elsewhere.jar").c_str(), path.c_str()), 0);
    ArchiveCopy::Places places;
    places.userDirectory = fixture.path("user") + "/";
    places.temporaryDirectory = fixture.path("temp") + "/";
    std::string why;
    ArchiveCopy copy;
    ASSERT_TRUE(
        copy.make(archiveBytes(), archive.size(), digest, places, format::defaultArchiveName, "Archive copy", why));
    EXPECT_TRUE(platform::inspectPath(path).regular);
    EXPECT_EQ(FixtureDirectory::read(fixture.path("elsewhere.jar")), archive);
}

// A link in place of the copy's directory leads elsewhere: the copy goes to the run's directory.
TEST(ArchiveCopyPosixTest, ALinkAtTheCopysDirectoryIsNotFollowed) {
    FixtureDirectory fixture;
    fixture.makeDirectory("temp");
    fixture.makeDirectory("user");
    fixture.makeDirectory("elsewhere");
    // make neither writes through the link nor takes it as the copy's directory, so elsewhere
    // stays empty.
    ASSERT_EQ(symlink(fixture.path("elsewhere").c_str(), fixture.path("user/" + ArchiveCopy::directoryName(digest)).c_str()), 0);
    ArchiveCopy::Places places;
    places.userDirectory = fixture.path("user") + "/";
    places.temporaryDirectory = fixture.path("temp") + "/";
    std::string why;
    ArchiveCopy copy;
    ASSERT_TRUE(
        copy.make(archiveBytes(), archive.size(), digest, places, format::defaultArchiveName, "Archive copy", why));
    EXPECT_EQ(copy.path().rfind(fixture.path("temp") + "/karvelo-", 0), 0u) << copy.path();
    EXPECT_TRUE(filesIn(fixture.path("elsewhere")).empty());
}

// A disk that takes part of the archive only: no partial copy anywhere, and the failure said.
TEST(ArchiveCopyPosixTest, AFullDiskLeavesNoPartialCopy) {
    FixtureDirectory fixture;
    fixture.makeDirectory("small");
    const std::string small = fixture.path("small");
    // An 8 KiB tmpfs holds both places below. Mounting needs privileges the run may lack, and the
    // test is skipped then.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8k,mode=0700") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
    }
    // 64 KiB cannot fit in 8 KiB, so each write runs out of room part-way.
    const std::string big(64 * 1024, 'b');
    const auto bigBytes = reinterpret_cast<const unsigned char*>(big.data());
    {
        std::filesystem::create_directories(small + "/user");
        std::filesystem::create_directories(small + "/temp");
        ArchiveCopy::Places places;
        places.userDirectory = small + "/user/";
        places.temporaryDirectory = small + "/temp/";
        TraceCapture capture;
        std::string why;
        ArchiveCopy copy;
        // An empty digest lets make compute it. With both places on the full disk, make fails,
        // leaves the path empty and says why. Neither place keeps a partial file, and no trace
        // line claims a written copy.
        EXPECT_FALSE(copy.make(bigBytes, big.size(), "", places, format::defaultArchiveName, "Archive copy", why));
        EXPECT_EQ(copy.path(), "");
        EXPECT_NE(why.find("cannot write the whole archive"), std::string::npos) << why;
        EXPECT_TRUE(filesIn(small + "/user").empty());
        EXPECT_TRUE(filesIn(small + "/temp").empty());
        for (const std::string& line : capture.lines()) {
            EXPECT_EQ(line.find("Archive copy written"), std::string::npos) << line;
        }
    }
    // The run's directory is on a disk with room: the copy goes there.
    {
        // Only the user's place is full now. The failure there is not fatal: the whole copy is
        // written to temp, and the user's place stays empty.
        fixture.makeDirectory("temp");
        ArchiveCopy::Places places;
        places.userDirectory = small + "/user/";
        places.temporaryDirectory = fixture.path("temp") + "/";
        std::string why;
        ArchiveCopy copy;
        ASSERT_TRUE(copy.make(bigBytes, big.size(), "", places, format::defaultArchiveName, "Archive copy", why))
            << why;
        EXPECT_EQ(FixtureDirectory::read(copy.path()), big);
        EXPECT_TRUE(filesIn(small + "/user").empty());
    }
    umount(small.c_str());
}

// Twenty launchers starting at once with no copy yet: one copy, nothing unfinished left.
TEST(ArchiveCopyPosixTest, ConcurrentFirstStartsMakeOneCopy) {
    FixtureDirectory fixture;
    fixture.makeDirectory("user");
    fixture.makeDirectory("temp");
    // The digest of this 4 MiB archive gives the one directory every child must end up using.
    const std::string big(4 * 1024 * 1024, 'c');
    const auto bigBytes = reinterpret_cast<const unsigned char*>(big.data());
    const std::string name = ArchiveCopy::directoryName(format::sha256Hex(bigBytes, big.size()));
    ArchiveCopy::Places places;
    places.userDirectory = fixture.path("user") + "/";
    places.temporaryDirectory = fixture.path("temp") + "/";
    std::vector<pid_t> children;
    // The pipe is a start gate: a read returns at end of file only once every write end is closed,
    // in the parent and in each child.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    for (int i = 0; i < 20; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child's inherited write end must go first, or its own read would never see end
            // of file.
            close(pipeEnds[1]);
            char go;
            // All start together when the parent closes the pipe.
            (void)!read(pipeEnds[0], &go, 1);
            std::string why;
            ArchiveCopy copy;
            const bool copyMade =
                copy.make(bigBytes, big.size(), "", places, format::defaultArchiveName, "Archive copy", why);
            // Success means the shared copy in the user's directory, not a fallback to temp,
            // holding all 4 MiB.
            const bool right = copyMade && copy.path() == places.userDirectory.value() + name + "/app.jar" &&
                               FixtureDirectory::read(copy.path()) == big;
            // _exit skips atexit handlers and static destructors, so the child does none of the
            // test framework's exit work.
            _exit(right ? 0 : 1);
        }
        children.push_back(child);
    }
    // Closing both ends releases all twenty children at once.
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    int failed = 0;
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        // A child counts as failed unless it exited normally with status 0, so a crash counts too.
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(failed, 0);
    // Whatever the interleaving, one copy directory with one file remains, and no unfinished file
    // is left anywhere, temp included.
    EXPECT_EQ(filesIn(fixture.path("user")), std::vector<std::string>{name});
    EXPECT_EQ(filesIn(fixture.path("user/" + name)), std::vector<std::string>{"app.jar"});
    EXPECT_TRUE(filesIn(fixture.path("temp")).empty());
}

}  // namespace
