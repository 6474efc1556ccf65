// The command-line tail: cut from a Windows command line, and POSIX argv joined so that both later splits give it back.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "format/argument_text.h"
#include "platform/process.h"

namespace {

TEST(CommandLineTail, TheProgramNameAndTheBlanksAfterItAreCutOff) {
    const struct {
        const char* commandLine;
        const char* tail;
    } cases[] = {
        {"app.exe", ""},
        {"app.exe ", ""},
        {"app.exe a b", "a b"},
        {"app.exe \t  one  \"two three\" four ", "one  \"two three\" four "},
        {"app.exe\tx", "x"},
        {"\"C:\\Program Files\\App\\app.exe\" -x", "-x"},
        {"\"C:\\Program Files\\App\\app.exe\"-x y", "-x y"},
        {"\"C:\\unterminated name x", ""},
        {"\"\" after-empty-name", "after-empty-name"},
        // Only blanks and tabs end a name and are skipped; other control characters belong to it.
        {"app\x01.exe \x01x", "\x01x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandLine::tail(c.commandLine), c.tail) << c.commandLine;
    }
}

TEST(CommandLineJoin, PlainArgumentsAreJoinedByOneBlankAndQuotedOnlyWhenNeeded) {
    EXPECT_EQ(CommandLine::joinArguments({}), "");
    EXPECT_EQ(CommandLine::joinArguments({"a2b"}), "a2b");
    EXPECT_EQ(CommandLine::joinArguments({"-title", "My App", "it's", "/tmp/x"}), "-title \"My App\" it's /tmp/x");
    EXPECT_EQ(CommandLine::quoteArgument("say \"hi\""), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(CommandLine::quoteArgument("C:\\data\\x.txt"), "C:\\data\\x.txt");
    EXPECT_EQ(CommandLine::quoteArgument(""), "\"\"");
}

// The tail reaches the application through one split, the same for the in-process launch and a
// child's C runtime: it gives back argv.
TEST(CommandLineJoin, TheSplitGivesTheArgumentsBack) {
    const std::vector<std::vector<std::string>> cases = {
        {"one"},
        {"two words", "and\ttab"},
        {"it's", "l'été", "C:\\Program Files\\x y"},
        {"with \"inner\"", "\"starts", "ends\""},
        {"a\"b", "-Dx=\"1\"", "mixed 'single' and \"double\""},
        {"new\nline", "semi;colon", "$HOME", "`cmd`", "*"},
        {"say \"hi\" now", "C:\\dir\\", "x\" 'y'", "a\\\"b c"},
        {"C:\\data\\x.txt", "", "c\\"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const std::string tail = CommandLine::joinArguments(arguments);
        SCOPED_TRACE(tail);
        EXPECT_EQ(format::splitArguments(tail), arguments);
        std::vector<std::string> childArguments = platform::splitCommandLine("java " + tail);
        childArguments.erase(childArguments.begin());
        EXPECT_EQ(childArguments, arguments);
    }
}

}  // namespace
