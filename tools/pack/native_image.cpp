// Reading and writing the resource trailer of the native launcher (docs/resource-layout.md).
#include "native_image.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace pack {

namespace {

constexpr std::uint64_t kTrailerSize = 32;
constexpr std::uint32_t kFormatVersion = 1;
constexpr char kMagic[] = "KARVRES1";

[[noreturn]] void damaged(const std::string& what) { throw PackError("damaged ELF file: " + what); }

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
    if (n < 52) damaged("the header is cut off");
    const bool is64 = d[4] == 2;
    if ((d[4] != 1 && d[4] != 2) || d[5] != 1) damaged("not a little-endian 32- or 64-bit ELF file");
    if (is64 && n < 64) damaged("the header is cut off");

    // A trailer of an earlier packing: its resources are kept unless replaced, and everything
    // from imageSize on is written anew.
    if (n >= kTrailerSize && std::memcmp(d + n - 8, kMagic, 8) == 0) {
        const unsigned char* t = d + n - kTrailerSize;
        const std::uint64_t imageSize = readU64(t);
        const std::uint64_t tableOffset = readU64(t + 8);
        const std::uint32_t count = readU32(t + 16);
        if (readU32(t + 20) != kFormatVersion) damaged("resource trailer of an unknown format version");
        if (imageSize > tableOffset || tableOffset > n - kTrailerSize) damaged("inconsistent resource trailer");
        std::uint64_t at = tableOffset;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!fits(at, 2, n - kTrailerSize)) damaged("the resource table runs into the trailer");
            const std::uint32_t typeLength = readU16(d + at);
            if (!fits(at + 2, typeLength + 20, n - kTrailerSize)) damaged("the resource table runs into the trailer");
            Resource r;
            r.type = ResourceName::name(std::string(reinterpret_cast<const char*>(d + at + 2), typeLength));
            at += 2 + typeLength;
            r.name = ResourceName::number(readU32(d + at));
            const std::uint64_t offset = readU64(d + at + 4);
            const std::uint64_t size = readU64(d + at + 12);
            at += 20;
            if (offset < imageSize || !fits(offset, size, tableOffset))
                damaged("a resource lies outside the resource data");
            r.data = ByteView{d + offset, static_cast<std::size_t>(size)};
            existing.push_back(r);
        }
        image = imageSize;
    }

    // Everything the ELF headers describe must lie inside the executable proper.
    const std::uint64_t phoff = is64 ? readU64(d + 32) : readU32(d + 28);
    const std::uint64_t shoff = is64 ? readU64(d + 40) : readU32(d + 32);
    const std::uint32_t phentsize = readU16(d + (is64 ? 54 : 42));
    const std::uint32_t phnum = readU16(d + (is64 ? 56 : 44));
    const std::uint32_t shentsize = readU16(d + (is64 ? 58 : 46));
    const std::uint32_t shnum = readU16(d + (is64 ? 60 : 48));
    if (phnum == 0) damaged("no program headers: not an executable");
    if (phentsize < (is64 ? 56u : 32u) || !fits(phoff, std::uint64_t(phentsize) * phnum, image))
        damaged("the program headers run past the end of the file (truncated?)");
    if (shoff && !fits(shoff, std::uint64_t(shentsize) * shnum, image))
        damaged("the section headers run past the end of the file (truncated?)");
    for (std::uint32_t i = 0; i < phnum; ++i) {
        const unsigned char* p = d + phoff + std::uint64_t(i) * phentsize;
        const std::uint64_t offset = is64 ? readU64(p + 8) : readU32(p + 4);
        const std::uint64_t size = is64 ? readU64(p + 32) : readU32(p + 16);
        if (readU32(p) != 0 && !fits(offset, size, image))
            damaged("a segment runs past the end of the file (truncated?)");
    }
}

std::vector<Resource> NativeImage::readResources() const { return existing; }

bool NativeImage::codeContains(const std::string& needle) const {
    const auto* begin = reinterpret_cast<const char*>(file.data);
    const auto* end = begin + image;
    return std::search(begin, end, std::boyer_moore_horspool_searcher(needle.begin(), needle.end())) != end;
}

void NativeImage::rebuild(const std::vector<Resource>& resources, Pieces& out) const {
    out.view(file.data, static_cast<std::size_t>(image));
    Bytes table;
    std::uint64_t offset = image;
    for (const Resource& r : resources) {
        if (!r.type.named || r.name.named)
            throw PackError("the native launcher stores only numbered resources of named types, not " +
                            r.type.describe() + "/" + r.name.describe());
        std::string type;
        for (char16_t c : r.type.text) type.push_back(static_cast<char>(c));
        appendU16(table, static_cast<std::uint16_t>(type.size()));
        table.insert(table.end(), type.begin(), type.end());
        appendU32(table, r.name.id);
        appendU64(table, offset);
        appendU64(table, r.size());
        r.appendTo(out);
        offset += r.size();
    }
    Bytes trailer;
    appendU64(trailer, image);
    appendU64(trailer, offset);
    appendU32(trailer, static_cast<std::uint32_t>(resources.size()));
    appendU32(trailer, kFormatVersion);
    trailer.insert(trailer.end(), kMagic, kMagic + 8);
    out.own(std::move(table));
    out.own(std::move(trailer));
}

}  // namespace pack
