// Paths as a VM reads them back: the short name where the path holds what the VM's way of reading
// cannot carry, the path itself everywhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "helpers/fixture_directory.h"
#include "helpers/trace_capture.h"
#include "launch/launch_plan.h"
#include "platform/conventions.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

const bool windows = platform::directorySeparator == '\\';

// <fixture>/<name>/app.jar, created through its UTF-8 name; the path in the launcher's UTF-8.
std::string makeArchive(const FixtureDirectory& fixture, const std::string& name) {
    const fs::path directory = fs::path(fixture.path()) / fs::u8path(name);
    fs::create_directories(directory);
    std::ofstream(directory / "app.jar", std::ios::binary) << "PK";
    return fixture.path() + platform::directorySeparator + name + platform::directorySeparator + "app.jar";
}

TEST(PathForVmTest, ShortNameOnlyWhereTheVmCannotReadThePath) {
    FixtureDirectory fixture;
    const std::string plain = makeArchive(fixture, "plain");
    const std::string foreign = makeArchive(fixture, "\xC5\x81ukasz \xE5\xB1\xB1\xE7\x94\xB0");  // Łukasz 山田
    const std::string missing = fixture.path() + platform::directorySeparator + "\xE5\xB1\xB1.jar";
    const struct {
        std::string path;
        PathUse use;
        bool shortened;
    } cases[] = {
        {plain, PathUse::childCommandLine, false},
        {plain, PathUse::inProcessOption, false},
        // Windows keeps short names (Wine makes them up); other systems have none.
        {foreign, PathUse::childCommandLine, windows},
        {foreign, PathUse::inProcessOption, windows},
        // Without a file there is no short name: the path stays, and Windows says so.
        {missing, PathUse::childCommandLine, false},
        {missing, PathUse::inProcessOption, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.use == PathUse::childCommandLine ? " (child)" : " (in-process)"));
        TraceCapture capture;
        const std::string result = pathForVm(c.path, c.use);
        if (!c.shortened) {
            EXPECT_EQ(result, c.path);
            EXPECT_EQ(capture.lines(), c.path == missing && windows ? std::vector<std::string>{"No short name for " + c.path}
                                                                     : std::vector<std::string>{});
            continue;
        }
        EXPECT_NE(result, c.path);
        for (const char ch : result) {
            EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << result;
        }
        EXPECT_TRUE(fs::exists(fs::u8path(result)));
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"Short name for " + c.path + ": " + result});
    }
}

// The splash screen's image reaches the VM as the class path does.
TEST(PathForVmTest, TheSplashImageToo) {
    FixtureDirectory fixture;
    LaunchPlan plan;
    plan.splashImage = makeArchive(fixture, "\xC5\x81ukasz \xE5\xB1\xB1\xE7\x94\xB0");
    const std::string image = plan.splashImage;
    plan.usePathsFor(PathUse::childCommandLine);
    if (windows) {
        EXPECT_NE(plan.splashImage, image);
        EXPECT_TRUE(fs::exists(fs::u8path(plan.splashImage)));
    } else {
        EXPECT_EQ(plan.splashImage, image);
    }
}

// A character the system's code page holds reaches a child whole, and a VM that decodes its options
// in that code page (one before 19).
TEST(PathForVmTest, ACharacterOfTheSystemCodePage) {
    const std::string zoe = "Zo\xC3\xAB";  // Zoë
    if (!windows || !platform::fitsSystemCodePage(zoe)) {
        GTEST_SKIP() << "the system's code page has no " << zoe;
    }
    FixtureDirectory fixture;
    const std::string archive = makeArchive(fixture, zoe);
    EXPECT_EQ(pathForVm(archive, PathUse::childCommandLine), archive);
    EXPECT_EQ(pathForVm(archive, PathUse::inProcessOption, platform::AnsiCodePage::system), archive);
}

}  // namespace
