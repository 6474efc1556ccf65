// The configuration text: splitting entries, trimming and unescaping values.
#include "format/properties_text.h"

#include <cstdint>
#include <cstring>

namespace format {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// Advances position only past whole lines that hold nothing but blanks, tabs and CRs; a line with
// anything else is left intact, leading blanks included. For "  \n  a=b" position moves from 0 to
// 3, and the next key read is "  a".
void skipBlankLines(const char* data, std::size_t length, std::size_t& position) {
    std::size_t at = position;
    while (at < length) {
        const char c = data[at++];
        if (c == '\n') {
            position = at;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            return;
        }
    }
    // Blanks up to the end form a last blank line.
    position = length;
}

bool readProperty(const char* data, std::size_t length, std::size_t& position, PropertyEntry& entry) {
    skipBlankLines(data, length, position);
    if (position >= length) {
        return false;
    }
    // The key runs to the next '=' anywhere in the rest of the data, not only on this line, and is
    // kept untrimmed. When no '=' remains, the key takes everything to the end and the value is
    // empty.
    entry.key = readUntil(data, length, position, '=');
    entry.value = unescape(trimBlanks(readUntil(data, length, position, '\n')));
    return true;
}

std::string readUntil(const char* data, std::size_t length, std::size_t& position, char delimiter) {
    if (position >= length) {
        return std::string();
    }
    const char* start = data + position;
    const void* found = std::memchr(start, delimiter, length - position);
    // memchr rather than a string search, so a NUL is an ordinary byte.
    const std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : length;
    std::string result(start, end - position);
    // The delimiter is consumed; when no delimiter is found, position becomes length.
    position = found ? end + 1 : length;
    return result;
}

std::string trimBlanks(const std::string& text) {
    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first])) {
        ++first;
    }
    std::size_t last = text.size();
    while (last > first && isBlank(text[last - 1])) {
        --last;
    }
    // A leading space and a trailing CR are removed from " a b\r", giving "a b". Text made only of
    // blanks gives an empty string.
    return text.substr(first, last - first);
}

// A backslash followed by t becomes one tab byte. Bytes without a backslash are copied as they
// are.
std::string unescape(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        if (++i >= text.size()) {
            break;
        }
        switch (text[i]) {
            case '\\':
                result += '\\';
                break;
            case 'n':
                result += '\n';
                break;
            case 'r':
                result += '\r';
                break;
            case 't':
                result += '\t';
                break;
            default:
                break;
        }
    }
    return result;
}

std::int32_t parseInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\v' ||
                               text[i] == '\f' || text[i] == '\r')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so that INT32_MIN itself fits; clamp once past either end.
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Digits are subtracted, so value stays at or below 0 and INT32_MIN fits. The 64-bit value
        // leaves room for one step past INT32_MIN without overflow.
        value = value * 10 - (text[i] - '0');
        if (value < INT32_MIN) {
            return negative ? INT32_MIN : INT32_MAX;
        }
    }
    if (!negative) {
        value = -value;
        // "2147483648" accumulates to -2147483648, which fits as a negative, but negating it here
        // gives 2147483648, which clamps to INT32_MAX. "-2147483648" returns INT32_MIN unchanged.
        if (value > INT32_MAX) {
            return INT32_MAX;
        }
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace format
