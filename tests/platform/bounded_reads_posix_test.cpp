// Reading a file's start never waits on a FIFO or a device and never goes past its cap.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "helpers/fixture_directory.h"
#include "platform/files.h"

namespace {

TEST(ReadFileStartPosix, OnlyARegularFileIsReadUpToItsCapWithoutWaiting) {
    FixtureDirectory fixture;
    const std::string fifo = fixture.path("release.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string writerless = fixture.path("options.fifo");
    ASSERT_EQ(::mkfifo(writerless.c_str(), 0600), 0);
    // A FIFO with a writer that never writes: a read would wait for ever; one without a writer
    // would keep the open waiting.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string sparse = fixture.path("release");
    fixture.makeFile("release", "JAVA_VERSION=\"17\"\n");
    std::filesystem::resize_file(sparse, 1ull << 30);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::readFileStart(fifo, 65536), std::nullopt);
    EXPECT_EQ(platform::readFileStart(writerless, 65536), std::nullopt);
    EXPECT_EQ(platform::readFileStart("/dev/zero", 65536), std::nullopt);
    EXPECT_EQ(platform::readFileStart(fixture.path(), 65536), std::nullopt);
    const std::optional<std::string> head = platform::readFileStart(sparse, 65536);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->size(), 65536u);
    EXPECT_EQ(head->substr(0, 18), "JAVA_VERSION=\"17\"\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ::close(writer);
}

}  // namespace
