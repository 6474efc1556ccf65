// What a detached child inherits of the launcher's descriptors: its standard streams and nothing
// else, whatever the numbers of the others. POSIX builds only (Windows children inherit no handles
// when detached).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "helpers/fixture_directory.h"
#include "platform/process.h"

namespace {

TEST(ChildDescriptorsTest, ADetachedChildKeepsOnlyItsStandardStreams) {
    FixtureDirectory fixture;
    const std::string record = fixture.path("fds.txt");
    // Inheritable descriptors below and far above the ones the start itself opens.
    const int low = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(low, 0);
    const int high = ::dup2(low, 900);
    ASSERT_EQ(high, 900);
    const std::string script = "for fd in 0 1 2 " + std::to_string(low) +
                               " 900; do if [ -e /proc/$$/fd/$fd ]; then echo \"$fd open\"; "
                               "else echo \"$fd closed\"; fi; done > " + record;
    for (const platform::ChildStreams streams : {platform::ChildStreams::detached, platform::ChildStreams::launcher}) {
        const bool detached = streams == platform::ChildStreams::detached;
        SCOPED_TRACE(detached ? "detached" : "launcher's streams");
        platform::ChildProcess child = platform::ChildProcess::start({"/bin/sh", "-c", script}, {streams});
        ASSERT_TRUE(child.created());
        child.wait();
        std::ifstream in(record);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string inherited = detached ? "closed" : "open";
        EXPECT_EQ(text, "0 open\n1 open\n2 open\n" + std::to_string(low) + " " + inherited + "\n900 " + inherited +
                            "\n");
    }
    ::close(high);
    ::close(low);
}

}  // namespace
