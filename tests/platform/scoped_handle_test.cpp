// The one owner of system handles: what it closes and when, with a recording kind of handle and
// with the system's own files and child processes.
#include "platform/scoped_handle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <vector>

#include "helpers/fake_vm.h"
#include "helpers/fixture_directory.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// A handle kind that records what is closed; 0 is "no handle", and handle 13 fails to close.
struct RecordingTraits {
    using Handle = int;
    static std::vector<int> closed;
    static Handle invalid() { return 0; }
    static bool isValid(Handle handle) { return handle != 0; }
    static bool close(Handle handle) {
        closed.push_back(handle);
        return handle != 13;
    }
};
std::vector<int> RecordingTraits::closed;
using Recorded = platform::ScopedHandle<RecordingTraits>;

TEST(ScopedHandle, ClosesEachHandleOnceWhereverItMoves) {
    RecordingTraits::closed.clear();
    {
        Recorded first(1);
        Recorded second(std::move(first));  // a moved-from owner holds nothing and closes nothing
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.get(), 1);
        Recorded third(2);
        third = std::move(second);  // the handle replaced is closed, the one moved in is kept
        EXPECT_EQ(RecordingTraits::closed, std::vector<int>{2});
        Recorded& alias = third;
        third = std::move(alias);  // moving onto itself keeps the handle
        EXPECT_EQ(third.get(), 1);
        EXPECT_TRUE(third.reset(3));  // the old one closed, the new one held
        EXPECT_EQ(RecordingTraits::closed, (std::vector<int>{2, 1}));
        Recorded given(4);
        EXPECT_EQ(given.release(), 4);  // given up, never closed
        EXPECT_FALSE(given.reset());    // nothing to close
        Recorded failing(13);
        EXPECT_FALSE(failing.reset());  // the system's error reported, the handle given up
        EXPECT_FALSE(failing.valid());
        Recorded empty;
        EXPECT_FALSE(empty);
    }
    EXPECT_EQ(RecordingTraits::closed, (std::vector<int>{2, 1, 13, 3}));
}

class SystemHandles : public testing::Test {
protected:
    // The descriptors this process has open (POSIX with /proc); -1 where they cannot be counted.
    static long openDescriptors() {
        std::error_code error;
        std::filesystem::directory_iterator listing("/proc/self/fd", error);
        if (FakeVm::windowsTools() || error) {
            return -1;
        }
        return static_cast<long>(std::distance(listing, std::filesystem::directory_iterator()));
    }

    FixtureDirectory fixture;
};

TEST_F(SystemHandles, FileOwnersHandTheHandleOnAndCloseIt) {
    const long before = openDescriptors();
    const std::string first = fixture.path("first.txt");
    {
        platform::OutputFile moved;
        {
            platform::OutputFile created = platform::createNewFile(first);
            ASSERT_TRUE(created.isOpen());
            moved = std::move(created);
        }
        // The owner it was moved from has gone without closing it.
        EXPECT_TRUE(moved.writeAll("still open", 10));
        if (FakeVm::windowsTools()) {
            // Windows refuses to delete a file that is open without delete sharing.
            EXPECT_FALSE(platform::deleteFile(first));
        }
        platform::ChildOutputFile output = platform::ChildOutputFile::createNew(fixture.path("child.tmp"));
        platform::ChildOutputFile taken = std::move(output);
        EXPECT_FALSE(output.isOpen());
        EXPECT_TRUE(taken.isOpen());
        // Taking another file closes the first.
        moved = platform::createNewFile(fixture.path("second.txt"));
        EXPECT_TRUE(moved.isOpen());
        EXPECT_EQ(FixtureDirectory::read(first), "still open");
        EXPECT_TRUE(platform::deleteFile(first));
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(SystemHandles, StartingChildrenAndReadingFilesLeaveNoDescriptorOpen) {
    if (openDescriptors() < 0) {
        GTEST_SKIP() << "descriptors are counted through /proc";
    }
    const std::string tool = fixture.path("vm/bin/java");
    FakeVm::install(tool);
    // Executable by its mode, but of no format the system runs: the start fails in exec.
    const std::string noFormat = fixture.path("vm/bin/readme.txt");
    fixture.makeFile("vm/bin/readme.txt", "not a program");
    std::filesystem::permissions(noFormat, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    platform::ChildOutputFile output = platform::ChildOutputFile::createNew(fixture.path("out.tmp"));
    ASSERT_TRUE(output.isOpen());
    const platform::LaunchOptions launches[] = {
        {platform::ChildStreams::detached},
        {platform::ChildStreams::launcher},
        platform::LaunchOptions::intoFile(output),
        {platform::ChildStreams::outputFile},  // to nowhere
    };

    const long before = openDescriptors();
    for (const platform::LaunchOptions& options : launches) {
        SCOPED_TRACE(static_cast<int>(options.streams));
        platform::ChildProcess missing = platform::ChildProcess::start({fixture.path("vm/bin/absent")}, options);
        EXPECT_EQ(missing.failureCode(), std::to_string(ENOENT));
        platform::ChildProcess unrunnable = platform::ChildProcess::start({noFormat}, options);
        EXPECT_FALSE(unrunnable.created());
        EXPECT_EQ(unrunnable.failureCode(), std::to_string(ENOEXEC));
        platform::ChildProcess child = platform::ChildProcess::start({tool, "x"}, options);
        ASSERT_TRUE(child.created());
        child.wait();
    }
    EXPECT_NE(platform::readFileStart(noFormat, 100), std::nullopt);
    EXPECT_EQ(platform::readFileStart(fixture.path("vm"), 100), std::nullopt);  // opens, but reads fail
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
