// The launcher's text in the ANSI code pages of Windows, and printf formatting by the system's C runtime.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>

namespace platform {

// True when every character of `text` has a form of its own in the system's ANSI code page: the code
// page in which programs without a UTF-8 manifest (the JDK's java.exe and javaw.exe) read their
// command line, whatever the launcher's own. POSIX: always true.
bool fitsSystemCodePage(const std::string& text);

// The ANSI code pages of Windows: the system locale's, in which programs without a UTF-8 manifest
// read text, and this process's (UTF-8 when the manifest asks for it and the system grants it).
enum class AnsiCodePage { system, process };

// True when every character of `text` has a form of its own in `codePage` (no best fit, no
// replacement character). POSIX: always true.
bool fitsCodePage(const std::string& text, AnsiCodePage codePage);

// `text` (the launcher's UTF-8) in `codePage`, as a program reading that code page reads it back; a
// character without a form there becomes what the system puts in its place. POSIX: `text` as it is.
std::string inCodePage(const std::string& text, AnsiCodePage codePage);

// The text that printf's `format` makes of `arguments`, formatted by the system's C runtime (on
// Windows the one the VM's own printing uses, rather than a C99 copy linked into the launcher);
// nothing when the format cannot be used.
[[nodiscard]] std::optional<std::string> formatText(const char* format, va_list arguments);

}  // namespace platform
