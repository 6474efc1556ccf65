// Text functions shared by the whole launcher.
#include "support/string_tools.h"

#include <optional>

#include "format/properties_text.h"
#include "platform/environment.h"
#include "trace/trace_console.h"

namespace StringTools {

namespace {

// Used by split to test whether a character is one of its separators or one of its quotes.
bool contains(const std::string& set, char c) {
    return set.find(c) != std::string::npos;
}

// Empty tokens are dropped here, so runs of separators collapse: "a,,b" with separator "," gives
// "a" and "b", and an empty quoted run adds nothing.
void flush(std::string& token, std::vector<std::string>& result) {
    if (!token.empty()) {
        result.push_back(token);
        token.clear();
    }
}

}  // namespace

std::vector<std::string> split(const std::string& text, const std::string& separators, const std::string& quotes,
                               bool handleEscapes) {
    std::vector<std::string> result;
    std::string token;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The escape test comes before the separator and quote tests, so a backslash before a
        // separator or quote is never read as one; a trailing backslash is dropped and ends the
        // scan.
        if (handleEscapes && c == '\\') {
            ++i;
            if (i >= text.size()) {
                break;
            }
            switch (text[i]) {
                case 'n': token += '\n'; break;
                case 'r': token += '\r'; break;
                case 't': token += '\t'; break;
                case '"': token += '"'; break;
                case '\'': token += '\''; break;
                // Any other escaped character is dropped along with its backslash: a\xb gives
                // "ab".
                default: break;
            }
        } else if (!contains(separators, c) && !contains(quotes, c)) {
            token += c;
        } else if (!contains(separators, c)) {
            // The text before a quote ends as its own token: "ab'c d'e" with separator " " and
            // quote "'" gives "ab" and "c de", the run's text joining what follows it.
            flush(token, result);
            // Escapes are not read inside a run, and a run with no closing quote takes the rest of
            // the text.
            const std::size_t close = text.find(c, i + 1);
            const std::size_t end = close == std::string::npos ? text.size() : close;
            token.append(text, i + 1, end - (i + 1));
            i = end;
        } else {
            flush(token, result);
        }
    }
    flush(token, result);
    return result;
}

std::int32_t parseInt(const std::string& text) { return format::parseInteger(text); }

std::string toString(std::int32_t value) { return std::to_string(value); }

std::string joinTerminated(const std::vector<std::string>& list, const std::string& separator) {
    std::string result;
    for (const std::string& element : list) {
        result += element;
        result += separator;
    }
    return result;
}

std::string trim(const std::string& text) {
    // The configuration text's own rule for values, so that launcher and packer read them alike.
    return format::trimBlanks(text);
}

std::string expandEnvironmentVariables(const std::string& text) {
    const std::size_t firstPercent = text.find('%');
    // The traced position is -1 when the text has no percent sign at all.
    trace("Looking for % in " + text + " = " +
          toString(firstPercent == std::string::npos ? -1 : static_cast<std::int32_t>(firstPercent)));
    // Windows' own rule: a name that is not set stays as written, both percent signs included, and
    // the search goes on after it; so "gc-%p-%t.log" and "100% sure, 50% done" are kept.
    std::string result;
    std::size_t p = 0;
    for (;;) {
        const std::size_t open = text.find('%', p);
        const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        // With no pair left, a last unmatched percent sign and the text after it are copied
        // unchanged.
        if (close == std::string::npos) {
            result.append(text, p, std::string::npos);
            return result;
        }
        result.append(text, p, open - p);
        const std::string name = text.substr(open + 1, close - open - 1);
        // "%%" gives an empty name, which is not looked up and stays as "%%".
        const std::optional<std::string> value = name.empty() ? std::nullopt : platform::getEnvironmentVariable(name);
        if (value) {
            // Kept as traces have always read it, shouted as it is: those who read traces match on it.
            trace("REPLACING <" + name + "> with " + *value);
            result += *value;
        } else {
            result.append(text, open, close - open + 1);
        }
        // Scanning resumes after the closing sign, so a substituted value is never expanded again.
        p = close + 1;
    }
}

std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
    std::string result = text;
    // An empty pattern would match at every position, so the text comes back unchanged.
    if (pattern.empty()) {
        return result;
    }
    std::size_t p = 0;
    while ((p = result.find(pattern, p)) != std::string::npos) {
        result.replace(p, pattern.size(), replacement);
        // Skipping the inserted text keeps a replacement that contains the pattern, such as "a" to
        // "aa", from matching again without end.
        p += replacement.size();
    }
    return result;
}

}  // namespace StringTools
