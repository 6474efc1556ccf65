// The launcher's text (UTF-8) as UTF-16.
#include "platform/text.h"

#include <cstdio>
#include <vector>

#include "format/utf8.h"

namespace platform {

std::u16string toUtf16(const std::string& text) {
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        std::size_t length = 0;
        if (format::decodeUtf8(text, i, code, length)) {
            format::appendUtf16(result, code);
            i += length;
        } else {
            // A byte that starts no well-formed sequence becomes U+FFFD and reading goes on with the
            // next, so each stray byte gets one of its own.
            result.push_back(u'\uFFFD');
            ++i;
        }
    }
    return result;
}

bool fitsSystemCodePage(const std::string&) { return true; }

bool fitsCodePage(const std::string&, AnsiCodePage) { return true; }

std::string inCodePage(const std::string& text, AnsiCodePage) { return text; }

std::optional<std::string> formatText(const char* format, va_list arguments) {
    va_list measure;
    va_copy(measure, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (size < 0) {
        return std::nullopt;
    }
    std::vector<char> text(static_cast<std::size_t>(size) + 1);
    if (std::vsnprintf(text.data(), text.size(), format, arguments) != size) {
        return std::nullopt;
    }
    return std::string(text.data(), static_cast<std::size_t>(size));
}

}  // namespace platform
