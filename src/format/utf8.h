// UTF-8 to UTF-16, one sequence at a time: the launcher's paths for the wide system calls and the
// packer's version strings.
#pragma once

#include <cstddef>
#include <string>

namespace format {

// The code point of the UTF-8 sequence at text[at] and its length in bytes. False when the byte
// there starts no well-formed sequence: a continuation byte, a sequence cut short, an overlong
// form, a surrogate or a code point beyond U+10FFFF.
bool decodeUtf8(const std::string& text, std::size_t at, char32_t& code, std::size_t& length);

// `code` appended in UTF-16: a surrogate pair beyond U+FFFF.
void appendUtf16(std::u16string& out, char32_t code);

// The launcher's text (UTF-8 on every system, whatever the Windows code page) as UTF-16, the form
// Java strings and the wide Win32 functions take: each byte that does not belong to a well-formed
// sequence (and each overlong form or surrogate) becomes U+FFFD.
std::u16string toUtf16(const std::string& text);

}  // namespace format
