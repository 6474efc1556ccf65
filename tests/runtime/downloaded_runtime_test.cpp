// The plain text work of the downloaded runtime: the host the question names, the question itself,
// and the VM home found in an unpacked folder.
#include <gtest/gtest.h>

#include "config/configuration.h"
#include "helpers/fixture_directory.h"
#include "platform/conventions.h"
#include "runtime/downloaded_runtime.h"

TEST(DownloadedRuntime, NamesTheHostOfTheAddress) {
    const struct {
        const char* url;
        const char* host;
    } cases[] = {
        {"https://example.com/jre.zip", "example.com"},
        {"https://user:secret@cdn.example.org:8443/a/b.tar.gz?x=1", "cdn.example.org"},
        {"http://127.0.0.1:8080", "127.0.0.1"},
        {"https://[::1]:443/x", "[::1]"},
        {"no address", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadedRuntime::detail::hostOf(c.url), c.host) << c.url;
}

TEST(DownloadedRuntime, AsksWithTheVersionTheSizeAndTheHost) {
    Configuration configuration;
    EXPECT_EQ(DownloadedRuntime::detail::question("Notes", configuration, 0, "example.com"),
              "Notes needs a Java runtime. Download it from example.com? It is installed for this application only.");
    configuration.minVersion = VersionNumber("17.0.2");
    EXPECT_EQ(DownloadedRuntime::detail::question("Notes", configuration, 45 * 1048576 + 1, "example.com"),
              "Notes needs Java 17.0.2. Download it (46 MB) from example.com? It is installed for this application only.");
}

TEST(DownloadedRuntime, FindsTheHomeAtTheTopOrInItsSingleFolder) {
    const FixtureDirectory fixture;
    // A VM home below `at`: the release file and the java tool.
    const auto home = [&fixture](const std::string& at) {
        fixture.makeFile(at + "/release", "JAVA_VERSION=\"17\"\n");
        fixture.makeFile(at + platform::javaConsoleSuffix);
    };
    home("top");
    home("one/jdk-17");
    home("two/a");
    home("two/b");
    fixture.makeFile("none/jdk/bin/other");
    const std::string sep = platform::directorySeparatorText;
    EXPECT_EQ(DownloadedRuntime::detail::findHome(fixture.path("top") + sep), fixture.path("top"));
    EXPECT_EQ(DownloadedRuntime::detail::findHome(fixture.path("one") + sep), fixture.path("one/jdk-17"));
    EXPECT_EQ(DownloadedRuntime::detail::findHome(fixture.path("two") + sep), "");
    EXPECT_EQ(DownloadedRuntime::detail::findHome(fixture.path("none") + sep), "");
}
