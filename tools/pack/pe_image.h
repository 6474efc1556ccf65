// A Windows executable (PE32 or PE32+): its headers, its resources, and a copy with new resources.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"
#include "resources.h"

namespace pack {

struct PeSection {
    std::string name;
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t sizeOfRawData = 0;
    std::uint32_t pointerToRawData = 0;
    std::uint32_t characteristics = 0;
};

// The subsystems Windows starts a program as: a windowed one gets no console, a console one gets
// its parent's console (or a new one), and a command interpreter waits for it.
constexpr std::uint16_t kSubsystemWindowsGui = 2;
constexpr std::uint16_t kSubsystemWindowsCui = 3;

class PeImage {
public:
    // Reads and checks the headers; throws PackError for anything that is not a sound PE file.
    explicit PeImage(ByteView file);

    static bool looksLikePe(ByteView file);
    bool is64() const { return pe32Plus; }
    // The COFF header's machine (0x8664 x86-64, 0x14c x86).
    std::uint16_t machine() const { return readU16(file.data + peOffset + 4); }
    // The optional header's subsystem (kSubsystemWindowsGui, kSubsystemWindowsCui, ...).
    std::uint16_t subsystem() const { return readU16(file.data + optionalOffset + kSubsystemField); }
    // The size of the certificate table (an Authenticode signature); 0 when there is none.
    std::uint32_t certificateTableSize() const { return certificateSize; }
    const std::vector<PeSection>& sections() const { return sectionList; }

    // Every resource of the image, in directory order; throws PackError for a damaged directory.
    std::vector<Resource> readResources() const;
    // The resource FindResource(null, "#<id>", type) of the system's loader gives, or none: the type
    // upper-cased and looked up by binary search among the stored type names, compared as they are
    // stored; the id by binary search; then the language-neutral version, else the only one. With
    // several versions and none neutral the user's language decides: `languages` tells how many
    // there are and the first is returned. Throws PackError for a damaged directory.
    std::optional<Resource> loaderResource(const std::string& type, std::uint32_t id, std::uint32_t& languages) const;
    // True when `needle` occurs in the raw data of a section other than the resource section.
    bool codeContains(const std::string& needle) const;
    // The whole file with its resources replaced by `resources` (which may view this file) and
    // marked as a program of `subsystem`; the writer fills in the checksum. Adds `notes` about what
    // was dropped (a signature).
    void rebuild(const std::vector<Resource>& resources, std::uint16_t subsystem, Pieces& out,
                 std::vector<std::string>& notes) const;

private:
    // Where the subsystem lies in the optional header, the same in PE32 and PE32+.
    static constexpr std::uint32_t kSubsystemField = 68;

    std::uint64_t rvaToOffset(std::uint32_t rva, std::uint32_t size) const;
    int sectionOf(std::uint32_t rva) const;
    // File offsets of the debug directory's entries.
    std::vector<std::uint64_t> debugEntryOffsets() const;

    ByteView file;
    bool pe32Plus = false;
    std::uint32_t peOffset = 0;
    std::uint32_t optionalOffset = 0;
    std::uint32_t sectionTableOffset = 0;
    std::uint32_t numberOfDirectories = 0;
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::uint32_t resourceRva = 0;
    std::uint32_t resourceSize = 0;
    std::uint32_t certificateOffset = 0;
    std::uint32_t certificateSize = 0;
    std::uint64_t symbolTableOffset = 0;
    std::uint64_t symbolsEnd = 0;  // end of the COFF symbol and string tables, 0 when absent
    std::vector<PeSection> sectionList;
};

// The resource section's bytes for `resources` placed at `sectionRva`: the directory tree as
// its own buffer followed by views of the data. Returns the section's size.
std::uint32_t buildResourceSection(std::vector<Resource> resources, std::uint32_t sectionRva, Pieces& out);

}  // namespace pack
