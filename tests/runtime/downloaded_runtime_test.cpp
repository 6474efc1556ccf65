// The plain text work of the downloaded runtime: the host the question names, the question itself,
// and the VM home found in an unpacked folder.
#include <gtest/gtest.h>

#include "config/configuration.h"
#include "helpers/chosen_resources.h"
#include "helpers/fixture_directory.h"
#include "helpers/stored_configuration.h"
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

// The version as the configuration names it, not its three-part form; none when it cannot be read.
TEST(DownloadedRuntime, AsksWithTheVersionTheSizeAndTheHost) {
    const struct {
        const char* minversion;
        std::uint64_t size;
        const char* question;
    } cases[] = {
        {"", 0, "Notes needs a Java runtime. Download it from example.com? It is installed for this application only."},
        {"17", 45 * 1048576 + 1,
         "Notes needs Java 17. Download it (46 MB) from example.com? It is installed for this application only."},
        {" 1.8 ", 1,
         "Notes needs Java 1.8. Download it (1 MB) from example.com? It is installed for this application only."},
        {"17.0.2", 1048576,
         "Notes needs Java 17.0.2. Download it (1 MB) from example.com? It is installed for this application only."},
        {"seventeen", 0,
         "Notes needs a Java runtime. Download it from example.com? It is installed for this application only."},
    };
    for (const auto& c : cases) {
        const ChosenResources resources(std::string("mainclassname=Main\nminversion=") + c.minversion + "\n");
        const StoredConfiguration stored;
        EXPECT_EQ(DownloadedRuntime::detail::question("Notes", stored.config, c.size, "example.com"), c.question)
            << c.minversion;
    }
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
