// The configuration text: key=value entries, read byte for byte as the launcher reads them. Shared by
// the launcher's PropertySet (which adds its traces) and karvelo-pack; nothing here traces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace format {

struct PropertyEntry {
    std::string key;    // every byte up to the "=", as written
    std::string value;  // up to the line feed, trimmed and unescaped
};

// Reads the next entry at or after `position` into `entry` and moves past it; false when only blank
// lines (blanks, tabs and CRs up to a line feed or the end) are left. A blank line is skipped, so it
// never becomes part of the next key. The data ends nothing early: a NUL is an ordinary byte, and an
// entry cut off by the end still counts.
bool readProperty(const char* data, std::size_t length, std::size_t& position, PropertyEntry& entry);

// Bytes from `position` up to the delimiter (consumed) or the end of the data.
std::string readUntil(const char* data, std::size_t length, std::size_t& position, char delimiter);
// Without leading and trailing blanks, tabs, CRs and LFs; other control bytes stay.
std::string trimBlanks(const std::string& text);
// Backslash escapes of a value: \\ \n \r \t; any other escaped byte is dropped with its backslash,
// and so is a backslash at the very end.
std::string unescape(const std::string& text);
// The integer of a value as the launcher reads it (the atoi rule): leading whitespace, a sign,
// digits up to the first other byte; 0 without digits; clamped to the 32-bit range.
std::int32_t parseInteger(const std::string& text);

}  // namespace format
