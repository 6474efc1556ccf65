// The version information of a Windows executable (the VERSIONINFO resource): written from the
// packer's options, read back for --show.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"

namespace pack {

// What the options give; "" for what is not given.
struct VersionTexts {
    std::string productName, productVersion, fileVersion, company, description, copyright;
    bool any() const;
};

// The four numbers of the fixed part from a version text: "1.2.3" gives 1.2.3.0, and what follows
// the dotted numbers ("1.2.3-beta") is left out. Throws PackError, naming `option`, when the text
// does not start with a number or holds more than four numbers or one above 65535.
std::array<std::uint16_t, 4> versionNumbers(const std::string& text, const std::string& option);

// The VS_VERSIONINFO structure for `texts`, the executable being called `originalFilename`: a
// fixed part of file and product version (each falling back to the other), and one string table
// in US English, Unicode, holding the texts given.
Bytes versionResource(const VersionTexts& texts, const std::string& originalFilename);

// A VS_VERSIONINFO structure read back: the fixed part's versions and the strings of its tables.
struct VersionRead {
    std::array<std::uint16_t, 4> fileVersion{}, productVersion{};
    std::vector<std::pair<std::string, std::string>> strings;  // UTF-8, in the order stored
};
// Throws PackError for a damaged structure.
VersionRead readVersionResource(ByteView data);

// UTF-8 to UTF-16 and back; throws PackError for bytes that are not UTF-8.
std::u16string utf16(const std::string& utf8);
std::string utf8(const std::u16string& text);

}  // namespace pack
