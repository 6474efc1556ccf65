// Configured words: split as a Windows program's C runtime splits its arguments.
#include "format/argument_text.h"

#include <gtest/gtest.h>

namespace {

// The rules of a Windows program's C runtime: what a child VM's main gets from the same text.
TEST(ArgumentText, AsAWindowsProgramsCRuntime) {
    const struct {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        {"\"C:\\data\\x.txt\"", {"C:\\data\\x.txt"}},
        {"C:\\data\\x.txt \"\" 'c\\'", {"C:\\data\\x.txt", "", "'c\\'"}},
        {"-title \"My App\" 'a b'", {"-title", "My App", "'a", "b'"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"\"C:\\dir\\\\\" next", {"C:\\dir\\", "next"}},
        {"x\"a b\"y", {"xa by"}},
        {"  \t one\t\ttwo  ", {"one", "two"}},
        {"\"\"", {""}},
        {"", {}},
        {"a\\nb", {"a\\nb"}},
        // Within quotes "" is a quote character and the quotes stay open (CommandLineToArgvW closes them).
        {"\"a\"\"b c\" d", {"a\"b c", "d"}},
        {"\"\"\"\"", {"\""}},
        {"\"a\"\"\"b\"", {"a\"b"}},
        {"x\"\"y", {"xy"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format::splitArguments(c.text), c.words) << c.text;
    }
}

}  // namespace
