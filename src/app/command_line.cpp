// The command-line tail: the Windows rule for cutting off the program name, and argv joined for POSIX.
#include "app/command_line.h"

#include "platform/process.h"

namespace CommandLine {

// With a leading quote the name ends after the closing quote: for "a b" c the quote at 4 gives
// position 5, and skipping the blank leaves "c"; with no closing quote the tail is empty.
// Otherwise p<tab>x stops at the tab, index 1, and leaves "x".
std::string tail(const std::string& commandLine) {
    std::size_t position = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        const std::size_t closing = commandLine.find('"', 1);
        position = closing == std::string::npos ? commandLine.size() : closing + 1;
    } else {
        position = commandLine.find_first_of(" \t");
        if (position == std::string::npos) {
            position = commandLine.size();
        }
    }
    while (position < commandLine.size() && (commandLine[position] == ' ' || commandLine[position] == '\t')) {
        ++position;
    }
    return commandLine.substr(position);
}

std::string quoteArgument(const std::string& argument) { return platform::commandLineWord(argument); }

std::string joinArguments(const std::vector<std::string>& arguments) {
    std::string result;
    for (const std::string& argument : arguments) {
        // The blank goes only between arguments, so an empty list gives an empty tail.
        if (!result.empty()) {
            result += ' ';
        }
        result += quoteArgument(argument);
    }
    return result;
}

}  // namespace CommandLine
