// Fuzzes the native resource trailer as the launcher and the packer read it: whatever is accepted
// lies inside the file where the layout says, and writes back to the very bytes it was read from.
#include "format/native_trailer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < format::trailerSize) {
        return 0;
    }
    format::Trailer trailer;
    if (format::decodeTrailer(data + size - format::trailerSize, size, trailer) != format::TrailerFault::none) {
        return 0;
    }
    const std::uint64_t tableSize = size - format::trailerSize - trailer.tableOffset;
    std::vector<format::TrailerEntry> entries;
    if (format::decodeTrailerEntries(data + trailer.tableOffset, tableSize, trailer, entries) !=
        format::TrailerFault::none) {
        return 0;
    }
    std::vector<unsigned char> table;
    for (const format::TrailerEntry& entry : entries) {
        if (entry.offset < trailer.imageSize || entry.offset > trailer.tableOffset ||
            entry.size > trailer.tableOffset - entry.offset) {
            std::abort();
        }
        format::appendTrailerEntry(table, entry);
    }
    std::vector<unsigned char> end;
    format::appendTrailer(end, trailer);
    if (entries.size() != trailer.count || table.size() > tableSize ||
        !std::equal(table.begin(), table.end(), data + trailer.tableOffset) || end.size() != format::trailerSize ||
        !std::equal(end.begin(), end.end(), data + size - format::trailerSize)) {
        std::abort();
    }
    return 0;
}
