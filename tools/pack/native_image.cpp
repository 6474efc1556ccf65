// Reading and writing the resource trailer of the native launcher (docs/resource-layout.md).
#include "native_image.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "format/native_trailer.h"

namespace pack {

namespace {

[[noreturn]] void damaged(const std::string& what) { throw PackError("damaged ELF file: " + what); }

// Any fault of a trailer that is there stops packing; no trailer at all is fine.
void checkTrailer(format::TrailerFault fault) {
    switch (fault) {
        case format::TrailerFault::none:
        case format::TrailerFault::noTrailer:
            return;
        case format::TrailerFault::unknownVersion:
            damaged("resource trailer of an unknown format version");
        case format::TrailerFault::inconsistent:
            damaged("inconsistent resource trailer");
        case format::TrailerFault::tableOverrun:
            damaged("the resource table runs into the trailer");
        case format::TrailerFault::outsideData:
            damaged("a resource lies outside the resource data");
        case format::TrailerFault::overlapping:
            damaged("two resources of the trailer overlap");
    }
}

}  // namespace

bool NativeImage::looksLikeElf(ByteView f) {
    return f.size >= 4 && std::memcmp(f.data,
                                      "\x7f"
                                      "ELF",
                                      4) == 0;
}

NativeImage::NativeImage(ByteView f) : file(f), image(f.size) {
    const unsigned char* d = f.data;
    const std::uint64_t n = f.size;
    if (!looksLikeElf(f)) throw PackError("not an ELF executable");
    // 52 bytes is a 32-bit ELF header; a 64-bit one needs 64, which is checked once the class is
    // known.
    if (n < 52) damaged("the header is cut off");
    // Byte 4 is the ELF class (1 for 32-bit, 2 for 64-bit) and byte 5 the data encoding, where 1
    // is little-endian.
    const bool is64 = d[4] == 2;
    if ((d[4] != 1 && d[4] != 2) || d[5] != 1) damaged("not a little-endian 32- or 64-bit ELF file");
    if (is64 && n < 64) damaged("the header is cut off");

    // A trailer of an earlier packing: its resources are kept unless replaced, and everything
    // from imageSize on is written anew.
    format::Trailer trailer;
    // A trailer is looked for only when the file holds at least a trailer's worth of bytes.
    format::TrailerFault fault = n >= format::trailerSize
                                     ? format::decodeTrailer(d + n - format::trailerSize, n, trailer)
                                     : format::TrailerFault::noTrailer;
    std::vector<format::TrailerEntry> entries;
    // The entry table runs from tableOffset up to the start of the trailer.
    if (fault == format::TrailerFault::none)
        fault = format::decodeTrailerEntries(d + trailer.tableOffset, n - format::trailerSize - trailer.tableOffset,
                                             trailer, entries);
    checkTrailer(fault);
    // From here on image is the executable without the old resources, and every header check,
    // codeContains and rebuild use only that part.
    if (fault == format::TrailerFault::none) image = trailer.imageSize;
    for (const format::TrailerEntry& entry : entries) {
        Resource r;
        r.type = ResourceName::name(entry.type);
        r.name = ResourceName::number(entry.id);
        // Resources point into the caller's bytes, so f must outlive this object and the resources
        // it returns.
        r.data = ByteView{d + entry.offset, static_cast<std::size_t>(entry.size)};
        existing.push_back(r);
    }

    // Everything the ELF headers describe must lie inside the executable proper.
    const std::uint64_t phoff = is64 ? readU64(d + 32) : readU32(d + 28);
    const std::uint64_t shoff = is64 ? readU64(d + 40) : readU32(d + 32);
    const std::uint32_t phentsize = readU16(d + (is64 ? 54 : 42));
    const std::uint32_t phnum = readU16(d + (is64 ? 56 : 44));
    const std::uint32_t shentsize = readU16(d + (is64 ? 58 : 46));
    const std::uint32_t shnum = readU16(d + (is64 ? 60 : 48));
    if (phnum == 0) damaged("no program headers: not an executable");
    // Program header entries must be at least the standard size for the class, 56 or 32 bytes, or
    // the fields read below could fall outside an entry.
    if (phentsize < (is64 ? 56u : 32u) || !fits(phoff, std::uint64_t(phentsize) * phnum, image))
        damaged("the program headers run past the end of the file (truncated?)");
    // A section-header offset of 0 means there are no section headers.
    if (shoff && !fits(shoff, std::uint64_t(shentsize) * shnum, image))
        damaged("the section headers run past the end of the file (truncated?)");
    // Where what the headers describe ends: a file without a trailer has nothing after it, or it
    // is a packed launcher whose trailer was cut off, with its old resources left as dead bytes.
    std::uint64_t described =
        std::max(phoff + std::uint64_t(phentsize) * phnum, shoff ? shoff + std::uint64_t(shentsize) * shnum : 0);
    for (std::uint32_t i = 0; i < phnum; ++i) {
        const unsigned char* p = d + phoff + std::uint64_t(i) * phentsize;
        const std::uint64_t offset = is64 ? readU64(p + 8) : readU32(p + 4);
        const std::uint64_t size = is64 ? readU64(p + 32) : readU32(p + 16);
        // Entries of type 0 are unused and are skipped; the file offset and file size sit at 8 and
        // 32 in 64-bit entries, and at 4 and 16 in 32-bit ones.
        if (readU32(p) != 0 && !fits(offset, size, image))
            damaged("a segment runs past the end of the file (truncated?)");
        if (readU32(p) != 0) described = std::max(described, offset + size);
    }
    // Sections are scanned only when their entries are large enough to hold the fields read.
    if (shoff && shentsize >= (is64 ? 64u : 40u)) {
        constexpr std::uint32_t kNoBits = 8;
        for (std::uint32_t i = 0; i < shnum; ++i) {
            const unsigned char* sh = d + shoff + std::uint64_t(i) * shentsize;
            const std::uint64_t offset = is64 ? readU64(sh + 24) : readU32(sh + 16);
            const std::uint64_t size = is64 ? readU64(sh + 32) : readU32(sh + 20);
            // Type 8 sections take no bytes in the file, and type 0 entries are unused, so neither
            // extends what is described.
            if (readU32(sh + 4) == kNoBits || readU32(sh + 4) == 0) continue;
            if (!fits(offset, size, image)) damaged("a section runs past the end of the file (truncated?)");
            described = std::max(described, offset + size);
        }
    }
    // For example, with n = 10000 and described = 9000 and no trailer, packing stops, reporting
    // 1000 bytes.
    if (fault == format::TrailerFault::noTrailer && described < n)
        damaged(std::to_string(n - described) +
                " bytes follow the executable but no resource trailer ends the file (a packed launcher cut short?)");
}

// Returns a copy; the data views still point into the file.
std::vector<Resource> NativeImage::readResources() const { return existing; }

bool NativeImage::codeContains(const std::string& needle) const {
    const auto* begin = reinterpret_cast<const char*>(file.data);
    const auto* end = begin + image;
    // Only the executable proper is searched, never the bytes of the resources.
    return std::search(begin, end, std::boyer_moore_horspool_searcher(needle.begin(), needle.end())) != end;
}

// The output is the image, then each resource in order, then the entry table, then the trailer;
// for an image of 5000 bytes and resources of 100 and 40, the entries get offsets 5000 and 5100
// and the data ends at 5140.
void NativeImage::rebuild(const std::vector<Resource>& resources, Pieces& out) const {
    out.view(file.data, static_cast<std::size_t>(image));
    Bytes table;
    std::uint64_t offset = image;
    for (const Resource& r : resources) {
        // The trailer's entries carry a type name and a numeric id, so only resources of that
        // shape can be written.
        if (!r.type.named || r.name.named)
            throw PackError("the native launcher stores only numbered resources of named types, not " +
                            r.type.describe() + "/" + r.name.describe());
        format::TrailerEntry entry;
        for (char16_t c : r.type.text) entry.type.push_back(static_cast<char>(c));
        entry.id = r.name.id;
        entry.offset = offset;
        entry.size = r.size();
        format::appendTrailerEntry(table, entry);
        r.appendTo(out);
        offset += r.size();
    }
    Bytes trailer;
    // The trailer is built from the image size, the offset where the resource data ends and the
    // resource count, and it is written after the table.
    format::appendTrailer(trailer, format::Trailer{image, offset, static_cast<std::uint32_t>(resources.size())});
    out.own(std::move(table));
    out.own(std::move(trailer));
}

}  // namespace pack
