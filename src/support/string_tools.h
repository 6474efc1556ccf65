// Text functions shared by the whole launcher: split, joinTerminated, trim, numbers, %NAME% expansion, replace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace StringTools {

// Tokens of `text`: any character of `separators` ends a token, any character of `quotes` opens a
// run up to the same character, and with `handleEscapes` a backslash starts an escape. Never
// produces an empty token.
std::vector<std::string> split(const std::string& text, const std::string& separators, const std::string& quotes,
                               bool handleEscapes);

// The atoi rule; numbers outside the 32-bit range are clamped to its nearest end.
std::int32_t parseInt(const std::string& text);

// The "%d" form of a 32-bit integer.
std::string toString(std::int32_t value);

// Every element followed by `separator`, the last one too: ("a", "b") gives "a;b;", no element "".
std::string joinTerminated(const std::vector<std::string>& list, const std::string& separator);

// `text` without leading and trailing blanks (space, TAB, LF, CR).
std::string trim(const std::string& text);

// Every %NAME% replaced by the value of the environment variable NAME; a name that is not set stays
// as written, its percent signs included.
std::string expandEnvironmentVariables(const std::string& text);

// Every occurrence of `pattern` replaced, leftmost first; inserted text is not searched again.
std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);

}  // namespace StringTools
