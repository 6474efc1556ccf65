// The launcher's text on POSIX: UTF-8 in every code page, and printf formatting by the C library.
#include "platform/text.h"

#include <cstdio>
#include <vector>

namespace platform {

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
