// String tools: split, trim, join, numbers, %NAME% expansion and replacement.
#include "support/string_tools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "helpers/trace_capture.h"
#include "helpers/variable_override.h"
#include "platform/environment.h"

using testing::ElementsAre;
using testing::ElementsAreArray;
using Tokens = std::vector<std::string>;

namespace {

// Space, tab, LF and CR; vertical tab and form feed are not among them.
const std::string blanks = " \t\n\r";

struct SplitCase {
    const char* name;
    std::string text;
    std::string separators;
    std::string quotes;
    bool escapes;
    Tokens expected;
};

TEST(StringToolsSplit, Cases) {
    // Runs of separators never make empty tokens, and the separator check comes before the quote
    // check. A quote runs to the same quote character or to the end of the text, and an empty
    // quote gives no token. Text after a closing quote joins the token, but a quote after word
    // text starts a new token. With escapes on, outside quotes, \t \n \r \" \' become their
    // characters, and any other backslash pair, like a trailing backslash, is dropped.
    const SplitCase cases[] = {
        {"separator run gives no empty token", "a  b", " ", "", false, {"a", "b"}},
        {"arguments with both quote kinds", "-title \"My App\" 'a b'", blanks, "\"'", true, {"-title", "My App", "a b"}},
        {"empty quoted run", "\"\"", blanks, "\"", true, {}},
        {"escapes on: tab, dropped x", "C:\\temp\\x", blanks, "", true, {"C:\temp"}},
        {"escapes off: unchanged", "C:\\temp\\x", blanks, "", false, {"C:\\temp\\x"}},
        {"version pieces", "1.4.2_05", ".", "", true, {"1", "4", "2_05"}},
        {"class path drops empty pieces", ";a;;b;", ";", "", false, {"a", "b"}},
        {"search order, both separators", "registry,jview;;x", ";,", "", true, {"registry", "jview", "x"}},
        {"text after closing quote continues token", "\"a\"b", blanks, "\"", true, {"ab"}},
        {"quote inside a word ends the token", "x\"a b\"", blanks, "\"", true, {"x", "a b"}},
        {"unclosed quote runs to the end", "\"a b", blanks, "\"", true, {"a b"}},
        {"escapes not processed in quotes", "\"a\\tb\"", blanks, "\"", true, {"a\\tb"}},
        {"other quote is ordinary inside a quote", "\"it's\"", blanks, "\"'", true, {"it's"}},
        {"separator wins over quote", "a'b", "'", "'", false, {"a", "b"}},
        {"backslash at end dropped", "ab\\", " ", "", true, {"ab"}},
        {"escaped quotes and controls", "\\\"x\\'\\n\\r", " ", "\"'", true, {"\"x'\n\r"}},
        {"backslash escape even if separator", "a\\\\b", "\\", "", true, {"ab"}},
        {"empty text", "", " ", "", true, {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(StringTools::split(c.text, c.separators, c.quotes, c.escapes), ElementsAreArray(c.expected));
    }
}

TEST(StringToolsParseInt, AtoiRuleAndClamping) {
    // Follows atoi: leading whitespace including \v and \f, then one sign directly before the
    // digits, read until a non-digit; no digits gives 0. Values out of range clamp instead of
    // wrapping, so "2147483648" gives INT32_MAX.
    const std::pair<std::string, std::int32_t> cases[] = {
        {" 42abc", 42},
        {"-7", -7},
        {"", 0},
        {"+5", 5},
        {"\v\f\r\n\t 9", 9},
        {"abc", 0},
        {"- 5", 0},
        {"0042", 42},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999999", INT32_MAX},
        {"-99999999999999999999999999", INT32_MIN},
        {"64m", 64},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(StringTools::parseInt(text), expected) << "text: '" << text << "'";
    }
}

TEST(StringToolsToString, DecimalForm) {
    EXPECT_EQ(StringTools::toString(-1), "-1");
    EXPECT_EQ(StringTools::toString(0), "0");
    EXPECT_EQ(StringTools::toString(1024), "1024");
    // INT32_MIN prints whole, with no overflow from negating it.
    EXPECT_EQ(StringTools::toString(INT32_MIN), "-2147483648");
}

TEST(StringToolsJoinTerminated, EveryElementFollowedBySeparator) {
    // Every element, the last included, is followed by the separator; an empty list gives empty
    // text.
    EXPECT_EQ(StringTools::joinTerminated({}, ";"), "");
    EXPECT_EQ(StringTools::joinTerminated({"a"}, ";"), "a;");
    EXPECT_EQ(StringTools::joinTerminated({"a", "b"}, ";"), "a;b;");
}

TEST(StringToolsTrim, Blanks) {
    // Only space, tab, CR and LF are removed, from both ends; a trailing \v stays, and blanks
    // inside are kept.
    const std::pair<std::string, std::string> cases[] = {
        {" a", "a"}, {"  a  ", "a"}, {"a", "a"}, {" ", ""}, {"", ""}, {"a\v", "a\v"}, {"\t\r\n a b \r\n", "a b"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(StringTools::trim(text), expected) << "text: '" << text << "'";
    }
}

TEST(StringToolsReplaceAll, LeftmostFirstNoRescan) {
    EXPECT_EQ(StringTools::replaceAll("a.b.c", ".", "/"), "a/b/c");
    // The search resumes after each inserted text, so "${V}" is replaced once per original
    // occurrence even though the replacement contains it.
    EXPECT_EQ(StringTools::replaceAll("x${V}y${V}", "${V}", "${V}!"), "x${V}!y${V}!");
    // Matches are taken from the left without overlap: one "aa" is replaced and the last "a" is
    // left.
    EXPECT_EQ(StringTools::replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(StringTools::replaceAll("none", "x", "y"), "none");
}

// KARVELO_A is x and KARVELO_B is y; the others are made absent, including "b", so "%b%" in the
// cases cannot expand.
class StringToolsExpand : public testing::Test {
protected:
    VariableOverride a{"KARVELO_A", "x"};
    VariableOverride b{"KARVELO_B", "y"};
    VariableOverride unset{"KARVELO_UNSET", std::nullopt};
    VariableOverride lowercaseB{"b", std::nullopt};
    VariableOverride longValue{"KARVELO_LONG", std::nullopt};
    TraceCapture capture;
};

TEST_F(StringToolsExpand, Cases) {
    // An unset name stays as written, and the search resumes after its closing %. In
    // "5%%KARVELO_A%" the pair "%%" holds an empty name and is kept, leaving "KARVELO_A%" with one
    // lone % that is kept too.
    const std::pair<std::string, std::string> cases[] = {
        {"%KARVELO_A%%KARVELO_B%", "xy"},
        {"%KARVELO_UNSET%;b", "%KARVELO_UNSET%;b"},
        {"50% done", "50% done"},
        {"a%b%c%d", "a%b%c%d"},
        {"%KARVELO_A%\\lib", "x\\lib"},
        {"no percent", "no percent"},
        {"%%", "%%"},
        // A name that is not set stays as written and the search goes on after its closing sign,
        // as Windows' ExpandEnvironmentStrings does.
        {"-Xlog:gc:file=gc-%p-%t.log", "-Xlog:gc:file=gc-%p-%t.log"},
        {"100% sure, 50% done", "100% sure, 50% done"},
        {"%APPDATA_KARVELO_UNSET%\\MyApp", "%APPDATA_KARVELO_UNSET%\\MyApp"},
        {"%KARVELO_UNSET%KARVELO_A%", "%KARVELO_UNSET%KARVELO_A%"},
        {"%KARVELO_UNSET%%KARVELO_A%", "%KARVELO_UNSET%x"},
        {"5%%KARVELO_A%", "5%%KARVELO_A%"},
        {"%KARVELO_A%%", "x%"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(StringTools::expandEnvironmentVariables(text), expected) << "text: '" << text << "'";
    }
}

TEST_F(StringToolsExpand, TracesSearchAndEachReplacement) {
    StringTools::expandEnvironmentVariables("plain");
    StringTools::expandEnvironmentVariables("a%KARVELO_A%b");
    // Each call traces the position of the first % (-1 for none), then each replacement with the
    // name in angle brackets.
    EXPECT_THAT(capture.lines(), ElementsAre("Looking for % in plain = -1", "Looking for % in a%KARVELO_A%b = 1",
                                             "REPLACING <KARVELO_A> with x"));
}

TEST_F(StringToolsExpand, InsertedValueIsNotSearchedAgain) {
    // The search continues past the inserted value, so a value holding %NAME% stays literal.
    platform::setEnvironmentVariable("KARVELO_A", "%KARVELO_B%");
    EXPECT_EQ(StringTools::expandEnvironmentVariables("%KARVELO_A%"), "%KARVELO_B%");
}

TEST_F(StringToolsExpand, LongValueIsReadWhole) {
    const std::string longValue(5000, 'p');
    platform::setEnvironmentVariable("KARVELO_LONG", longValue);
    EXPECT_EQ(StringTools::expandEnvironmentVariables("[%KARVELO_LONG%]"), "[" + longValue + "]");
}

}  // namespace
