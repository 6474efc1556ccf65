// The launcher's text (UTF-8) as UTF-16.
#include "platform/text.h"

namespace platform {

namespace {

constexpr char16_t replacement = u'\uFFFD';

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::u16string toUtf16(const std::string& text) {
    std::u16string result;
    result.reserve(text.size());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        char32_t smallest = 0;
        if (lead < 0x80) {
            result.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            smallest = 0x10000;
        } else {
            result.push_back(replacement);
            ++i;
            continue;
        }
        // A sequence that is cut short, overlong, a surrogate or beyond U+10FFFF: its first byte becomes
        // U+FFFD and reading goes on with the next, so each stray byte gets one of its own.
        std::size_t taken = 1;
        while (taken < length && i + taken < size && continuation(static_cast<unsigned char>(text[i + taken]))) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + taken]) & 0x3F);
            ++taken;
        }
        if (taken < length || code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            result.push_back(replacement);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return result;
}

}  // namespace platform
