// The configuration text's core: entries in text order, repeated keys kept, the position moved on.
#include "format/properties_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::string>> entries(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t before = position;
        format::PropertyEntry e = format::readProperty(text.data(), text.size(), position);
        EXPECT_GT(position, before);
        EXPECT_LE(position, text.size());
        out.emplace_back(e.key, e.value);
    }
    return out;
}

TEST(PropertiesText, EntriesComeInTextOrderWithEveryRepetition) {
    using E = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(entries("a=1\nb=2\na=3"), (E{{"a", "1"}, {"b", "2"}, {"a", "3"}}));
    EXPECT_EQ(entries("k= v \\t\r\n"), (E{{"k", "v \t"}}));
    EXPECT_EQ(entries(std::string("a=1\n\0", 5)), (E{{"a", "1"}, {std::string(1, '\0'), ""}}));
    EXPECT_EQ(entries("only a key"), (E{{"only a key", ""}}));
    EXPECT_EQ(entries("=\n="), (E{{"", ""}, {"", ""}}));
}

TEST(PropertiesText, ReadUntilStopsAtTheDelimiterOrTheEnd) {
    const std::string text = "ab=cd";
    std::size_t position = 0;
    EXPECT_EQ(format::readUntil(text.data(), text.size(), position, '='), "ab");
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(format::readUntil(text.data(), text.size(), position, '='), "cd");
    EXPECT_EQ(position, 5u);
    EXPECT_EQ(format::readUntil(text.data(), text.size(), position, '='), "");
    EXPECT_EQ(position, 5u);
}

}  // namespace
