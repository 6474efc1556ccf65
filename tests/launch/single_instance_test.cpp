// One running instance per name: which names are taken, the file kept for a name, and the claim of
// the platform as a second start meets it.
#include "launch/single_instance.h"

#include <gtest/gtest.h>

#include "helpers/fixture_directory.h"
#include "helpers/trace_capture.h"
#include "platform/instance_lock.h"
#include "platform/process.h"

namespace {

TEST(SingleInstanceName, Table) {
    const struct {
        std::string name;
        bool valid;
        const char* reason;
    } cases[] = {
        {"Acme Viewer", true, ""},
        {"Held App/1 \"beta\": *?", true, ""},
        {std::string(SingleInstance::maxNameLength, 'x'), true, ""},
        {"", false, "the name is empty"},
        {std::string(SingleInstance::maxNameLength + 1, 'x'), false, "the name is longer than 200 bytes"},
        {"Global\\Acme", false, "the name contains a backslash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(SingleInstance::validName(c.name, reason), c.valid);
        EXPECT_EQ(reason, c.reason);
    }
}

TEST(SingleInstanceName, RefusedNameIsTracedAndClaimsNothing) {
    TraceCapture capture;
    const SingleInstance instance = SingleInstance::claim("a\\b");
    EXPECT_FALSE(instance.anotherRunning());
    EXPECT_TRUE(capture.has("Single instance name refused (the name contains a backslash): a\\b"));
    capture.clear();
    EXPECT_FALSE(SingleInstance::claim("").anotherRunning());
    EXPECT_EQ(capture.text(), "");
}

// Names that no file name could hold become a digest's hex digits.
TEST(SingleInstanceRecord, NamedByTheNamesDigest) {
    const std::string a = SingleInstance::recordPath("dir/", "Held App/1 \"beta\"");
    const std::string b = SingleInstance::recordPath("dir/", "Held App/2");
    EXPECT_EQ(a.size(), std::string("dir/").size() + 32 + std::string(".instance").size());
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef", 4), 4u + 32);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, SingleInstance::recordPath("dir/", "Held App/1 \"beta\""));
}

// A second claim of the same name fails while the first is held, also from the same process (a
// flock of another open file, a mutex that exists), and succeeds once the first is gone.
TEST(InstanceLock, SecondClaimWhileTheFirstIsHeld) {
    FixtureDirectory fixture;
    const std::string name = "karvelo-test-" + std::to_string(platform::currentProcessId());
    const std::string record = fixture.path("lock.instance");
    std::string reason;
    platform::InstanceLock first;
    ASSERT_EQ(platform::claimInstance(name, record, first, reason), platform::InstanceClaim::claimed) << reason;
    EXPECT_TRUE(first.held());
    {
        platform::InstanceLock second;
        EXPECT_EQ(platform::claimInstance(name, record, second, reason), platform::InstanceClaim::heldElsewhere);
        EXPECT_FALSE(second.held());
        platform::InstanceLock other;
        EXPECT_EQ(platform::claimInstance(name + "-other", fixture.path("other.instance"), other, reason),
                  platform::InstanceClaim::claimed);
    }
    first = platform::InstanceLock();
    platform::InstanceLock again;
    EXPECT_EQ(platform::claimInstance(name, record, again, reason), platform::InstanceClaim::claimed) << reason;
}

}  // namespace
