// The configuration text's core: entries in text order, repeated keys kept, the position moved on.
#include "format/properties_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Reads entries from position 0 until readProperty returns false, checking that each call moves
// the position forward and stays within the text, so a stalled or overrunning reader fails here;
// at the end the position must be exactly the text's length.
std::vector<std::pair<std::string, std::string>> entries(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t position = 0;
    format::PropertyEntry e;
    // `before` holds the position as it was before each call.
    for (std::size_t before = position; format::readProperty(text.data(), text.size(), position, e);
         before = position) {
        EXPECT_GT(position, before);
        EXPECT_LE(position, text.size());
        out.emplace_back(e.key, e.value);
    }
    EXPECT_EQ(position, text.size());
    return out;
}

TEST(PropertiesText, EntriesComeInTextOrderWithEveryRepetition) {
    using E = std::vector<std::pair<std::string, std::string>>;
    // Repeated keys are kept in text order. In " v \\t\r\n" the blank after "=" is dropped, the
    // inner blank kept, the escape becomes a tab and the CRLF ending is removed. A NUL after the
    // last newline is a key of its own, a line without "=" is a key with an empty value, and "="
    // alone gives an empty key and value.
    EXPECT_EQ(entries("a=1\nb=2\na=3"), (E{{"a", "1"}, {"b", "2"}, {"a", "3"}}));
    EXPECT_EQ(entries("k= v \\t\r\n"), (E{{"k", "v \t"}}));
    EXPECT_EQ(entries(std::string("a=1\n\0", 5)), (E{{"a", "1"}, {std::string(1, '\0'), ""}}));
    EXPECT_EQ(entries("only a key"), (E{{"only a key", ""}}));
    EXPECT_EQ(entries("=\n="), (E{{"", ""}, {"", ""}}));
}

// A blank line is only a blank line: the key after it keeps its plain name.
TEST(PropertiesText, BlankLinesAreSkipped) {
    using E = std::vector<std::pair<std::string, std::string>>;
    // Lines of blanks, tabs or CRLF alone are skipped wherever they stand, and text made only of
    // them gives no entries.
    const std::pair<std::string, E> cases[] = {
        {"mainclassname=rob.App\n\nembedjar=true", {{"mainclassname", "rob.App"}, {"embedjar", "true"}}},
        {"a=1\r\n\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"a=1\n \t \n\n\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"\n\na=1\n\n", {{"a", "1"}}},
        {"a=1\n  ", {{"a", "1"}}},
        {"\n \r\n", {}},
        {"", {}},
        // Blanks before a key on its own line are still part of the key.
        {"a=1\n\n b=2", {{"a", "1"}, {" b", "2"}}},
        {std::string("a=1\n\n\0", 6), {{"a", "1"}, {std::string(1, '\0'), ""}}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(entries(text), expected) << "text: '" << text << "'";
    }
}

// The text up to the delimiter comes back and the position moves past it (3, after "ab="); with no
// delimiter the rest is taken to the end (5); at the end "" comes back and the position stays.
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
