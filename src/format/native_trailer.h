// The resource trailer of the native launcher: resources appended to the executable file, read back
// by the launcher and rewritten by karvelo-pack. The layout is told in docs/resource-layout.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace format {

// The last bytes of a file that carries resources.
inline constexpr std::uint64_t trailerSize = 32;
inline constexpr char trailerMagic[8] = {'K', 'A', 'R', 'V', 'R', 'E', 'S', '1'};
inline constexpr std::uint32_t trailerFormatVersion = 1;
// An entry of the table without its type name: typeLength (2), id (4), offset (8), size (8).
inline constexpr std::uint64_t trailerEntryFixedSize = 22;

struct Trailer {
    std::uint64_t imageSize = 0;    // the executable proper; resources start here
    std::uint64_t tableOffset = 0;  // the entry table; it ends where the trailer starts
    std::uint32_t count = 0;
};

struct TrailerEntry {
    std::string type;  // the type name's bytes, such as "JAVA"
    std::uint32_t id = 0;
    std::uint64_t offset = 0;  // from the start of the file
    std::uint64_t size = 0;
};

// Why a file's end does not hold a sound trailer, in the order the reader finds out.
enum class TrailerFault {
    none,
    noTrailer,       // no magic at the end: the file carries no resources
    unknownVersion,  // the magic, but another format version
    inconsistent,    // imageSize, tableOffset and the file's size do not nest
    tableOverrun,    // the entries run into the trailer
    outsideData,     // a resource does not lie inside [imageSize, tableOffset)
    overlapping,     // two resources share bytes
};

// Decodes `last`, the final trailerSize bytes of a file of `fileSize` bytes (fileSize >= trailerSize).
TrailerFault decodeTrailer(const unsigned char* last, std::uint64_t fileSize, Trailer& trailer);

// Decodes the `count` entries of `table`, the bytes from tableOffset up to the trailer, checking
// each as it is read; `entries` is complete only when the result is TrailerFault::none.
TrailerFault decodeTrailerEntries(const unsigned char* table, std::uint64_t tableSize, const Trailer& trailer,
                                  std::vector<TrailerEntry>& entries);

// The entry as the table stores it, appended to `table`.
void appendTrailerEntry(std::vector<unsigned char>& table, const TrailerEntry& entry);
// The trailer's trailerSize bytes, appended to `out`.
void appendTrailer(std::vector<unsigned char>& out, const Trailer& trailer);

}  // namespace format
