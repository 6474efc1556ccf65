// Version numbers: reading loose texts, validity, the order with its unset-version rule, printing.
#include "support/version_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct ParseCase {
    std::string text;
    std::string printed;
    bool valid;
};

TEST(VersionNumberParse, LooseTexts) {
    const ParseCase cases[] = {
        {"1.4", "1.4.0", true},
        {"1.4.2_05", "1.4.2", true},
        {"1.5.0-beta", "1.5.0", true},
        {"1.4.2.1", "1.4.2", true},
        {"1..4", "1.4.0", true},
        {".5", "5.0.0", true},
        {"ver1.4", "0.4.0", true},
        {"java", "0.0.0", false},
        {"", "0.0.0", false},
        {"0.0.0", "0.0.0", false},
        {"0-beta.0_10-rc", "0.0.0", false},
        // Quotes are the caller's to remove: the first piece then has no leading digits.
        {"\"1.4.2\"", "0.4.2", true},
        {"-1", "-1.0.0", true},
        {" 17.0.15", "17.0.15", true},
        {"21", "21.0.0", true},
        {"99999999999.1", "2147483647.1.0", true},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const VersionNumber v(c.text);
        EXPECT_EQ(v.toString(), c.printed);
        EXPECT_EQ(v.isValid(), c.valid);
    }
}

TEST(VersionNumberParse, PartsAndDefault) {
    const VersionNumber v("1.4.2_05");
    EXPECT_EQ(v.getMajor(), 1);
    EXPECT_EQ(v.getMinor(), 4);
    EXPECT_EQ(v.getMicro(), 2);
    EXPECT_FALSE(VersionNumber().isValid());
    EXPECT_EQ(VersionNumber().toString(), "0.0.0");
}

struct OrderCase {
    std::string a;
    std::string b;
    bool less;
    bool lessOrEqual;
};

TEST(VersionNumberOrder, Table) {
    const OrderCase cases[] = {
        {"1.4.2", "1.5.0", true, true},
        {"1.5.0", "1.4.2", false, false},
        {"1.5.0", "1.5.0", false, true},
        {"1.4", "1.4.0", false, true},
        {"1.4.0", "1.4", false, true},
        {"1.1.8", "1.2.0", true, true},
        {"1.2.0", "1.2.0", false, true},
        {"1.1.99", "1.2", true, true},
        {"1.4.1", "1.4", false, false},
        // A part of 1000 or more spills into the part before it.
        {"1.1000.0", "2.0.0", false, true},
        {"2.0.0", "1.1000.0", false, true},
        // Unset on either side: both answers are true, in both directions.
        {"", "1.4", true, true},
        {"1.4", "", true, true},
        {"", "", true, true},
        {"-1", "1", true, true},
        // Weights beyond 32 bits still order by value: 2148.0.0 must stay above 2147.0.0,
        // and a large negative major below a small positive one.
        {"2147.0.0", "2148.0.0", true, true},
        {"2148.0.0", "2147.0.0", false, false},
        {"4295.0.0", "1.0.0", false, false},
        {"-2148.0.0", "1.0.0", true, true},
        {"2147483647.0.0", "2147483647.0.1", true, true},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        const VersionNumber a(c.a);
        const VersionNumber b(c.b);
        EXPECT_EQ(a < b, c.less);
        EXPECT_EQ(a <= b, c.lessOrEqual);
    }
}

TEST(VersionNumberNewestFirst, AStrictWeakOrderWithUnsetVersionsLast) {
    const std::pair<std::string, std::string> cases[] = {
        // a comes strictly before b
        {"1.5.0", "1.4.2"}, {"1.4.2", ""}, {"2148.0.0", "2147.0.0"}, {"1", "-1"}, {"-1", ""}, {"1.1000.1", "2.0.0"},
    };
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(first + " before " + second);
        EXPECT_TRUE(VersionNumber::newestFirst(VersionNumber(first), VersionNumber(second)));
        EXPECT_FALSE(VersionNumber::newestFirst(VersionNumber(second), VersionNumber(first)));
    }
    // Equivalent: neither before the other, unset versions among themselves included.
    const std::pair<std::string, std::string> equivalent[] = {
        {"", ""}, {"", "java"}, {"1.4", "1.4.0"}, {"1.5.0", "1.5.0"}};
    for (const auto& [a, b] : equivalent) {
        SCOPED_TRACE(a + " ~ " + b);
        EXPECT_FALSE(VersionNumber::newestFirst(VersionNumber(a), VersionNumber(b)));
        EXPECT_FALSE(VersionNumber::newestFirst(VersionNumber(b), VersionNumber(a)));
    }

    // A stable sort keeps equivalent versions in their order, unset ones at the end.
    std::vector<std::pair<VersionNumber, int>> list = {
        {VersionNumber(""), 0},  {VersionNumber("1.4"), 1},   {VersionNumber("1.6"), 2},
        {VersionNumber("x"), 3}, {VersionNumber("1.4.0"), 4}, {VersionNumber("1.5"), 5},
    };
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return VersionNumber::newestFirst(a.first, b.first); });
    std::vector<int> order;
    for (const auto& entry : list) {
        order.push_back(entry.second);
    }
    EXPECT_EQ(order, (std::vector<int>{2, 5, 1, 4, 0, 3}));
}

}  // namespace
