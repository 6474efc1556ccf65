// The embedded archive's file name (resource "JAVA" 106): written by the packer from its --jar's name,
// given by the launcher to the archive's copy, so that an application reading its own JAR's name finds
// the one it was built with.
#pragma once

#include <string>

namespace format {

// The copy's name when the executable carries none (or one that is refused).
inline constexpr const char* defaultArchiveName = "app.jar";

// Whether `name` can be the copy's file name; false with `why` set when not. It must be one file
// name that every system takes: no directory separator, no "..", none of the characters Windows
// refuses in a name (control characters, < > : " | ? *), no ";" (the Windows class path separator),
// not ending in a dot or a blank, 1 to 255 bytes.
[[nodiscard]] bool archiveNameFits(const std::string& name, std::string& why);

}  // namespace format
