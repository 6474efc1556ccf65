// The splash screen: the image's kind, and what a child VM is given (and the trace of why).
#include "launch/splash_screen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "format/resource_ids.h"
#include "helpers/fixture_directory.h"
#include "helpers/trace_capture.h"
#include "helpers/variable_override.h"
#include "launch/launch_plan.h"
#include "platform/conventions.h"
#include "platform/process.h"
#include "platform/resources.h"
#include "support/file_tools.h"

namespace {

// An empty kind is expected for a signature that is cut short, one that is not recognised, and no
// data at all.
TEST(SplashImageKind, BySignature) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "PNG"},
        {"GIF89a....", "GIF"},
        {"GIF87a", "GIF"},
        {"\xff\xd8\xff\xe0\0\x10JFIF", "JPEG"},
        {"\x89PNG\r\n", ""},  // cut short
        {"GIF88a", ""},
        {"BM....", ""},
        {"", ""},
    };
    for (const auto& [bytes, kind] : cases) {
        // Several cases expect the empty kind, so the trace label alone does not tell them apart.
        SCOPED_TRACE(kind);
        EXPECT_EQ(SplashImage::kindOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), kind);
    }
}

TEST(SplashScreenForChild, ShownOnlyByAVmWithTheLibrary) {
    FixtureDirectory fixture;
    const std::string withLibrary = fixture.path("jdk17");
    // The library is looked for at the home path with the platform suffix appended directly, so
    // this file is what marks jdk17 as having one.
    fixture.makeFile(std::string("jdk17") + platform::splashLibrarySuffix);
    const std::string without = fixture.path("jre15");
    fixture.makeDirectory("jre15");
    // The image is never created: forChild only decides whether to pass this path on, and the
    // "shown" case gets it back unchanged.
    const std::string image = fixture.path("0123.png");
    // The trace ends with the path that was checked, home plus suffix; for an empty home it holds
    // the suffix alone.
    const std::string noLibrary = "Splash screen: not shown: the VM has no splash screen library (";
    const struct {
        const char* what;
        std::string image;
        std::string home;
        VmGeneration generation;
        std::vector<std::string> options;
        std::string given;
        std::string traced;
    } cases[] = {
        {"shown", image, withLibrary, VmGeneration::vm12Plus, {"-Xss1m"}, image,
         "Splash screen: shown by the VM from " + image},
        {"no image", "", withLibrary, VmGeneration::vm12Plus, {}, "", ""},
        {"a VM without the library", image, without, VmGeneration::vm12Plus, {}, "",
         noLibrary + without + platform::splashLibrarySuffix + ")"},
        {"a 1.1 VM", image, withLibrary, VmGeneration::vm11, {}, "",
         noLibrary + withLibrary + platform::splashLibrarySuffix + ")"},
        {"an unknown home", image, "", VmGeneration::vm12Plus, {}, "",
         noLibrary + platform::splashLibrarySuffix + ")"},
        {"the options' own", image, withLibrary, VmGeneration::vm12Plus, {"-splash:own.png"}, "",
         "Splash screen: not shown: a -splash: option is among the VM options"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TraceCapture capture;
        EXPECT_EQ(SplashScreen::forChild(c.image, c.home, c.generation, c.options), c.given);
        // An empty expected trace means the case must be silent, as with no image at all.
        if (c.traced.empty()) {
            EXPECT_EQ(capture.text(), "");
        } else {
            EXPECT_TRUE(capture.has(c.traced)) << capture.text();
        }
    }
}

// The option goes after the VM options, before the class path, one word also with a blank in the path.
TEST(SplashScreenForChild, TheOptionInBothRenderings) {
    LaunchPlan plan;
    plan.vmOptions = {"-Xss1m"};
    plan.splashImage = "/home/a user/.cache/karvelo/archives/0123.png";
    plan.mainClass = "Main";
    // The plan has no class path entries, and the expected class path argument is then
    // platform::classPathSeparator alone.
    const std::vector<std::string> words = sunVmCommand(plan, "java", "java").argumentVector();
    const std::vector<std::string> expected{"java", "-Xss1m", "-splash:/home/a user/.cache/karvelo/archives/0123.png",
                                            "-classpath", platform::classPathSeparator, "Main"};
    EXPECT_EQ(words, expected);
    // Splitting text() must give the same words, so the blank in the image path has to be quoted
    // there rather than split into two words.
    EXPECT_EQ(platform::splitCommandLine(sunVmCommand(plan, "java", "java").text()), expected);
}

// In-process, the VM's splash screen library shows the image before the VM exists. A library that set
// itself up (SplashInit) and then could not read the image is closed again, as one that showed it is
// closed once the application's window is up.
TEST(SplashScreenInProcess, TheLibraryIsClosedAfterAnyInit) {
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The image comes from this resource, not from the file path passed below (image.png is never
    // created); the 16 bytes reappear as "load 16" in the record.
    platform::setTestResource(format::resourceType, format::splashImageId, png);
    for (const bool readable : {false, true}) {
        SCOPED_TRACE(readable ? "the image is read" : "the image cannot be read");
        FixtureDirectory fixture;
        const std::string library = fixture.path(std::string("jdk") + platform::splashLibrarySuffix);
        std::filesystem::create_directories(std::filesystem::path(library).parent_path());
        // The library built beside the test executable, picked by the separator's platform, is
        // copied to the path where showInProcess looks for it.
        std::filesystem::copy_file(
            FileTools::getExecutableDirectory() +
                (platform::directorySeparator == '\\' ? "karvelo_splash_standin.dll" : "karvelo_splash_standin.so"),
            library);
        const std::string record = fixture.path("calls");
        // The copied library appends each call it receives to this file, one line per call.
        VariableOverride recordFile("KARVELO_SPLASH_RECORD", record);
        // "fail" makes the library's load of the image fail after its setup succeeded.
        VariableOverride load("KARVELO_SPLASH_LOAD", readable ? "" : "fail");
        TraceCapture capture;
        SplashScreen::showInProcess(fixture.path("image.png"), fixture.path("jdk"), VmGeneration::vm12Plus, {});
        if (readable) {
            EXPECT_EQ(FixtureDirectory::read(record), "init\nload 16\n");
            EXPECT_TRUE(capture.has("Splash screen: shown in-process by " + library));
        } else {
            EXPECT_TRUE(capture.has("Splash screen: not shown in-process: the library could not read the image"));
        }
        SplashScreen::closeInProcess();
        // Both loops expect the same record: after a failed load the library was still set up, so
        // closeInProcess must close it just as after a shown image.
        EXPECT_EQ(FixtureDirectory::read(record), "init\nload 16\nclose\n");
    }
    // Removes the test resource so later tests read no splash image.
    platform::resetTestResources();
}

}  // namespace
