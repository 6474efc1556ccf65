// The launcher's text (UTF-8 on every system, whatever the Windows code page) as UTF-16: accents,
// CJK, a character beyond the Basic Multilingual Plane, and bytes that are not text.
#include "format/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16Text, WellFormedTextKeepsEveryCharacter) {
    const struct {
        const char* bytes;
        std::u16string units;
    } cases[] = {
        {"", u""},
        {"plain -x=1", u"plain -x=1"},
        {"d\xC3\xA9j\xC3\xA0 vu", u"d\u00E9j\u00E0 vu"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
        {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format::toUtf16(c.bytes), c.units) << c.bytes;
    }
}

TEST(Utf16Text, EachStrayByteBecomesOneReplacement) {
    const struct {
        const char* bytes;
        std::u16string units;
    } cases[] = {
        {"a\xFFz", u"a\uFFFDz"},                            // never in UTF-8
        {"a\x80z", u"a\uFFFDz"},                            // a continuation without a lead
        {"a\xE2\x82z", u"a\uFFFD\uFFFDz"},                  // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong slash
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong slash, three bytes
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xF0\x9F\x98", u"\uFFFD\uFFFD\uFFFD"},            // an emoji cut at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format::toUtf16(c.bytes), c.units) << c.bytes;
    }
}

}  // namespace
