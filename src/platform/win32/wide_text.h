// The launcher's UTF-8 text and the UTF-16 of the wide Win32 functions, which every call with text
// uses so that the launcher works whatever the system's ANSI code page.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform {
namespace win32 {

// A NUL-terminated UTF-16 text. A vector rather than std::wstring: the latter alone would link the
// library's wide-string code into the launcher.
using WideText = std::vector<wchar_t>;

// `text` (UTF-8) as UTF-16 with its NUL; each byte that starts no well-formed sequence becomes U+FFFD.
WideText widen(const std::string& text);

// `size` UTF-16 units as UTF-8; a lone surrogate becomes U+FFFD.
std::string narrow(const wchar_t* units, std::size_t size);
// A NUL-terminated UTF-16 text as UTF-8.
std::string narrow(const wchar_t* units);

// Calls `get(buffer, size)` of a Get...W function that returns the length written, or the size needed
// (terminating NUL included) when the buffer is too small, or 0 on failure; the text as UTF-8, "" on
// failure.
template <typename Get>
std::string readGrowing(Get get) {
    WideText buffer(512);
    for (;;) {
        const DWORD length = get(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::string();
        }
        if (length < buffer.size()) {
            return narrow(buffer.data(), length);
        }
        buffer.resize(length + 1 > buffer.size() * 2 ? length + 1 : buffer.size() * 2);
    }
}

}  // namespace win32
}  // namespace platform
