// Configuration text: keys up to "=", trimmed and unescaped values, last entry wins, NUL is a byte.
#include "config/property_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/sample_configuration.h"
#include "helpers/trace_capture.h"

using testing::ElementsAre;
using testing::Pair;

namespace {

// load receives a pointer and a 32-bit length, so NUL bytes inside the text are parsed as data
// rather than ending it.
PropertySet parse(const std::string& text) {
    PropertySet set;
    set.load(text.data(), static_cast<std::int32_t>(text.size()));
    return set;
}

// The sample's 384 bytes end with a NUL after the last line end. That NUL becomes a one-byte key
// with an empty value, which sorts first. The doubled backslash in classpath reads back as one,
// and keys are matched case-sensitively, so "Classpath" gives "".
TEST(PropertySet, SampleConfigurationGivesFifteenEntries) {
    const std::string text = sampleConfigurationText();
    ASSERT_EQ(text.size(), 384u);
    const auto all = parse(text).getAll();
    ASSERT_EQ(all.size(), 15u);
    EXPECT_EQ(all.begin()->first, std::string(1, '\0'));
    EXPECT_EQ(all.begin()->second, "");
    const PropertySet set = parse(text);
    EXPECT_EQ(set.get("classpath"), "program.jar;lib\\comm.jar");
    EXPECT_EQ(set.get("jvmsearch"), "registry;javahome;jrepath;jdkpath;exepath;jview");
    EXPECT_EQ(set.get("skel_URL"), "http://www.java.com");
    EXPECT_EQ(set.get("maxversion"), "");
    EXPECT_EQ(set.get("javapropertiescount"), "0");
    EXPECT_EQ(set.get("Classpath"), "");
}

TEST(PropertySet, MalformedTextGivesOddEntriesNotErrors) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    const Case cases[] = {
        {"value may hold =", "a=b=c", {{"a", "b=c"}}},
        {"blanks around =", "key = value\n", {{"key ", "value"}}},
        {"blank-only value", "k= \t \n", {{"k", ""}}},
        {"CR LF like LF", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"line without =", "name\nkey=v\n", {{"name\nkey", "v"}}},
        {"empty line is only a blank line", "a=1\n\nb=2\n", {{"a", "1"}, {"b", "2"}}},
        {"last wins", "k=1\nk=2\n", {{"k", "2"}}},
        {"single trailing backslash lost", "k=dir\\\n", {{"k", "dir"}}},
        {"double trailing backslash gives one", "k=dir\\\\\n", {{"k", "dir\\"}}},
        {"backslash u drops both", "k=\\u0041\n", {{"k", "0041"}}},
        {"escapes", "k=a\\nb\\rc\\td\\\\e\\qf\n", {{"k", "a\nb\rc\td\\ef"}}},
        {"data ends inside a key", "a=1\nlonely", {{"a", "1"}, {"lonely", ""}}},
        {"NUL right after last value stays", std::string("k=v\0", 4), {{"k", std::string("v\0", 2)}}},
        {"keys sort as unsigned bytes", "\xC3" "=hi\nz=lo\n", {{"z", "lo"}, {"\xC3", "hi"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto all = parse(c.text).getAll();
        const std::vector<std::pair<std::string, std::string>> entries(all.begin(), all.end());
        EXPECT_EQ(entries, c.expected);
    }
}

// load merges into existing entries: a key in the text overwrites the set's value, and other keys
// are kept. An empty load changes nothing, and get on an absent key returns "".
TEST(PropertySet, LoadAddsToExistingEntriesAndEmptyLoadAddsNothing) {
    PropertySet set;
    set.load("", 0);
    EXPECT_TRUE(set.getAll().empty());
    EXPECT_EQ(set.get("anything"), "");
    set.set("arguments", "old");
    set.set("keep", "1");
    const std::string text = "arguments=new\n";
    set.load(text.data(), static_cast<std::int32_t>(text.size()));
    EXPECT_THAT(set.getAll(), ElementsAre(Pair("arguments", "new"), Pair("keep", "1")));
}

// A header line comes first, then one line per entry in text order, showing the value after
// trimming and unescaping (" x " gives x, "\\\\" gives one backslash).
TEST(PropertySet, LoadTracesEachEntry) {
    TraceCapture capture;
    parse("a= x \nb=\\\\\n");
    EXPECT_THAT(capture.lines(),
                ElementsAre("Extracting properties from resource:", "  - <a> == <x>", "  - <b> == <\\>"));
}

}  // namespace
