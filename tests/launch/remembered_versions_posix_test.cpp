// Launchers that remember versions at the same time: a reader sees a whole store, never a part.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/fixture_directory.h"
#include "launch/remembered_versions.h"

namespace {

// A complete store: every line ends and has its four fields, the last a version.
::testing::AssertionResult whole(const std::string& text) {
    if (text.empty()) {
        return ::testing::AssertionSuccess();
    }
    if (text.back() != '\n') {
        return ::testing::AssertionFailure() << "the store does not end with a line end: ..." << text.substr(text.size() > 80 ? text.size() - 80 : 0);
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        std::size_t tabs = 0;
        for (const char c : line) {
            tabs += c == '\t' ? 1 : 0;
        }
        if (tabs != 3 || !VersionNumber(line.substr(line.rfind('\t') + 1)).isValid()) {
            return ::testing::AssertionFailure() << "a broken line: " << line;
        }
        start = end + 1;
    }
    return ::testing::AssertionSuccess();
}

TEST(RememberedVersionsConcurrency, ReadersNeverSeeHalfAStore) {
    FixtureDirectory fixture;
    const std::string store = fixture.path("versions");
    constexpr int writers = 4;
    constexpr int perWriter = 60;
    for (int w = 0; w < writers; ++w) {
        for (int i = 0; i < perWriter; ++i) {
            // Long paths make each write take several system calls' worth of bytes.
            fixture.makeFile("w" + std::to_string(w) + "/" + std::string(200, 'p') + std::to_string(i), "vm");
        }
    }
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            bool ok = true;
            for (int i = 0; i < perWriter; ++i) {
                const std::string exe = fixture.path("w" + std::to_string(w) + "/" + std::string(200, 'p') + std::to_string(i));
                ok = RememberedVersions::remember(store, exe, VersionNumber("1." + std::to_string(i % 9) + ".0")) && ok;
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    int reads = 0;
    std::vector<int> statuses(children.size(), -1);
    for (std::size_t ended = 0; ended < children.size();) {
        for (std::size_t c = 0; c < children.size(); ++c) {
            if (statuses[c] == -1 && waitpid(children[c], &statuses[c], WNOHANG) == children[c]) {
                ++ended;
            }
        }
        if (std::filesystem::exists(store)) {
            ASSERT_TRUE(whole(FixtureDirectory::read(store)));
            ++reads;
        }
    }
    for (const int status : statuses) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_GT(reads, 0);
    // Writers may replace each other's new lines (the last rename wins), never leave a broken file.
    const std::string text = FixtureDirectory::read(store);
    EXPECT_TRUE(whole(text));
    EXPECT_FALSE(text.empty());
    // No temporary file is left behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixture.path())) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 1);
}

}  // namespace
