// Versions remembered between runs: recalled while the executable is unchanged, probed again when it
// changed, at most a thousand lines, a damaged or planted store ignored.
#include "launch/remembered_versions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "helpers/fixture_directory.h"
#include "helpers/trace_capture.h"
#include "helpers/user_directory.h"
#include "platform/user_files.h"

namespace {

// Shared by every test here and set back to zero in SetUp, by hand in InTheUsersDirectory and per
// case in DamagedOrPlantedStoreIsIgnored; each probe below adds one, so a test tells a recall from
// a fresh probe by whether the count moved.
int probes = 0;
std::optional<VersionNumber> probeAnswering17(const std::string&) {
    ++probes;
    return VersionNumber("17.0.2");
}
// Answers with a default VersionNumber, which isValid() rejects: recallOrProbe hands it back, but
// NoVersionIsNotRemembered shows it never reaches the store.
std::optional<VersionNumber> probeAnsweringNoVersion(const std::string&) {
    ++probes;
    return VersionNumber();
}
// A probe with no answer at all: recallOrProbe then returns an empty optional and writes nothing.
std::optional<VersionNumber> probeNotAnswering(const std::string&) {
    ++probes;
    return std::nullopt;
}

// getline drops each line end, so a final newline adds no empty entry, while a last line without
// one is still returned.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class RememberedVersionsTest : public ::testing::Test {
protected:
    // "a VM" is four bytes, which is why the stored line for this executable carries the size 4.
    void SetUp() override {
        probes = 0;
        fixture.makeFile("jdk/bin/java", "a VM");
    }
    std::string java() const { return fixture.path("jdk/bin/java"); }
    // The store sits in the fixture directory, so these tests never touch the store that
    // storeFile() names.
    std::string store() const { return fixture.path("versions"); }

    FixtureDirectory fixture;
};

TEST_F(RememberedVersionsTest, ProbedOnceThenRemembered) {
    TraceCapture trace;
    EXPECT_EQ(RememberedVersions::recallOrProbe(store(), java(), probeAnswering17)->toString(), "17.0.2");
    EXPECT_EQ(probes, 1);
    // The "remembered" trace is written only on a recall from the store, so the first call, which
    // had to probe, must not leave it.
    EXPECT_FALSE(trace.has("Version of " + java() + " remembered: 17.0.2"));

    EXPECT_EQ(RememberedVersions::recallOrProbe(store(), java(), probeAnswering17)->toString(), "17.0.2");
    EXPECT_EQ(probes, 1);
    EXPECT_TRUE(trace.has("Version of " + java() + " remembered: 17.0.2"));

    const std::vector<std::string> lines = linesOf(FixtureDirectory::read(store()));
    ASSERT_EQ(lines.size(), 1u);
    // Its full path, size, modification time and version.
    EXPECT_EQ(lines[0], java() + "\t4\t" + std::to_string(platform::inspectPath(java()).modified) + "\t17.0.2");
}

TEST_F(RememberedVersionsTest, NoVersionIsNotRemembered) {
    EXPECT_FALSE(RememberedVersions::recallOrProbe(store(), java(), probeAnsweringNoVersion)->isValid());
    EXPECT_FALSE(RememberedVersions::recallOrProbe(store(), java(), probeAnsweringNoVersion)->isValid());
    EXPECT_FALSE(RememberedVersions::recallOrProbe(store(), java(), probeNotAnswering).has_value());
    EXPECT_EQ(probes, 3);
    EXPECT_FALSE(std::filesystem::exists(store()));
}

// Recall requires both the size and the modification time to match the stored line; each is
// changed alone below, and a mismatch must lead to a fresh probe.
TEST_F(RememberedVersionsTest, ChangedExecutableIsProbedAgain) {
    ASSERT_TRUE(RememberedVersions::remember(store(), java(), VersionNumber("11.0.1")));
    ASSERT_TRUE(RememberedVersions::recall(store(), java()).has_value());

    // Another size, same time.
    const auto time = std::filesystem::last_write_time(java());
    // Rewriting the file makes it 10 bytes; setting the old time back makes the size the only
    // difference.
    fixture.makeFile("jdk/bin/java", "another VM");
    std::filesystem::last_write_time(java(), time);
    EXPECT_FALSE(RememberedVersions::recall(store(), java()).has_value());
    EXPECT_EQ(RememberedVersions::recallOrProbe(store(), java(), probeAnswering17)->toString(), "17.0.2");
    EXPECT_EQ(probes, 1);

    // Same size, another time.
    std::filesystem::last_write_time(java(), time - std::chrono::hours(1));
    EXPECT_FALSE(RememberedVersions::recall(store(), java()).has_value());
    EXPECT_EQ(RememberedVersions::recallOrProbe(store(), java(), probeAnswering17)->toString(), "17.0.2");
    EXPECT_EQ(probes, 2);
    // The line written by the second probe matches now, so this call recalls and the count stays
    // at 2.
    EXPECT_EQ(RememberedVersions::recallOrProbe(store(), java(), probeAnswering17)->toString(), "17.0.2");
    EXPECT_EQ(probes, 2);

    // One line per executable, whatever was probed before.
    EXPECT_EQ(linesOf(FixtureDirectory::read(store())).size(), 1u);

    // Gone: nothing to recall or remember.
    std::filesystem::remove(java());
    // With the executable removed, recall finds nothing and remember returns false.
    EXPECT_FALSE(RememberedVersions::recall(store(), java()).has_value());
    EXPECT_FALSE(RememberedVersions::remember(store(), java(), VersionNumber("17")));
}

// The store is filled to exactly maxEntries with lines for vm0 to vm999; adding one more gives
// 1001, so the oldest line (vm0) is dropped and the new one goes last.
TEST_F(RememberedVersionsTest, AtMostAThousandLinesOldestDropped) {
    std::string planted;
    for (int i = 0; i < 1000; ++i) {
        // None of these executables exists, yet all of them are kept: the count below stays at
        // maxEntries.
        planted += fixture.path("vm" + std::to_string(i) + "/bin/java") + "\t10\t1700000000\t1." + std::to_string(i % 9) +
                   ".0\n";
    }
    fixture.makeFile("versions", planted);
    ASSERT_TRUE(RememberedVersions::remember(store(), java(), VersionNumber("17.0.2")));

    const std::vector<std::string> lines = linesOf(FixtureDirectory::read(store()));
    ASSERT_EQ(lines.size(), RememberedVersions::maxEntries);
    // rfind(prefix, 0) == 0 is a starts-with test: vm0 is gone, so vm1 is now first, vm999 sits at
    // index 998 and the new line is last.
    EXPECT_EQ(lines.front().rfind(fixture.path("vm1/bin/java") + "\t", 0), 0u) << lines.front();
    EXPECT_EQ(lines[998].rfind(fixture.path("vm999/bin/java") + "\t", 0), 0u) << lines[998];
    EXPECT_EQ(lines.back().rfind(java() + "\t", 0), 0u) << lines.back();
    EXPECT_EQ(RememberedVersions::recall(store(), java())->toString(), "17.0.2");

    // Remembering a path already there moves its line to the end, dropping nothing else.
    fixture.makeFile("vm5/bin/java", "x");
    // The old vm5 line (index 4) is removed and the new one appended, so the count stays 1000, the
    // first line is still vm1, and nothing is dropped.
    ASSERT_TRUE(RememberedVersions::remember(store(), fixture.path("vm5/bin/java"), VersionNumber("1.5")));
    const std::vector<std::string> again = linesOf(FixtureDirectory::read(store()));
    ASSERT_EQ(again.size(), RememberedVersions::maxEntries);
    EXPECT_EQ(again.front(), lines.front());
    EXPECT_EQ(again.back().rfind(fixture.path("vm5/bin/java") + "\t", 0), 0u) << again.back();
}

TEST_F(RememberedVersionsTest, DamagedOrPlantedStoreIsIgnored) {
    const std::string good = java() + "\t4\t";
    struct Case {
        const char* name;
        std::string content;
    };
    // In none of these may recall find java(); several lines also carry the time 0, which would
    // not match the executable's real time anyway.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"no tabs", "garbage without fields\n"},
        {"size not a number", java() + "\tfour\t0\t17.0.2\n"},
        {"time not a number", java() + "\t4\tyesterday\t17.0.2\n"},
        {"no version", java() + "\t4\t0\tnone\n"},
        {"relative path", "jdk/bin/java\t4\t0\t17.0.2\n"},
        {"overlong number", java() + "\t400000000000000000000000\t0\t17.0.2\n"},
        {"binary", std::string("\0\x01\xff\t\t\t\n", 8)},
        {"overlong line", std::string(RememberedVersions::maxPathLength + 100, '/') + "\t4\t0\t17.0.2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.makeFile("versions", c.content);
        EXPECT_FALSE(RememberedVersions::recall(store(), java()).has_value());
        probes = 0;
        // The probe's answer replaces the store: whatever the case held is gone and exactly one
        // line remains.
        EXPECT_EQ(RememberedVersions::recallOrProbe(store(), java(), probeAnswering17)->toString(), "17.0.2");
        EXPECT_EQ(probes, 1);
        // Rewritten clean, with the new line.
        const std::vector<std::string> lines = linesOf(FixtureDirectory::read(store()));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(good, 0), 0u) << lines[0];
    }

    // A line that does not end (a writer that stopped) is not taken; the lines before it are.
    ASSERT_TRUE(RememberedVersions::remember(store(), java(), VersionNumber("17.0.2")));
    const std::string whole = FixtureDirectory::read(store());
    fixture.makeFile("other/java", "x");
    // The appended line has no final line end; the lines before it, ending as they should, are
    // still recalled.
    fixture.makeFile("versions", whole + fixture.path("other/java") + "\t1\t0\t9");
    EXPECT_TRUE(RememberedVersions::recall(store(), java()).has_value());
    EXPECT_FALSE(RememberedVersions::recall(store(), fixture.path("other/java")).has_value());

    // A directory where the store should be: nothing recalled, nothing written.
    std::filesystem::remove(store());
    // With a directory at the store's path, remember returns false, but recallOrProbe still
    // returns the probe's answer.
    fixture.makeDirectory("versions");
    EXPECT_FALSE(RememberedVersions::recall(store(), java()).has_value());
    EXPECT_FALSE(RememberedVersions::remember(store(), java(), VersionNumber("17.0.2")));
    EXPECT_EQ(RememberedVersions::recallOrProbe(store(), java(), probeAnswering17)->toString(), "17.0.2");
}

TEST(RememberedVersionsStore, InTheUsersDirectory) {
    UserDirectory user;
    const std::optional<std::string> store = RememberedVersions::storeFile();
    ASSERT_TRUE(store.has_value());
    const std::string archives = user.archives();
    // Cuts "archives" and the separator before it from the end, so a path "X/archives" yields
    // "X/", the directory that should hold the store.
    const std::string karvelo = archives.substr(0, archives.size() - std::string("archives").size() - 1);
    EXPECT_EQ(*store, karvelo + "versions");

    FixtureDirectory fixture;
    fixture.makeFile("bin/java", "a VM");
    probes = 0;
    // This overload takes no store argument and uses the file storeFile() names; the second call
    // recalls, so probes stays 1.
    EXPECT_EQ(RememberedVersions::recallOrProbe(fixture.path("bin/java"), probeAnswering17)->toString(), "17.0.2");
    EXPECT_EQ(RememberedVersions::recallOrProbe(fixture.path("bin/java"), probeAnswering17)->toString(), "17.0.2");
    EXPECT_EQ(probes, 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(*store));
    // The file is replaced whole: no temporary file is left beside it.
    int files = 0;
    // Only regular files count, so any subdirectories here do not affect the expected total of
    // one.
    for (const auto& entry : std::filesystem::directory_iterator(karvelo)) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 1);
}

}  // namespace
