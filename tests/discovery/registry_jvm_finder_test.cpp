// The registry finder: registered VMs (Wine's registry) or installed VMs (POSIX), newest first.
#include "discovery/registry_jvm_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "helpers/build_jdk.h"
#include "helpers/registry_fixture.h"
#include "helpers/trace_capture.h"

namespace {

// These are full key paths in the form the import text uses. The finder itself is given them
// without the root part.
const std::string jre = "HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment";
const std::string jdk = "HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Development Kit";

// Reduces candidates to their homes, so an expected order can be compared as a plain list.
std::vector<std::string> homes(const std::vector<SunJVMLauncher>& list) {
    std::vector<std::string> result;
    for (const SunJVMLauncher& candidate : list) {
        result.push_back(candidate.javaHome);
    }
    return result;
}

class RegistryJVMFinderOnWindows : public ::testing::Test {
protected:
    // Skips rather than fails where no registry exists, so on POSIX only the installed-VM test
    // below runs. Both classic keys go to own before any test imports into them.
    void SetUp() override {
        if (!RegistryFixture::available()) {
            GTEST_SKIP() << "no registry on this system";
        }
        registry.own(jre);
        registry.own(jdk);
    }
    RegistryFixture registry;
};

TEST_F(RegistryJVMFinderOnWindows, OneCandidatePerSubKeyWithAValueInEnumerationOrder) {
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
    const std::vector<SunJVMLauncher> found =
        RegistryJVMFinder::findUnderKey(platform::RegistryRoot::localMachine, jre.substr(19));
    ASSERT_EQ(found.size(), 3u);
    // toString puts home, runtime library and version each in angle brackets. A missing value is
    // an empty pair, and a two-part name such as 1.4 is shown with a zero micro part, as 1.4.0.
    EXPECT_EQ(found[0].toString(), "<C:\\j2re1.4><><1.4.0>");
    EXPECT_EQ(found[1].toString(), "<C:\\j2re1.4.2_05><C:\\j2re1.4.2_05\\bin\\client\\jvm.dll><1.4.2>");
    // A sub-key with a library but no home still gives a candidate.
    EXPECT_EQ(found[2].toString(), "<><C:\\jre5\\bin\\client\\jvm.dll><1.5.0>");
    // There is one trace per candidate, in candidate order, with the major, minor and micro parts
    // each in parentheses.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "JVM Lookup: found VM (V(1)(4)(0)) in registry.",
                                   "JVM Lookup: found VM (V(1)(4)(2)) in registry.",
                                   "JVM Lookup: found VM (V(1)(5)(0)) in registry.",
                               }));
}

TEST_F(RegistryJVMFinderOnWindows, BothKeysMergedNewestFirstEqualVersionsKeepTheirOrder) {
    std::vector<std::string> lines;
    // Six JRE sub-keys are made, one of them with no number in its name. One JDK sub-key has the
    // same version as two of them.
    for (const char* name : {"1.4", "1.4.2_05", "1.5", "1.5.0_06", "letters", "1.4.0"}) {
        lines.push_back("[" + jre + "\\" + std::string(name) + "]");
        lines.push_back("\"JavaHome\"=" + RegistryFixture::quoted("C:\\jre-" + std::string(name)));
    }
    lines.push_back("[" + jdk + "\\1.5.0_06]");
    lines.push_back("\"JavaHome\"=" + RegistryFixture::quoted("C:\\jdk-1.5.0_06"));
    ASSERT_TRUE(registry.import(lines));

    TraceCapture capture;
    // The merge sorts newest first and keeps ties in their order. 1.5 and 1.5.0_06 both read as
    // 1.5.0, since the _06 suffix is no part of the version, so they stay in enumeration order;
    // the JRE key's 1.5.0_06 comes before the JDK key's. 1.4 and 1.4.0 tie at 1.4.0 the same way.
    // "letters" reads as 0.0.0 and comes last.
    const std::vector<SunJVMLauncher> found = RegistryJVMFinder::findAll();
    // The sub-keys enumerate in name order: 1.4, 1.4.0, 1.4.2_05, 1.5, 1.5.0_06, letters.
    EXPECT_EQ(homes(found),
              (std::vector<std::string>{"C:\\jre-1.5", "C:\\jre-1.5.0_06", "C:\\jdk-1.5.0_06", "C:\\jre-1.4.2_05",
                                        "C:\\jre-1.4", "C:\\jre-1.4.0", "C:\\jre-letters"}));
    // There are seven traces for seven candidates. The one for "letters" carries the all-zero
    // version.
    EXPECT_EQ(capture.lines().size(), 7u);
    EXPECT_TRUE(capture.has("JVM Lookup: found VM (V(0)(0)(0)) in registry."));
}

TEST_F(RegistryJVMFinderOnWindows, NoKeysNoCandidatesAndNoTrace) {
    // With an empty import the owned keys have no sub-keys, so no candidate is made and no trace
    // line is written.
    ASSERT_TRUE(registry.import({}));
    TraceCapture capture;
    EXPECT_TRUE(RegistryJVMFinder::findAll().empty());
    EXPECT_TRUE(capture.lines().empty());
}

TEST(RegistryJVMFinderOnPosix, TheStandardVmDirectoriesNewestFirst) {
    if (RegistryFixture::available()) {
        GTEST_SKIP() << "Windows lists its VMs in the registry";
    }
    // Without a registry a key lookup gives nothing, and findAll reports what listInstalledVMs
    // lists instead, with one trace line per VM.
    EXPECT_TRUE(RegistryJVMFinder::findUnderKey(platform::RegistryRoot::localMachine, "SOFTWARE").empty());
    TraceCapture capture;
    const std::vector<SunJVMLauncher> found = RegistryJVMFinder::findAll();
    const std::vector<platform::InstalledVM> installed = platform::listInstalledVMs();
    ASSERT_EQ(found.size(), installed.size());
    ASSERT_EQ(capture.lines().size(), installed.size());

    // The build's JDK, when it lives in the standard VM directory, is there once, under its real
    // directory, with its runtime library and the version of its release file; a link there to another
    // entry (as Debian's java-1.17.0-openjdk-amd64 -> java-17-openjdk-amd64) does not add it again.
    const std::string buildJdk = buildJdkHome();
    const auto isBuildJdk = [&](const SunJVMLauncher& vm) { return vm.javaHome == buildJdk; };
    // The build JDK is expected among the installed VMs only when its home lies under
    // /usr/lib/jvm/, so the checks on it run only then.
    if (buildJdk.rfind("/usr/lib/jvm/", 0) == 0) {
        EXPECT_EQ(std::count_if(found.begin(), found.end(), isBuildJdk), 1);
        const auto real = std::find_if(found.begin(), found.end(), isBuildJdk);
        ASSERT_NE(real, found.end());
        EXPECT_EQ(real->runtimeLibPath, buildJdk + "/lib/server/libjvm.so");
        EXPECT_EQ(real->version.toString(), VersionNumber(jdkReleaseVersion(buildJdk)).toString());
        EXPECT_TRUE(capture.has("JVM Lookup: found VM (V(" + std::to_string(real->version.getMajor()) + ")(" +
                                std::to_string(real->version.getMinor()) + ")(" +
                                std::to_string(real->version.getMicro()) + ")) in registry."));
    }
    const std::filesystem::path standard = "/usr/lib/jvm";
    std::error_code noDirectory;
    // With the error_code overload, a missing directory gives an empty loop instead of an
    // exception.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(standard, noDirectory)) {
        std::error_code dangling;
        // A link counts when its fully resolved target lies directly in the same standard
        // directory. Such a link names a VM already listed, so it must add no home of its own.
        if (entry.is_symlink() && std::filesystem::canonical(entry.path(), dangling).parent_path() ==
                                      std::filesystem::canonical(standard, dangling)) {
            const std::string link = entry.path().string();
            EXPECT_EQ(std::count_if(found.begin(), found.end(),
                                    [&](const SunJVMLauncher& vm) { return vm.javaHome == link; }),
                      0)
                << link;
        }
    }
    // This is the order rule. A valid version may follow only valid versions that are no older, so
    // candidates of unknown version can appear only after all known ones.
    for (std::size_t i = 1; i < found.size(); ++i) {
        if (found[i].version.isValid()) {
            EXPECT_TRUE(found[i - 1].version.isValid());
            EXPECT_FALSE(found[i - 1].version < found[i].version) << found[i - 1].toString() << found[i].toString();
        }
    }
}

}  // namespace
