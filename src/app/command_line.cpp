// The command-line tail: the Windows rule for cutting off the program name, and argv joined for POSIX.
#include "app/command_line.h"

#include "platform/process.h"

namespace CommandLine {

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

std::string quoteArgument(const std::string& argument) {
    // Blanks separate; both quote characters open quoted runs in the in-process split, the
    // double quote in the child-process split; the backslash is an escape for both.
    if (!argument.empty() && argument.find_first_of(" \t\r\n\"'\\") == std::string::npos) {
        return argument;
    }
    // A quoted run must begin the word, and the in-process split reads no escapes inside it: so
    // one run holds everything up to the first double quote, and later double quotes are escaped
    // outside it.
    const std::size_t firstQuote = argument.find('"');
    const std::string head = argument.substr(0, firstQuote);
    const std::string rest = firstQuote == std::string::npos ? "" : argument.substr(firstQuote);
    // Past the first double quote a blank, an apostrophe, a backslash or a line end cannot be
    // written for both splits, nor can a backslash that would stand before the closing quote:
    // such an argument is written for the child-process rules, the launch a configuration gets
    // unless it asks for the in-process one.
    if ((!head.empty() && head.back() == '\\') || rest.find_first_of(" \t\r\n'\\") != std::string::npos) {
        return platform::commandLineWord(argument, platform::Quoting::always);
    }
    std::string result = head.empty() && !rest.empty() ? "" : "\"" + head + "\"";
    for (const char c : rest) {
        if (c == '"') {
            result += '\\';
        }
        result += c;
    }
    return result;
}

std::string joinArguments(const std::vector<std::string>& arguments) {
    std::string result;
    for (const std::string& argument : arguments) {
        if (!result.empty()) {
            result += ' ';
        }
        result += quoteArgument(argument);
    }
    return result;
}

}  // namespace CommandLine
