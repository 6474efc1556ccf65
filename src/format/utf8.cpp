// UTF-8 to UTF-16, one sequence at a time.
#include "format/utf8.h"

namespace format {

bool decodeUtf8(const std::string& text, std::size_t at, char32_t& code, std::size_t& length) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    char32_t smallest = 0;
    if (lead < 0x80) {
        code = lead;
        length = 1;
        return true;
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
        return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
        // A sequence cut short by the end of the text.
        if (at + k >= text.size()) {
            return false;
        }
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // smallest rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    return code >= smallest && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

void appendUtf16(std::u16string& out, char32_t code) {
    // U+1F600 becomes 0xF600 after the subtraction, then 0xD83D from its upper ten bits and 0xDE00
    // from its lower ten.
    if (code >= 0x10000) {
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(code));
    }
}

std::u16string toUtf16(const std::string& text) {
    std::u16string result;
    // Each sequence of n bytes gives at most n UTF-16 units, so this is an upper bound.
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

}  // namespace format
