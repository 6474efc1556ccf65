// The launcher's text as UTF-16, the form Java strings are made from.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>

namespace platform {

// `text` in the launcher's own encoding as UTF-16. Windows: the process's ANSI code page (UTF-8 when
// the manifest asks for it). POSIX: UTF-8; each byte that does not belong to a well-formed sequence
// (and each overlong form or surrogate) becomes U+FFFD.
std::u16string toUtf16(const std::string& text);

// True when every character of `text` has a form of its own in the system's ANSI code page: the code
// page in which programs without a UTF-8 manifest (the JDK's java.exe and javaw.exe) read their
// command line, whatever the launcher's own. POSIX: always true.
bool fitsSystemCodePage(const std::string& text);

// The text that printf's `format` makes of `arguments`, formatted by the system's C runtime (on
// Windows the one the VM's own printing uses, rather than a C99 copy linked into the launcher);
// nothing when the format cannot be used.
std::optional<std::string> formatText(const char* format, va_list arguments);

}  // namespace platform
