// Configured text that holds several words (`arguments`, `jvmoptions`, a line of the options file):
// split as a Windows program's C runtime splits its command line, on every system. Nothing here
// traces.
#pragma once

#include <string>
#include <vector>

namespace format {

// The words of `text` as a Windows program's C runtime splits its arguments (what a child VM's main
// gets): blanks and tabs separate, double quotes group, a backslash is literal unless it stands
// before a double quote (2n backslashes and a quote: n backslashes and a grouping quote; 2n+1: n
// backslashes and a quote character); within quotes "" is a quote character and the quotes stay
// open; an empty quoted word is kept; apostrophes are ordinary. So C:\app\native stays as it is,
// "" is one empty word, and "a""b c" is the one word a"b c.
std::vector<std::string> splitArguments(const std::string& text);

}  // namespace format
