// The configuration's reading rules, as the launcher and the packer both apply them.
#include "format/configuration_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each value is paired with what isSet and isPositive give: leading blanks and trailing junk are
// tolerated (" 7x" and "\t3" count), a leading letter makes the value unset ("x1", "off"), "-1" is
// set but not positive, signed zeros are neither, and a number too large for its type still counts
// as set and positive.
TEST(ConfigurationRules, NumbersFlagsAndTexts) {
    const struct {
        const char* value;
        bool set;       // skel_Debug, skel_Console, skel_ExitCode
        bool positive;  // skel_SingleProcess
    } cases[] = {
        {"", false, false},  {"0", false, false},  {"1", true, true},     {"2", true, true},
        {"-1", true, false}, {" 7x", true, true},  {"off", false, false}, {"+0", false, false},
        {"\t3", true, true}, {"x1", false, false}, {"-0", false, false},  {"99999999999", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.value + "'");
        EXPECT_EQ(format::isSet(c.value), c.set);
        EXPECT_EQ(format::isPositive(c.value), c.positive);
    }
    // embedsArchive accepts only the exact lower-case text "true"; any change of case, an added
    // blank, "1" or "yes" is refused.
    for (const char* value : {"True", "1", "true ", " true", "TRUE", "", "yes"}) {
        EXPECT_FALSE(format::embedsArchive(value)) << value;
    }
    EXPECT_TRUE(format::embedsArchive("true"));
}

// The console flag decides only when the value is empty; any other value decides alone, and "no"
// reads as unset, so it gives false even with a console.
TEST(ConfigurationRules, ExitCodeFollowsTheConsoleUnlessSet) {
    EXPECT_TRUE(format::passesExitCode("", true));
    EXPECT_FALSE(format::passesExitCode("", false));
    EXPECT_FALSE(format::passesExitCode("0", true));
    EXPECT_TRUE(format::passesExitCode("1", false));
    EXPECT_FALSE(format::passesExitCode("no", true));
}

// Only empty text gives nullopt; unreadable text gives 0, and a number past the int32 range is
// clamped to 2147483647.
TEST(ConfigurationRules, HeapBytesAbsentOnlyWhenEmpty) {
    EXPECT_EQ(format::heapBytes(""), std::nullopt);
    EXPECT_EQ(format::heapBytes("abc"), std::optional<std::int32_t>(0));
    EXPECT_EQ(format::heapBytes("16777216"), std::optional<std::int32_t>(16777216));
    EXPECT_EQ(format::heapBytes("99999999999"), std::optional<std::int32_t>(2147483647));
}

// skel_Console appears twice, so the later " 1 " wins and comes back without its blanks; an absent
// key and a zero length both give "".
TEST(ConfigurationRules, PropertyValueTakesTheLastEntry) {
    const std::string text = "skel_Console=0\nembedjar=true\nskel_Console= 1 \nother=x";
    EXPECT_EQ(format::propertyValue(text.data(), text.size(), format::key::console), "1");
    EXPECT_EQ(format::propertyValue(text.data(), text.size(), format::key::embedArchive), "true");
    EXPECT_EQ(format::propertyValue(text.data(), text.size(), "other"), "x");
    EXPECT_EQ(format::propertyValue(text.data(), text.size(), "absent"), "");
    EXPECT_EQ(format::propertyValue(text.data(), 0, format::key::console), "");
}

}  // namespace
