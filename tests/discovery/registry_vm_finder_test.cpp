// The registry finder: registered VMs (Wine's registry) or installed VMs (POSIX), newest first.
#include "discovery/registry_vm_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "discovery/vm_search_manager.h"
#include "helpers/build_jdk.h"
#include "helpers/chosen_resources.h"
#include "helpers/fake_vm.h"
#include "helpers/fixture_directory.h"
#include "helpers/registry_fixture.h"
#include "helpers/search_environment.h"
#include "helpers/trace_capture.h"
#include "helpers/variable_override.h"
#include "platform/conventions.h"

namespace {

const std::string jre = "HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment";
const std::string jdk = "HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Development Kit";

// Reduces candidates to their homes, so an expected order can be compared as a plain list of
// strings.
std::vector<std::string> homes(const std::vector<VmCandidate>& list) {
    std::vector<std::string> result;
    for (const VmCandidate& candidate : list) {
        result.push_back(candidate.home);
    }
    return result;
}

// The machine's keys in the launcher's own view and in the other one (a 64-bit reg tool writes
// the 32-bit view below Wow6432Node), and the user's keys.
const bool launcher64 = sizeof(void*) == 8;
// The three prefixes are joined with vendor key names below. The tests write the same VM layouts
// under each of them, to show the finder reads every place.
const std::string machine = "HKEY_LOCAL_MACHINE\\SOFTWARE\\";
const std::string wow32 = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\";
const std::string user = "HKEY_CURRENT_USER\\SOFTWARE\\";

// Every key the finder reads, in each place.
void ownEveryKey(RegistryFixture& registry) {
    // The two classic keys, plus eight vendor keys under each of the three prefixes (24 more), all
    // go to own. A fixture that does this covers every key the finder reads.
    registry.own(jre);
    registry.own(jdk);
    for (const std::string& place : {machine, wow32, user}) {
        for (const char* key : {"JavaSoft", "Eclipse Adoptium", "Eclipse Foundation", "AdoptOpenJDK", "Microsoft\\JDK",
                                "Semeru", "Azul Systems", "BellSoft"}) {
            registry.own(place + key);
        }
    }
}

class RegistryVmFinderOnWindows : public ::testing::Test {
protected:
    // Skips rather than fails where no registry exists. There the POSIX tests at the end cover the
    // finder's installed-VM path.
    void SetUp() override {
        if (!RegistryFixture::available()) {
            GTEST_SKIP() << "no registry on this system";
        }
        ownEveryKey(registry);
    }
    RegistryFixture registry;
};

TEST_F(RegistryVmFinderOnWindows, OneCandidatePerSubKeyWithAValueInEnumerationOrder) {
    // There are four sub-keys: two with JavaHome, one with only RuntimeLib, and one with neither
    // value. Only the last gives no candidate.
    ASSERT_TRUE(registry.import({
        "[" + jre + "\\1.4]",
        "\"JavaHome\"=" + RegistryFixture::quoted("C:\\j2re1.4"),
        "[" + jre + "\\1.4.2_05]",
        "\"JavaHome\"=" + RegistryFixture::quoted("C:\\j2re1.4.2_05"),
        "\"RuntimeLib\"=" + RegistryFixture::quoted("C:\\j2re1.4.2_05\\bin\\client\\jvm.dll"),
        "[" + jre + "\\1.5]",
        "\"RuntimeLib\"=" + RegistryFixture::quoted("C:\\jre5\\bin\\client\\jvm.dll"),
        "[" + jre + "\\empty]",
        "\"Other\"=" + RegistryFixture::quoted("C:\\elsewhere"),
    }));
    TraceCapture capture;
    const std::vector<VmCandidate> found =
        RegistryVmFinder::findUnderKey(platform::RegistryRoot::localMachine, jre.substr(19));
    ASSERT_EQ(found.size(), 3u);
    // toString puts home, runtime library and version each in angle brackets. A missing value is
    // an empty pair, and the two-part name 1.4 is shown as 1.4.0.
    EXPECT_EQ(toString(found[0]), "<C:\\j2re1.4><><1.4.0>");
    EXPECT_EQ(toString(found[1]), "<C:\\j2re1.4.2_05><C:\\j2re1.4.2_05\\bin\\client\\jvm.dll><1.4.2>");
    // A sub-key with a library but no home still gives a candidate, with an empty home.
    EXPECT_EQ(toString(found[2]), "<><C:\\jre5\\bin\\client\\jvm.dll><1.5.0>");
    // There is one trace per candidate, in candidate order, with the version's three parts each in
    // parentheses.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "JVM Lookup: found VM (V(1)(4)(0)) in registry.",
                                   "JVM Lookup: found VM (V(1)(4)(2)) in registry.",
                                   "JVM Lookup: found VM (V(1)(5)(0)) in registry.",
                               }));
}

TEST_F(RegistryVmFinderOnWindows, BothKeysMergedNewestFirstEqualVersionsKeepTheirOrder) {
    std::vector<std::string> lines;
    // Six JRE sub-keys are made, one with no number in its name. The JDK sub-key added after them
    // has the same version as two of them.
    for (const char* name : {"1.4", "1.4.2_05", "1.5", "1.5.0_06", "letters", "1.4.0"}) {
        lines.push_back("[" + jre + "\\" + std::string(name) + "]");
        lines.push_back("\"JavaHome\"=" + RegistryFixture::quoted("C:\\jre-" + std::string(name)));
    }
    lines.push_back("[" + jdk + "\\1.5.0_06]");
    lines.push_back("\"JavaHome\"=" + RegistryFixture::quoted("C:\\jdk-1.5.0_06"));
    ASSERT_TRUE(registry.import(lines));

    TraceCapture capture;
    // The merge sorts newest first and keeps ties in order. 1.5 and 1.5.0_06 both read as 1.5.0,
    // since the _06 suffix is no part of the version, so they stay in enumeration order, and the
    // JRE key's 1.5.0_06 comes before the JDK key's. 1.4 and 1.4.0 tie at 1.4.0 the same way.
    // "letters" reads as 0.0.0 and comes last.
    const std::vector<VmCandidate> found = RegistryVmFinder::findAll();
    // The sub-keys enumerate in name order: 1.4, 1.4.0, 1.4.2_05, 1.5, 1.5.0_06, letters.
    EXPECT_EQ(homes(found),
              (std::vector<std::string>{"C:\\jre-1.5", "C:\\jre-1.5.0_06", "C:\\jdk-1.5.0_06", "C:\\jre-1.4.2_05",
                                        "C:\\jre-1.4", "C:\\jre-1.4.0", "C:\\jre-letters"}));
    // There are seven traces for seven candidates. The one for "letters" carries the all-zero
    // version.
    EXPECT_EQ(capture.lines().size(), 7u);
    EXPECT_TRUE(capture.has("JVM Lookup: found VM (V(0)(0)(0)) in registry."));
}

TEST_F(RegistryVmFinderOnWindows, NoKeysNoCandidatesAndNoTrace) {
    // With an empty import no owned key has sub-keys, so nothing is found and nothing is traced.
    ASSERT_TRUE(registry.import({}));
    TraceCapture capture;
    EXPECT_TRUE(RegistryVmFinder::findAll().empty());
    EXPECT_TRUE(capture.lines().empty());
}

// Every layout of the added sources, in each place: the home without its trailing backslash, the
// version of the release file or else of the key's name, the runtime library found in the home.
TEST_F(RegistryVmFinderOnWindows, EveryLayoutInEveryPlace) {
    // The homes are real directories, so that the finder can read release files and look for a
    // runtime library inside them. Directories that are named but never made, such as jdk12, have
    // neither.
    FixtureDirectory homes;
    struct Place {
        const char* name;
        std::string prefix;
        bool classicKeys;
    };
    // The own view and the user's keys are always tried. Classic keys are added only for the
    // user's place and the other view.
    std::vector<Place> places = {{"own view", machine, false}, {"user", user, true}};
    if (launcher64) {
        // A 32-bit prefix has one view only.
        places.push_back({"other view", wow32, true});
    }
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        // A per-place prefix keeps each pass's homes apart, so a VM from an earlier place cannot
        // answer for this one.
        const std::string dir = std::string(place.name) + "-";
        // jre11 holds only a server library and temurin only a client one. zulu holds both, plus a
        // release file giving 17.0.9.
        homes.makeFile(dir + "jre11/bin/server/jvm.dll");
        homes.makeFile(dir + "temurin/bin/client/jvm.dll");
        homes.makeFile(dir + "zulu/release", "JAVA_VERSION=\"17.0.9\"\n");
        homes.makeFile(dir + "zulu/bin/server/jvm.dll");
        homes.makeFile(dir + "zulu/bin/client/jvm.dll");
        const auto home = [&](const std::string& name) { return homes.path(dir + name); };
        // Each vendor layout uses its own value name (JavaHome, Path or InstallationPath) and its
        // own depth of sub-keys below the version. Some paths end in a backslash and some do not.
        std::vector<std::string> lines = {
            "[" + place.prefix + "JavaSoft\\JRE\\11.0.2]",
            "\"JavaHome\"=" + RegistryFixture::quoted(home("jre11")),
            "[" + place.prefix + "JavaSoft\\JDK\\12]",
            "\"JavaHome\"=" + RegistryFixture::quoted(home("jdk12")),
            "\"RuntimeLib\"=" + RegistryFixture::quoted("C:\\elsewhere\\jvm.dll"),
            "[" + place.prefix + "Eclipse Adoptium\\JDK\\21.0.1.12\\hotspot\\MSI]",
            "\"Path\"=" + RegistryFixture::quoted(home("temurin") + "\\"),
            "[" + place.prefix + "Microsoft\\JDK\\16.0.2.7\\hotspot\\MSI]",
            "\"Path\"=" + RegistryFixture::quoted(home("microsoft") + "\\"),
            "[" + place.prefix + "Semeru\\JRE\\13.0.0\\openj9\\MSI]",
            "\"Path\"=" + RegistryFixture::quoted(home("semeru")),
            "[" + place.prefix + "AdoptOpenJDK\\JRE\\14.0.2\\hotspot\\MSI]",
            "\"Path\"=" + RegistryFixture::quoted(home("adopt")),
            "[" + place.prefix + "Eclipse Foundation\\JDK\\15.0.1\\hotspot\\MSI]",
            "\"Path\"=" + RegistryFixture::quoted(home("foundation")),
            "[" + place.prefix + "Azul Systems\\Zulu\\zulu-17]",
            "\"InstallationPath\"=" + RegistryFixture::quoted(home("zulu") + "\\"),
            "[" + place.prefix + "BellSoft\\Liberica\\liberica-x]",
            "\"InstallationPath\"=" + RegistryFixture::quoted(home("liberica")),
        };
        if (place.classicKeys) {
            lines.push_back("[" + place.prefix + "JavaSoft\\Java Runtime Environment\\1.8]");
            lines.push_back("\"JavaHome\"=" + RegistryFixture::quoted(home("jre8")));
            lines.push_back("[" + place.prefix + "JavaSoft\\Java Development Kit\\1.7]");
            lines.push_back("\"JavaHome\"=" + RegistryFixture::quoted(home("jdk7")));
        }
        // The fixture is made fresh on each pass. The expected list below holds this place's VMs
        // only, so what the previous pass imported must be gone by the time findAll runs.
        RegistryFixture placeKeys;
        ownEveryKey(placeKeys);
        ASSERT_TRUE(placeKeys.import(lines));
        TraceCapture capture;
        const std::vector<VmCandidate> found = RegistryVmFinder::findAll();
        std::vector<std::string> expected = {
            "<" + home("temurin") + "><" + home("temurin") + "\\bin\\client\\jvm.dll><21.0.1>",
            "<" + home("zulu") + "><" + home("zulu") + "\\bin\\server\\jvm.dll><17.0.9>",
            "<" + home("microsoft") + "><><16.0.2>",
            "<" + home("foundation") + "><><15.0.1>",
            "<" + home("adopt") + "><><14.0.2>",
            "<" + home("semeru") + "><><13.0.0>",
            "<" + home("jdk12") + "><C:\\elsewhere\\jvm.dll><12.0.0>",
            "<" + home("jre11") + "><" + home("jre11") + "\\bin\\server\\jvm.dll><11.0.2>",
        };
        if (place.classicKeys) {
            // The classic keys rank by their versions 1.8.0 and 1.7.0, after every newer vendor
            // entry and before liberica.
            expected.push_back("<" + home("jre8") + "><><1.8.0>");
            expected.push_back("<" + home("jdk7") + "><><1.7.0>");
        }
        // The name liberica-x holds no version and that home has no release file, so the version
        // is 0.0.0 and the entry sorts last.
        expected.push_back("<" + home("liberica") + "><><0.0.0>");
        std::vector<std::string> texts;
        for (const VmCandidate& candidate : found) {
            texts.push_back(toString(candidate));
        }
        EXPECT_EQ(texts, expected);
        // Each candidate gives exactly one trace line. Both the newest version and the all-zero
        // one appear among them.
        EXPECT_EQ(capture.lines().size(), expected.size());
        EXPECT_TRUE(capture.has("JVM Lookup: found VM (V(21)(0)(1)) in registry."));
        EXPECT_TRUE(capture.has("JVM Lookup: found VM (V(0)(0)(0)) in registry."));
    }
}

// A VM is listed once, by the first source that names its home (letter case and a trailing
// backslash ignored); the two classic keys keep every entry, as they always have.
TEST_F(RegistryVmFinderOnWindows, OneHomeIsListedOnce) {
    FixtureDirectory homes;
    // jdk-17's release file states 17.0.9. old's file has only IMPLEMENTOR, so the key names still
    // decide old's versions.
    homes.makeFile("jdk-17/release", "IMPLEMENTOR=\"Eclipse Adoptium\"\nJAVA_VERSION=\"17.0.9\"\n");
    homes.makeFile("old/release", "IMPLEMENTOR=\"Sun\"\n");
    const std::string jdk17 = homes.path("jdk-17");
    std::string upper = jdk17;
    // The cast to unsigned char keeps std::toupper defined for bytes above 127. The upper-case
    // copy tests that homes are compared without regard to letter case.
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Two classic keys name old. The newer JavaSoft\JRE key names it again with a trailing
    // backslash, and three more keys name jdk17, in upper case and/or with a trailing backslash.
    std::vector<std::string> lines = {
        "[" + jre + "\\1.6]",
        "\"JavaHome\"=" + RegistryFixture::quoted(homes.path("old")),
        "[" + jdk + "\\1.6.0_45]",
        "\"JavaHome\"=" + RegistryFixture::quoted(homes.path("old")),
        "[" + machine + "JavaSoft\\JRE\\1.6]",
        "\"JavaHome\"=" + RegistryFixture::quoted(homes.path("old") + "\\"),
        "[" + machine + "JavaSoft\\JDK\\17]",
        "\"JavaHome\"=" + RegistryFixture::quoted(jdk17),
        "[" + machine + "Eclipse Adoptium\\JDK\\17.0.9.9\\hotspot\\MSI]",
        "\"Path\"=" + RegistryFixture::quoted(upper + "\\"),
        "[" + user + "JavaSoft\\JDK\\17.0.9]",
        "\"JavaHome\"=" + RegistryFixture::quoted(jdk17 + "\\"),
    };
    // On a 64-bit launcher the other view's classic key also names the upper-case jdk17. The
    // expected list has no extra entry for it, so it is dropped as a duplicate.
    if (launcher64) {
        lines.push_back("[" + wow32 + "JavaSoft\\Java Runtime Environment\\1.6]");
        lines.push_back("\"JavaHome\"=" + RegistryFixture::quoted(upper));
    }
    ASSERT_TRUE(registry.import(lines));
    const std::vector<VmCandidate> found = RegistryVmFinder::findAll();
    std::vector<std::string> texts;
    for (const VmCandidate& candidate : found) {
        texts.push_back(toString(candidate));
    }
    // The release file's version wins over the key's name "17"; one without JAVA_VERSION leaves the name's.
    EXPECT_EQ(texts, (std::vector<std::string>{"<" + jdk17 + "><><17.0.9>", "<" + homes.path("old") + "><><1.6.0>",
                                               "<" + homes.path("old") + "><><1.6.0>"}));
}

// Only a vendor's key, no JAVA_HOME, nothing on the PATH: the application starts all the same,
// and no VM is started to learn its version.
TEST_F(RegistryVmFinderOnWindows, AVendorKeyAloneStartsTheApplication) {
    SearchEnvironment environment;
    FixtureDirectory homes;
    // The home's name holds a "+", which the search must pass through unchanged as part of a path.
    const std::string home = homes.path("jdk-21.0.1+12");
    FakeVm::install(home + platform::javaWindowedSuffix);
    // The release file's version lets the search rank and start this VM without probing it first.
    homes.makeFile("jdk-21.0.1+12/release", "JAVA_VERSION=\"21.0.1\"\n");
    ASSERT_TRUE(registry.import({
        "[" + machine + "Eclipse Adoptium\\JDK\\21.0.1.12\\hotspot\\MSI]",
        "\"Path\"=" + RegistryFixture::quoted(home + "\\"),
    }));
    // No bounds and no jvmsearch are given, so the default order applies and it begins with the
    // registry.
    ChosenResources resources("mainclassname=Main\n");
    ChosenStore store;
    Configuration config = readConfiguration(store);
    TraceCapture capture;
    VmSearchManager search(config, store);
    EXPECT_TRUE(search.run({ConsoleUse::none, false, nullptr}));
    EXPECT_TRUE(capture.has("Trying to use a JVM defined in the registry (1 available)"));
    // The order line lists the one candidate's version, read from the release file, followed by a
    // semicolon.
    EXPECT_TRUE(capture.has("VM will be tried in the following order: 21.0.1;"));
    EXPECT_TRUE(capture.has("Running new proc for " + home + platform::javaWindowedSuffix));
    // There is only one start, and its last argument is not -version, so it was the application's
    // start and no probe ran before it.
    const std::vector<VmStart> starts = FakeVm::starts(home + "\\bin");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].arguments.back(), "-version");
    // When KARVELO_SHOW_TRACE is set, every trace line is printed with its value in front, to help
    // inspect a run by hand.
    if (const char* show = std::getenv("KARVELO_SHOW_TRACE")) {
        for (const std::string& line : capture.lines()) {
            std::printf("%s%s\n", show, line.c_str());
        }
    }
}

TEST(RegistryVmFinderOnPosix, TheStandardVmDirectoriesNewestFirst) {
    if (RegistryFixture::available()) {
        GTEST_SKIP() << "Windows lists its VMs in the registry";
    }
    // Without a registry a key lookup gives nothing. findAll then reports the VMs that
    // listInstalledVms lists, with one trace line each.
    EXPECT_TRUE(RegistryVmFinder::findUnderKey(platform::RegistryRoot::localMachine, "SOFTWARE").empty());
    TraceCapture capture;
    const std::vector<VmCandidate> found = RegistryVmFinder::findAll();
    const std::vector<platform::InstalledVm> installed = platform::listInstalledVms();
    ASSERT_EQ(found.size(), installed.size());
    ASSERT_EQ(capture.lines().size(), installed.size());

    // The build's JDK, when it lives in the standard VM directory, is there once, under its real
    // directory, with its runtime library and the version of its release file; a link there to another
    // entry (as Debian's java-1.17.0-openjdk-amd64 -> java-17-openjdk-amd64) does not add it again.
    const std::string buildJdk = buildJdkHome();
    const auto isBuildJdk = [&](const VmCandidate& vm) { return vm.home == buildJdk; };
    // The build JDK is expected among the installed VMs only when its home lies under
    // /usr/lib/jvm/, so the checks on it run only then.
    if (buildJdk.rfind("/usr/lib/jvm/", 0) == 0) {
        EXPECT_EQ(std::count_if(found.begin(), found.end(), isBuildJdk), 1);
        const auto real = std::find_if(found.begin(), found.end(), isBuildJdk);
        ASSERT_NE(real, found.end());
        // The runtime library is looked up in the home's lib/server directory, and the version
        // comes from the release file rather than a probe.
        EXPECT_EQ(real->runtimeLibrary, buildJdk + "/lib/server/libjvm.so");
        EXPECT_EQ(real->version.toString(), VersionNumber(jdkReleaseVersion(buildJdk)).toString());
        EXPECT_TRUE(capture.has("JVM Lookup: found VM (V(" + std::to_string(real->version.getMajor()) + ")(" +
                                std::to_string(real->version.getMinor()) + ")(" +
                                std::to_string(real->version.getMicro()) + ")) in registry."));
    }
    const std::filesystem::path standard = "/usr/lib/jvm";
    std::error_code noDirectory;
    // With the error_code overload, a missing /usr/lib/jvm gives an empty loop instead of an
    // exception.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(standard, noDirectory)) {
        std::error_code dangling;
        // A link counts when its fully resolved target lies directly in the same standard
        // directory. Such a link names a VM already listed, so it must not add a home.
        if (entry.is_symlink() && std::filesystem::canonical(entry.path(), dangling).parent_path() ==
                                      std::filesystem::canonical(standard, dangling)) {
            const std::string link = entry.path().string();
            EXPECT_EQ(std::count_if(found.begin(), found.end(), [&](const VmCandidate& vm) { return vm.home == link; }),
                      0)
                << link;
        }
    }
    // A valid version may follow only valid versions that are no older. Candidates of unknown
    // version can therefore appear only after all known ones.
    for (std::size_t i = 1; i < found.size(); ++i) {
        if (found[i].version.isValid()) {
            EXPECT_TRUE(found[i - 1].version.isValid());
            EXPECT_FALSE(found[i - 1].version < found[i].version) << toString(found[i - 1]) << toString(found[i]);
        }
    }
}

// The user's VM directories are listed after the system's, and a VM reached through a link
// (SDKMAN!'s current, an IDE's download linked to a system VM) only once.
TEST(RegistryVmFinderOnPosix, TheUsersVmDirectoriesWithoutDuplicatesThroughLinks) {
    if (RegistryFixture::available()) {
        GTEST_SKIP() << "Windows lists its VMs in the registry";
    }
    FixtureDirectory user;
    // Only 17.0.9-tem has a runtime library. not-a-vm holds a readme but no release file, so it
    // must not count as a VM.
    user.makeFile(".sdkman/candidates/java/17.0.9-tem/release", "JAVA_VERSION=\"17.0.9\"\n");
    user.makeFile(".sdkman/candidates/java/17.0.9-tem/lib/server/libjvm.so");
    user.makeFile(".sdkman/candidates/java/11.0.21-zulu/release", "JAVA_VERSION=\"11.0.21\"\n");
    user.makeFile(".jdks/corretto-21/release", "JAVA_VERSION=\"21.0.1\"\n");
    user.makeFile(".jdks/not-a-vm/readme");
    // The link named current, inside the same root, and the link zulu-11, in the .jdks root, both
    // reach a VM that is already listed under its real directory.
    std::filesystem::create_directory_symlink(user.path(".sdkman/candidates/java/17.0.9-tem"),
                                              user.path(".sdkman/candidates/java/current"));
    std::filesystem::create_directory_symlink(user.path(".sdkman/candidates/java/11.0.21-zulu"),
                                              user.path(".jdks/zulu-11"));
    // HOME is pointed at the fixture, so the user's VM directories are looked up there.
    VariableOverride home("HOME", user.path());

    // Each with the version its release file states.
    std::vector<std::string> userHomes;
    // fromInstalled keeps the listing's order, so this shows the raw per-root order: the .sdkman
    // entries by name (11.0.21 before 17.0.9), then .jdks. Neither link appears, and not-a-vm is
    // left out.
    for (const VmCandidate& vm : RegistryVmFinder::fromInstalled(platform::listInstalledVms())) {
        if (vm.home.rfind(user.path(), 0) == 0) {
            // A home with no runtime library gives an empty third field, which is why two of the
            // expected entries end in a blank.
            userHomes.push_back(vm.home + " " + vm.version.toString() + " " + vm.runtimeLibrary);
        }
    }
    const std::string sdkman = user.path(".sdkman/candidates/java/");
    EXPECT_EQ(userHomes,
              (std::vector<std::string>{sdkman + "11.0.21-zulu 11.0.21 ",
                                        sdkman + "17.0.9-tem 17.0.9 " + sdkman + "17.0.9-tem/lib/server/libjvm.so",
                                        user.path(".jdks/corretto-21") + " 21.0.1 "}));

    // The same through the finder: each VM once, newest first.
    const std::vector<VmCandidate> found = RegistryVmFinder::findAll();
    std::vector<std::string> foundUserHomes;
    for (const VmCandidate& vm : found) {
        if (vm.home.rfind(user.path(), 0) == 0) {
            foundUserHomes.push_back(vm.home);
        }
    }
    EXPECT_EQ(foundUserHomes, (std::vector<std::string>{user.path(".jdks/corretto-21"), sdkman + "17.0.9-tem",
                                                        sdkman + "11.0.21-zulu"}));

    // A root that links to a VM of an earlier root adds nothing.
    FixtureDirectory second;
    std::filesystem::create_directory_symlink(sdkman + "17.0.9-tem", second.path("jdk"));
    const std::vector<platform::InstalledVm> twoRoots =
        platform::listInstalledVms(std::vector<std::string>{user.path(".sdkman/candidates/java"), second.path()});
    EXPECT_EQ(twoRoots.size(), 2u);
    // Listed alone, the second root's link is the only way to reach that VM, so it is counted
    // once.
    EXPECT_TRUE(platform::listInstalledVms(std::vector<std::string>{second.path()}).size() == 1u);
}

}  // namespace
