// The command-line tail the driver receives: cut from a Windows command line, or joined from POSIX argv.
#pragma once

#include <string>
#include <vector>

namespace CommandLine {

// `commandLine` without the program's own name and the blanks and tabs after it. The name runs to
// the closing double quote when it begins with one (to the end when there is none), otherwise to
// the first blank or tab.
std::string tail(const std::string& commandLine);

// One argument written so that the split of the arguments text (the same for a child and in-process)
// gives it back: platform::commandLineWord.
std::string quoteArgument(const std::string& argument);

// The arguments (argv without the program name) as one tail: each quoted, joined by one blank.
std::string joinArguments(const std::vector<std::string>& arguments);

}  // namespace CommandLine
