// The resource trailer of the native launcher: its checks and its encoding, for reader and writer alike.
#include "format/native_trailer.h"

#include <algorithm>
#include <cstring>

#include "format/byte_fields.h"

namespace format {

// The 32 bytes are imageSize, tableOffset, count, version and then the 8-byte magic at 24..31. The
// magic is checked first, so a file without resources reports noTrailer rather than a version
// fault.
TrailerFault decodeTrailer(const unsigned char* last, std::uint64_t fileSize, Trailer& trailer) {
    if (std::memcmp(last + 24, trailerMagic, sizeof trailerMagic) != 0) {
        return TrailerFault::noTrailer;
    }
    if (readU32(last + 20) != trailerFormatVersion) {
        return TrailerFault::unknownVersion;
    }
    trailer.imageSize = readU64(last);
    trailer.tableOffset = readU64(last + 8);
    trailer.count = readU32(last + 16);
    // Requires imageSize <= tableOffset <= fileSize - 32. For a 1000-byte file the table may start
    // at 968 at the latest, in which case it is empty.
    if (trailer.imageSize > trailer.tableOffset || trailer.tableOffset > fileSize - trailerSize) {
        return TrailerFault::inconsistent;
    }
    return TrailerFault::none;
}

// Entries are read in table order, and each is checked before it is kept. On a fault, entries
// holds the ones read so far, except after an overlap, which clears them.
TrailerFault decodeTrailerEntries(const unsigned char* table, std::uint64_t tableSize, const Trailer& trailer,
                                  std::vector<TrailerEntry>& entries) {
    entries.clear();
    std::uint64_t at = 0;
    for (std::uint32_t i = 0; i < trailer.count; ++i) {
        if (!fits(at, 2, tableSize)) {
            return TrailerFault::tableOverrun;
        }
        const std::uint64_t typeLength = readU16(table + at);
        // typeLength + 20 covers the id, offset and size that follow the type name; an entry with
        // the type name "JAVA" takes 26 bytes.
        if (!fits(at + 2, typeLength + trailerEntryFixedSize - 2, tableSize)) {
            return TrailerFault::tableOverrun;
        }
        TrailerEntry entry;
        entry.type.assign(reinterpret_cast<const char*>(table + at + 2), typeLength);
        at += 2 + typeLength;
        entry.id = readU32(table + at);
        entry.offset = readU64(table + at + 4);
        entry.size = readU64(table + at + 12);
        at += trailerEntryFixedSize - 2;
        // A resource must start at or after imageSize and end no later than tableOffset.
        if (entry.offset < trailer.imageSize || !fits(entry.offset, entry.size, trailer.tableOffset)) {
            return TrailerFault::outsideData;
        }
        entries.push_back(std::move(entry));
    }
    // Resources lie one after another: overlapping entries would make a reader copy the same bytes
    // over and over, and their sizes add up to far more than the file holds.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    for (const TrailerEntry& entry : entries) {
        if (entry.size) spans.emplace_back(entry.offset, entry.size);
    }
    // Sorted by offset, each span must end at or before the next one starts: (100,50) followed by
    // (140,10) overlaps, since 150 > 140. Empty resources are left out and may share an offset
    // with anything.
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i - 1].first + spans[i - 1].second > spans[i].first) {
            entries.clear();
            return TrailerFault::overlapping;
        }
    }
    return TrailerFault::none;
}

// Writes the fields in the same order decodeTrailerEntries reads them.
void appendTrailerEntry(std::vector<unsigned char>& table, const TrailerEntry& entry) {
    appendU16(table, static_cast<std::uint16_t>(entry.type.size()));
    table.insert(table.end(), entry.type.begin(), entry.type.end());
    appendU32(table, entry.id);
    appendU64(table, entry.offset);
    appendU64(table, entry.size);
}

// Writes the fields in the same order decodeTrailer reads them, with the magic last.
void appendTrailer(std::vector<unsigned char>& out, const Trailer& trailer) {
    appendU64(out, trailer.imageSize);
    appendU64(out, trailer.tableOffset);
    appendU32(out, trailer.count);
    appendU32(out, trailerFormatVersion);
    out.insert(out.end(), trailerMagic, trailerMagic + sizeof trailerMagic);
}

}  // namespace format
