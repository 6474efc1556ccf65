// The system around the launcher: its command line, its own file, the computer's name, temporary and current directory.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The process's command line as the system keeps it, one text with the program's name first
// (Windows); nullopt where a program gets only its argument vector (POSIX).
[[nodiscard]] std::optional<std::string> systemCommandLine();

// The full path of the running executable, read whole however long; "" when it cannot be read.
std::string getModuleFileName();

// The computer's name (Windows: the NetBIOS name; POSIX: the host name); "" when it cannot be read.
std::string getComputerName();

// The system's directory for temporary files, ending with the directory separator. When it cannot
// be read, the current directory (with a separator added).
std::string getTemporaryDirectory();

// The process's current directory, read whole however long; "" when it cannot be read.
std::string getCurrentDirectory();

// Changes the process's current directory; false when that fails.
bool setCurrentDirectory(const std::string& path);

// The system's own words for `error` (a Win32 error code or an errno value), without a final line
// end; "error <code>" when the system has none. For platform's implementations: the code above
// them gets a failure's text, never its number.
std::string errorText(int error);

}  // namespace platform
