// Registry reads (a real Wine/Windows registry) and the listing of the standard VM directories (POSIX).
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "helpers/fixture_directory.h"
#include "helpers/registry_fixture.h"

namespace {

const std::string testKey = "Software\\KarveloRegistryTest";

TEST(Registry, ReadsSubKeysAndValuesUpToTheBufferSize) {
    if (!RegistryFixture::available()) {
        EXPECT_FALSE(platform::RegistryKey::open(platform::RegistryRoot::localMachine, "SOFTWARE").isOpen());
        GTEST_SKIP() << "no registry on this system";
    }
    RegistryFixture registry;
    registry.own("HKEY_CURRENT_USER\\" + testKey);
    const std::string fits(1023, 'a');     // 1024 bytes with its NUL
    const std::string tooLong(1024, 'b');  // 1025 bytes
    ASSERT_TRUE(registry.import({
        "[HKEY_CURRENT_USER\\" + testKey + "\\first]",
        "\"Text\"=" + RegistryFixture::quoted("C:\\Program Files\\Java"),
        "\"Fits\"=" + RegistryFixture::quoted(fits),
        "\"TooLong\"=" + RegistryFixture::quoted(tooLong),
        "\"Number\"=dword:00004241",
        "[HKEY_CURRENT_USER\\" + testKey + "\\second]",
    }));

    const platform::RegistryKey key = platform::RegistryKey::open(platform::RegistryRoot::currentUser, testKey);
    ASSERT_TRUE(key.isOpen());
    EXPECT_EQ(key.subKeyName(0), "first");
    EXPECT_EQ(key.subKeyName(1), "second");
    EXPECT_EQ(key.subKeyName(2), std::nullopt);

    const platform::RegistryKey first = key.openSubKey("first");
    ASSERT_TRUE(first.isOpen());
    EXPECT_EQ(first.stringValue("Text"), "C:\\Program Files\\Java");
    EXPECT_EQ(first.stringValue("Fits"), fits);
    EXPECT_EQ(first.stringValue("TooLong"), std::nullopt);
    // The type plays no part: the bytes 41 42 00 00 read as text.
    EXPECT_EQ(first.stringValue("Number"), "AB");
    EXPECT_EQ(first.stringValue("Missing"), std::nullopt);
    EXPECT_FALSE(key.openSubKey("third").isOpen());
    EXPECT_FALSE(platform::RegistryKey::open(platform::RegistryRoot::currentUser, testKey + "\\none").isOpen());
}

TEST(InstalledVms, OneVmPerDirectoryWithAReleaseFileLinksToListedDirectoriesAddNothing) {
    if (RegistryFixture::available()) {
        EXPECT_TRUE(platform::listInstalledVms().empty());
        GTEST_SKIP() << "Windows lists its VMs in the registry";
    }
    FixtureDirectory root;
    FixtureDirectory outside;
    root.makeFile("b-jdk/release", "IMPLEMENTOR=\"X\"\nJAVA_VERSION=\"11.0.2\"\nOS_NAME=\"Linux\"\n");
    root.makeFile("b-jdk/lib/server/libjvm.so", "");
    root.makeFile("a-jre/release", "JAVA_VERSION=\"1.8.0_392\"\n");  // no runtime library
    root.makeFile("c-bare/release", "IMPLEMENTOR=\"nobody\"\n");     // states no version, still a VM
    root.makeDirectory("d-no-release/bin");
    root.makeFile("e-file", "not a directory");
    outside.makeFile("release", "JAVA_VERSION=\"21\"\n");
    std::filesystem::create_directory_symlink(root.path("b-jdk"), root.path("f-link-to-listed"));
    std::filesystem::create_directory_symlink(outside.path(), root.path("g-link-outside"));
    std::filesystem::create_directory_symlink(outside.path(), root.path("h-second-link-outside"));

    const std::vector<platform::InstalledVm> vms = platform::listInstalledVms(root.path());
    ASSERT_EQ(vms.size(), 4u);
    EXPECT_EQ(vms[0].home, root.path("a-jre"));
    EXPECT_EQ(vms[0].runtimeLibrary, "");
    EXPECT_EQ(vms[1].home, root.path("b-jdk"));
    EXPECT_EQ(vms[1].runtimeLibrary, root.path("b-jdk/lib/server/libjvm.so"));
    EXPECT_EQ(vms[2].home, root.path("c-bare"));
    EXPECT_EQ(vms[3].home, root.path("g-link-outside"));

    EXPECT_TRUE(platform::listInstalledVms(root.path("missing")).empty());
}

}  // namespace
