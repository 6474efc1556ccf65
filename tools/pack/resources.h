// Resources as the packer handles them: type, name and language with a view of their bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"

namespace pack {

// A resource type or name: a number or a (UTF-16) text.
struct ResourceName {
    bool named = false;
    std::uint32_t id = 0;
    std::u16string text;

    static ResourceName number(std::uint32_t id);
    static ResourceName name(const std::string& ascii);
    std::string describe() const;  // "#103", "JAVA"
};
// The order of a resource directory: names before numbers, names by their UTF-16 code units,
// numbers ascending.
bool operator<(const ResourceName& a, const ResourceName& b);
bool operator==(const ResourceName& a, const ResourceName& b);
// Resource names are matched without regard to ASCII letter case, as the system's lookup does.
bool sameNameIgnoringCase(const ResourceName& a, const ResourceName& b);

struct Resource {
    ResourceName type;
    ResourceName name;
    std::uint16_t language = 0;
    std::uint32_t codePage = 0;
    ByteView data;
    const FileSpan* file = nullptr;  // the bytes are in this file instead of `data`

    std::uint64_t size() const { return file ? file->size : data.size; }
    void appendTo(Pieces& out) const {
        if (file)
            out.file(file);
        else
            out.view(data.data, data.size);
    }
};

// Well-known numeric resource types.
constexpr std::uint32_t kTypeIcon = 3;
constexpr std::uint32_t kTypeGroupIcon = 14;
constexpr std::uint32_t kTypeVersion = 16;
constexpr std::uint32_t kTypeManifest = 24;
// The language of the resources the packer writes with text for people: English (United States).
constexpr std::uint16_t kLanguageEnglishUs = 0x0409;

}  // namespace pack
