// Reading the headers and resource tree of a PE file and writing a copy with a new resource section.
#include "pe_image.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace pack {

namespace {

// High bit of a resource directory entry's fields: on a name field it marks an offset to a
// length-prefixed UTF-16 name rather than a numeric id; on a data field it marks an offset to a
// subdirectory rather than to a leaf data entry.
constexpr std::uint32_t kSubdirectory = 0x80000000u;
// Written as the characteristics of the new resource section in rebuild.
constexpr std::uint32_t kResourceSectionFlags = 0x40000040u;  // initialized data, readable
// Size of one section table header; the n-th header starts n times this past sectionTableOffset.
constexpr std::size_t kSectionHeaderSize = 40;
// Indices into the data directory array, 8 bytes per entry (RVA then size), so each entry's fields
// sit at index * 8 and index * 8 + 4.
constexpr int kResourceDirectory = 2;
constexpr int kCertificateDirectory = 4;
constexpr int kDebugDirectory = 6;
// More directory entries than any real executable has; a tree beyond it is refused.
constexpr std::uint64_t kMaxResourceEntries = 1u << 20;

// Clearing the lowest set bit with v & (v - 1) leaves zero only for a single bit, e.g. 0x200 gives
// 0x200 & 0x1ff = 0; zero itself is excluded explicitly.
bool powerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// How far a section reaches in memory: its virtual size, or its raw size when the virtual size is
// 0.
std::uint64_t span(const PeSection& s) { return s.virtualSize ? s.virtualSize : s.sizeOfRawData; }

// Every structural check below reports through here, so all such failures carry the same "damaged
// PE file" prefix.
[[noreturn]] void damaged(const std::string& what) { throw PackError("damaged PE file: " + what); }

}  // namespace

// Checks only the two-byte MZ signature; the constructor does the real validation.
bool PeImage::looksLikePe(ByteView f) { return f.size >= 2 && f.data[0] == 'M' && f.data[1] == 'Z'; }

PeImage::PeImage(ByteView f) : file(f) {
    const unsigned char* d = f.data;
    const std::uint64_t n = f.size;
    // 64 bytes is the DOS header, whose field at 0x3c holds the offset of the PE signature read
    // next.
    if (n < 64 || !looksLikePe(f)) throw PackError("not a Windows executable (no MZ header)");
    peOffset = readU32(d + 0x3c);
    // 24 bytes covers the 4-byte PE signature plus the 20-byte COFF header whose fields are read
    // just below.
    if (!fits(peOffset, 24, n) || std::memcmp(d + peOffset, "PE\0\0", 4) != 0)
        throw PackError("not a PE executable (no PE signature)");
    const std::uint32_t coff = peOffset + 4;
    const std::uint32_t numberOfSections = readU16(d + coff + 2);
    const std::uint32_t symbolTable = readU32(d + coff + 8);
    const std::uint32_t numberOfSymbols = readU32(d + coff + 12);
    const std::uint32_t sizeOfOptionalHeader = readU16(d + coff + 16);
    // The optional header follows the 20-byte COFF header; its size comes from the COFF header
    // rather than being fixed, which is why it is checked against the file next.
    optionalOffset = coff + 20;
    if (sizeOfOptionalHeader < 2 || !fits(optionalOffset, sizeOfOptionalHeader, n))
        damaged("the optional header is missing or cut off");
    const unsigned char* opt = d + optionalOffset;
    std::uint32_t directoriesAt = 0;
    // The optional header's magic picks the layout: PE32 and PE32+ place the data directory array
    // at different offsets, and every later reference to the directories uses the same 96 or 112.
    switch (readU16(opt)) {
        case 0x10b:
            pe32Plus = false;
            directoriesAt = 96;
            break;
        case 0x20b:
            pe32Plus = true;
            directoriesAt = 112;
            break;
        default:
            damaged("unknown optional header magic");
    }
    // The directory count read next is the 4 bytes just before the directories, so the header must
    // reach at least that far.
    if (sizeOfOptionalHeader < directoriesAt) damaged("the optional header is too short");
    numberOfDirectories = readU32(opt + directoriesAt - 4);
    // E.g. a PE32 header with 16 directories needs 96 + 16 * 8 = 224 bytes of optional header, and
    // a PE32+ one 112 + 128 = 240.
    if (directoriesAt + std::uint64_t(numberOfDirectories) * 8 > sizeOfOptionalHeader)
        damaged("more data directories than the optional header holds");
    // The resource directory is index 2, so at least three entries are required even when it is
    // empty.
    if (numberOfDirectories <= kResourceDirectory) damaged("no resource directory entry");
    sectionAlignment = readU32(opt + 32);
    fileAlignment = readU32(opt + 36);
    sizeOfHeaders = readU32(opt + 60);
    // The file alignment must be a power of two no larger than 64 KB and the section alignment a
    // power of two no smaller than it; rebuild rounds offsets and addresses up to these values.
    if (!powerOfTwo(fileAlignment) || fileAlignment > 0x10000 || !powerOfTwo(sectionAlignment) ||
        sectionAlignment < fileAlignment)
        damaged("invalid section or file alignment");
    if (sizeOfHeaders > n) damaged("the headers run past the end of the file (truncated?)");
    sectionTableOffset = optionalOffset + sizeOfOptionalHeader;
    // The new section header rebuild may add goes right after this table, so the table must lie
    // wholly within the headers copied there.
    if (sectionTableOffset + std::uint64_t(numberOfSections) * kSectionHeaderSize > sizeOfHeaders)
        damaged("the section table runs past the headers");
    if (numberOfSections == 0) damaged("no sections");

    const std::uint32_t sizeOfImage = readU32(opt + 56);
    std::uint64_t previousEnd = 0;
    for (std::uint32_t i = 0; i < numberOfSections; ++i) {
        const unsigned char* h = d + sectionTableOffset + i * kSectionHeaderSize;
        PeSection s;
        s.name.assign(reinterpret_cast<const char*>(h), strnlen(reinterpret_cast<const char*>(h), 8));
        s.virtualSize = readU32(h + 8);
        s.virtualAddress = readU32(h + 12);
        s.sizeOfRawData = readU32(h + 16);
        s.pointerToRawData = readU32(h + 20);
        s.characteristics = readU32(h + 36);
        if (s.sizeOfRawData && !fits(s.pointerToRawData, s.sizeOfRawData, n))
            damaged("section " + s.name + " runs past the end of the file (truncated?)");
        // Sections must ascend by virtual address without overlapping and end within SizeOfImage;
        // previousEnd is 64-bit so an address plus span cannot wrap.
        if (s.virtualAddress < previousEnd || s.virtualAddress + span(s) > sizeOfImage)
            damaged("section " + s.name + " overlaps another or lies outside the image");
        previousEnd = s.virtualAddress + span(s);
        sectionList.push_back(s);
    }

    const unsigned char* dirs = opt + directoriesAt;
    resourceRva = readU32(dirs + kResourceDirectory * 8);
    resourceSize = readU32(dirs + kResourceDirectory * 8 + 4);
    // The certificate entry holds a file offset, not an RVA, so it is checked against the file
    // size directly.
    if (numberOfDirectories > kCertificateDirectory) {
        certificateOffset = readU32(dirs + kCertificateDirectory * 8);
        certificateSize = readU32(dirs + kCertificateDirectory * 8 + 4);
        if (certificateSize && !fits(certificateOffset, certificateSize, n))
            damaged("the signature runs past the end of the file (truncated?)");
    }
    if (symbolTable) {
        // COFF symbols are 18 bytes each; the string table follows them and starts with its own
        // 4-byte size.
        const std::uint64_t tableEnd = symbolTable + std::uint64_t(numberOfSymbols) * 18;
        if (!fits(tableEnd, 4, n)) damaged("the symbol table runs past the end of the file (truncated?)");
        const std::uint32_t stringsSize = readU32(d + tableEnd);
        if (!fits(tableEnd, stringsSize, n)) damaged("the symbol strings run past the end of the file (truncated?)");
        // The string table's size includes its 4-byte length field, so a stored size below 4 still
        // counts those 4 bytes.
        symbolsEnd = tableEnd + std::max<std::uint32_t>(stringsSize, 4);
        symbolTableOffset = symbolTable;
    }
}

// Linear search of the section table; a section's extent is its span, so an RVA in the zero-filled
// part past the raw data still maps to a section here.
int PeImage::sectionOf(std::uint32_t rva) const {
    for (std::size_t i = 0; i < sectionList.size(); ++i) {
        const PeSection& s = sectionList[i];
        if (rva >= s.virtualAddress && rva - s.virtualAddress < span(s)) return static_cast<int>(i);
    }
    return -1;
}

// Only an RVA whose size bytes all lie inside its section's raw data is accepted, so bytes that
// exist only in memory are rejected rather than read from the file.
std::uint64_t PeImage::rvaToOffset(std::uint32_t rva, std::uint32_t size) const {
    const int i = sectionOf(rva);
    if (i < 0) damaged("data outside every section");
    const PeSection& s = sectionList[i];
    const std::uint32_t within = rva - s.virtualAddress;
    if (!fits(within, size, s.sizeOfRawData)) damaged("data runs past the end of its section");
    return std::uint64_t(s.pointerToRawData) + within;
}

std::vector<Resource> PeImage::readResources() const {
    std::vector<Resource> result;
    // No resource directory gives an empty list rather than an error.
    if (resourceRva == 0) return result;
    const int si = sectionOf(resourceRva);
    if (si < 0) damaged("the resource directory lies outside every section");
    const PeSection& s = sectionList[si];
    const std::uint32_t within = resourceRva - s.virtualAddress;
    // The tree is read from the section's raw bytes, and `area` bounds every offset within it, so
    // all offsets in the tree are relative to base.
    if (within >= s.sizeOfRawData) damaged("the resource directory has no bytes in the file");
    const unsigned char* base = file.data + s.pointerToRawData + within;
    const std::uint64_t area = s.sizeOfRawData - within;

    // A sound tree's directory entries, names and data do not overlap, so none of them adds up to
    // more than the section holds; directories that overlap one another could otherwise multiply
    // the entries read far beyond the file's size.
    std::set<std::uint32_t> visited;
    // Running totals for the limits described above: directory entries across the tree, name bytes
    // and data bytes.
    std::uint64_t entriesRead = 0, nameBytes = 0, dataBytes = 0;
    // A name field without the high bit is a numeric id; with it, the low bits give the offset of
    // a 16-bit length followed by that many UTF-16 units.
    auto readName = [&](std::uint32_t field) {
        if (!(field & kSubdirectory)) return ResourceName::number(field);
        const std::uint32_t at = field & ~kSubdirectory;
        if (!fits(at, 2, area)) damaged("a resource name lies outside the resource section");
        const std::uint32_t length = readU16(base + at);
        if (!fits(at + 2, std::uint64_t(length) * 2, area)) damaged("a resource name runs past the resource section");
        nameBytes += 2 + std::uint64_t(length) * 2;
        if (nameBytes > area) damaged("the resource names add up to more than the resource section holds");
        ResourceName name;
        name.named = true;
        for (std::uint32_t i = 0; i < length; ++i)
            name.text.push_back(static_cast<char16_t>(readU16(base + at + 2 + 2 * i)));
        return name;
    };
    // Walks type (level 0), name (level 1) and language (level 2) directories depth-first; `r` is
    // shared by reference, so each leaf pushed carries the type and name set on the way down.
    std::function<void(std::uint32_t, int, Resource&)> readDirectory = [&](std::uint32_t at, int level, Resource& r) {
        // A directory offset seen twice, including one entry pointing back at its parent, is
        // refused, so the recursion always ends.
        if (!visited.insert(at).second) damaged("the resource tree refers to one directory twice");
        if (!fits(at, 16, area)) damaged("a resource directory lies outside the resource section");
        // A directory's entry count is its named plus numbered counts, the last two 16-bit fields
        // of its 16-byte header.
        const std::uint32_t count = std::uint32_t(readU16(base + at + 12)) + readU16(base + at + 14);
        if (!fits(at + 16, std::uint64_t(count) * 8, area))
            damaged("a resource directory runs past the resource section");
        entriesRead += count;
        // Each visited directory costs 16 bytes and each entry 8, e.g. a 64-byte area holds at
        // most one directory with 6 entries (16 + 48); the fixed cap also bounds the work on a
        // large section.
        if ((16 * visited.size() + 8 * entriesRead) > area || entriesRead > kMaxResourceEntries)
            damaged("the resource directories add up to more entries than the resource section holds");
        for (std::uint32_t i = 0; i < count; ++i) {
            const unsigned char* e = base + at + 16 + i * 8;
            const std::uint32_t nameField = readU32(e);
            const std::uint32_t dataField = readU32(e + 4);
            if (level < 2) {
                if (!(dataField & kSubdirectory)) damaged("a resource directory entry lacks its subdirectory");
                (level == 0 ? r.type : r.name) = readName(nameField);
                readDirectory(dataField & ~kSubdirectory, level + 1, r);
                continue;
            }
            if ((dataField & kSubdirectory) || (nameField & kSubdirectory))
                damaged("the resource tree is deeper than type, name and language");
            if (!fits(dataField, 16, area)) damaged("a resource data entry lies outside the resource section");
            const std::uint32_t rva = readU32(base + dataField);
            const std::uint32_t size = readU32(base + dataField + 4);
            // The language is the low 16 bits of the leaf's name field.
            r.language = static_cast<std::uint16_t>(nameField);
            r.codePage = readU32(base + dataField + 8);
            // A data entry holds an RVA, mapped through the whole section table, so resource data
            // may lie outside the resource section; the view points into the file without copying.
            r.data = ByteView{file.data + rvaToOffset(rva, size), size};
            dataBytes += size;
            // Total data is bounded by the file size, so overlapping entries cannot multiply the
            // bytes handed out without limit.
            if (dataBytes > file.size) damaged("the resources add up to more data than the file holds");
            result.push_back(r);
        }
    };
    Resource current;
    readDirectory(0, 0, current);
    return result;
}

std::optional<Resource> PeImage::loaderResource(const std::string& type, std::uint32_t id,
                                                std::uint32_t& languages) const {
    languages = 0;
    // After this succeeds every offset read below has already been checked, so the lookups index
    // base without further bounds checks.
    const std::vector<Resource> all = readResources();  // checks the whole tree first
    if (all.empty()) return std::nullopt;
    // `all` is non-empty only when resourceRva is set and maps to a section, so sectionOf cannot
    // return -1 here.
    const PeSection& s = sectionList[sectionOf(resourceRva)];
    const unsigned char* base = file.data + s.pointerToRawData + (resourceRva - s.virtualAddress);
    struct Directory {
        std::uint32_t named, numbered;
    };
    auto directory = [&](std::uint32_t at) { return Directory{readU16(base + at + 12), readU16(base + at + 14)}; };
    // The loader's binary search over the numbered entries of the directory at `at`.
    auto byId = [&](std::uint32_t at, std::uint32_t wanted, bool wantDirectory) -> std::optional<std::uint32_t> {
        const Directory d = directory(at);
        // Numbered entries follow the named ones, so the search runs over indices named through
        // named + numbered - 1 and assumes ids in ascending order.
        for (std::int64_t low = d.named, high = std::int64_t(d.named) + d.numbered - 1; low <= high;) {
            const std::int64_t middle = (low + high) / 2;
            const unsigned char* e = base + at + 16 + 8 * middle;
            const std::uint32_t entryId = readU16(e);
            if (entryId == wanted) {
                // A matching id of the wrong kind (a leaf where a directory is wanted or the
                // reverse) ends the search with nothing rather than looking further.
                if (((readU32(e + 4) & kSubdirectory) != 0) != wantDirectory) return std::nullopt;
                return readU32(e + 4) & ~kSubdirectory;
            }
            if (entryId > wanted) high = middle - 1;
            else low = middle + 1;
        }
        return std::nullopt;
    };
    // The type: the name asked for in upper case, against each stored name as it is.
    std::u16string wanted;
    // Only ASCII letters are upper-cased, e.g. "rcdata" becomes "RCDATA"; other bytes, including
    // those above 0x7f, are taken unchanged as UTF-16 units.
    for (unsigned char c : type) wanted.push_back(c >= 'a' && c <= 'z' ? c - 32 : c);
    std::optional<std::uint32_t> typeDirectory;
    const Directory root = directory(0);
    for (std::int64_t low = 0, high = std::int64_t(root.named) - 1; low <= high;) {
        const std::int64_t middle = (low + high) / 2;
        const unsigned char* e = base + 16 + 8 * middle;
        const std::uint32_t nameAt = readU32(e) & ~kSubdirectory;
        const std::uint32_t length = readU16(base + nameAt);
        int order = 0;
        // Compares unit by unit up to the stored length; a shorter request compares as a 0 unit,
        // which orders it before the stored name, and a longer request that matches the whole
        // stored name leaves order 0 and moves the search upward.
        for (std::uint32_t i = 0; i < length && order == 0; ++i) {
            const char16_t stored = static_cast<char16_t>(readU16(base + nameAt + 2 + 2 * i));
            const char16_t asked = i < wanted.size() ? wanted[i] : u'\0';
            order = asked < stored ? -1 : asked > stored ? 1 : 0;
            if (asked == u'\0') break;
        }
        // Equal units are not enough: the lengths must match too, and a matching name whose entry
        // is not a subdirectory ends the search with no type.
        if (order == 0 && wanted.size() == length) {
            if (readU32(e + 4) & kSubdirectory) typeDirectory = readU32(e + 4) & ~kSubdirectory;
            break;
        }
        if (order < 0) high = middle - 1;
        else low = middle + 1;
    }
    if (!typeDirectory) return std::nullopt;
    const std::optional<std::uint32_t> nameDirectory = byId(*typeDirectory, id, true);
    if (!nameDirectory) return std::nullopt;
    const Directory versions = directory(*nameDirectory);
    languages = versions.named + versions.numbered;
    Resource r;
    // Language 0 is looked up first among the numbered entries of the name directory.
    std::optional<std::uint32_t> leaf = byId(*nameDirectory, 0, false);
    // With no language-0 leaf, the first entry of the name directory (its name field at +16, data
    // field at +20) is taken when it is a leaf, and its language recorded.
    if (!leaf && languages > 0 && !(readU32(base + *nameDirectory + 20) & kSubdirectory)) {
        leaf = readU32(base + *nameDirectory + 20);
        r.language = static_cast<std::uint16_t>(readU32(base + *nameDirectory + 16));
    }
    if (!leaf) return std::nullopt;
    r.type = ResourceName::name(type);
    r.name = ResourceName::number(id);
    // A leaf data entry holds RVA, size and code page at offsets 0, 4 and 8.
    const std::uint32_t rva = readU32(base + *leaf), size = readU32(base + *leaf + 4);
    r.data = ByteView{file.data + rvaToOffset(rva, size), size};
    r.codePage = readU32(base + *leaf + 8);
    return r;
}

bool PeImage::codeContains(const std::string& needle) const {
    // The resource section is skipped, so bytes in resources do not count as code; an empty needle
    // matches at the start of any other section with raw data.
    const int resourceSection = resourceRva ? sectionOf(resourceRva) : -1;
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    for (std::size_t i = 0; i < sectionList.size(); ++i) {
        if (static_cast<int>(i) == resourceSection) continue;
        const auto* begin = reinterpret_cast<const char*>(file.data + sectionList[i].pointerToRawData);
        const auto* end = begin + sectionList[i].sizeOfRawData;
        if (std::search(begin, end, searcher) != end) return true;
    }
    return false;
}

void PeImage::rebuild(const std::vector<Resource>& resources, std::uint16_t subsystem, Pieces& out,
                      std::vector<std::string>& notes) const {
    const unsigned char* d = file.data;
    const std::uint64_t n = file.size;
    // End of the furthest section raw data in the file, at least the end of the headers; anything
    // after it is the tail that gets moved.
    std::uint64_t lastRawEnd = sizeOfHeaders;
    for (const PeSection& s : sectionList)
        if (s.sizeOfRawData)
            lastRawEnd = std::max<std::uint64_t>(lastRawEnd, std::uint64_t(s.pointerToRawData) + s.sizeOfRawData);

    // What follows the sections in the file (the COFF symbols, an overlay) moves behind the new
    // resource section, so that sections stay in file order and no file offset exceeds its RVA;
    // a signature at the very end is dropped, as packing breaks it anyway.
    std::uint64_t tailEnd = n;
    if (certificateSize) {
        notes.push_back(
            "the launcher's signature was removed: packing changes the signed bytes; sign the output again");
        // The certificate is cut off only when it starts after every section and, padded to 8
        // bytes, reaches the end of the file; otherwise it stays in the moved tail, though its
        // directory entry is still cleared below.
        if (certificateOffset >= lastRawEnd && alignUp(std::uint64_t(certificateOffset) + certificateSize, 8) >= n)
            tailEnd = certificateOffset;
    }

    const std::size_t last = sectionList.size() - 1;
    const PeSection& lastSection = sectionList[last];
    // The resource section is rewritten in place when it is the last one both in memory and in
    // the file and holds nothing but the resources; otherwise a new last section is added and
    // the old one stays as dead bytes.
    bool inPlace = resourceRva != 0 && resourceRva == lastSection.virtualAddress && lastSection.sizeOfRawData &&
                   std::uint64_t(lastSection.pointerToRawData) + lastSection.sizeOfRawData == lastRawEnd &&
                   lastSection.pointerToRawData >= sizeOfHeaders &&
                   !(symbolsEnd && symbolTableOffset >= lastSection.pointerToRawData && symbolTableOffset < lastRawEnd);
    // Any earlier section whose raw data reaches past the last section's start would be
    // overwritten, so in-place is then abandoned.
    for (std::size_t i = 0; inPlace && i < last; ++i)
        if (sectionList[i].sizeOfRawData &&
            sectionList[i].pointerToRawData + std::uint64_t(sectionList[i].sizeOfRawData) >
                lastSection.pointerToRawData)
            inPlace = false;

    std::uint64_t cut, virtualAddress, headerAt;
    std::uint32_t numberOfSections = static_cast<std::uint32_t>(sectionList.size());
    std::uint32_t oldRawSize = 0;
    if (inPlace) {
        // In place, the old resource bytes are cut off at their start and the section keeps its
        // virtual address and header slot; their raw size is subtracted from the initialized-data
        // total later.
        cut = lastSection.pointerToRawData;
        virtualAddress = lastSection.virtualAddress;
        headerAt = sectionTableOffset + last * kSectionHeaderSize;
        oldRawSize = lastSection.sizeOfRawData;
    } else {
        // A new header goes right after the existing table, in 40 bytes that must be unused zeros
        // before the first section's raw data.
        headerAt = sectionTableOffset + std::uint64_t(numberOfSections) * kSectionHeaderSize;
        std::uint64_t firstRaw = sizeOfHeaders;
        for (const PeSection& s : sectionList)
            if (s.sizeOfRawData) firstRaw = std::min<std::uint64_t>(firstRaw, s.pointerToRawData);
        const bool room =
            headerAt + kSectionHeaderSize <= firstRaw &&
            std::all_of(d + headerAt, d + headerAt + kSectionHeaderSize, [](unsigned char c) { return c == 0; });
        if (!room) throw PackError("the launcher's headers have no room for another section");
        // The section count is a 16-bit COFF field.
        if (numberOfSections >= 0xffff) throw PackError("the launcher has too many sections");
        ++numberOfSections;
        cut = lastRawEnd;
        // The new section starts at the first section-aligned address past the headers and every
        // existing section, e.g. sections ending at 0x5123 with 0x1000 alignment give 0x6000.
        std::uint64_t imageEnd = alignUp(sizeOfHeaders, sectionAlignment);
        for (const PeSection& s : sectionList) imageEnd = std::max(imageEnd, s.virtualAddress + span(s));
        virtualAddress = alignUp(imageEnd, sectionAlignment);
    }
    // Limits the address passed to buildResourceSection so resource RVAs computed from it stay in
    // range.
    if (virtualAddress > 0x7fffffffu) throw PackError("the launcher's image is too large");

    Pieces section;
    const std::uint64_t contentSize =
        buildResourceSection(resources, static_cast<std::uint32_t>(virtualAddress), section);
    // E.g. cut 0x5a10 and file alignment 0x200 give rawPointer 0x5c00; contentSize 0x1234 gives
    // rawSize 0x1400, so the tail starts at 0x7000.
    const std::uint64_t rawPointer = alignUp(cut, fileAlignment);
    const std::uint64_t rawSize = alignUp(contentSize, fileAlignment);
    const std::uint64_t tailStart = lastRawEnd;
    const std::uint64_t tailSize = tailEnd > tailStart ? tailEnd - tailStart : 0;
    const std::uint64_t newTailStart = rawPointer + rawSize;
    if (virtualAddress + alignUp(contentSize, sectionAlignment) > 0xffffffffu || newTailStart + tailSize > 0xffffffffu)
        throw PackError("the packed executable would exceed 4 GB");
    // Maps a file offset in the old tail to its new place: with tailStart 0x6000 and newTailStart
    // 0x7000, offset 0x6100 becomes 0x7100.
    auto moved = [&](std::uint64_t offset) { return static_cast<std::uint32_t>(offset - tailStart + newTailStart); };

    // The headers become an owned copy that is edited, while section bytes are later passed as
    // views of the original file.
    Bytes headers(d, d + sizeOfHeaders);
    unsigned char* h = headers.data();
    unsigned char* opt = h + optionalOffset;
    unsigned char* dirs = opt + (pe32Plus ? 112 : 96);
    // Old resource sections get the full 8-byte name ".oldrsrc" (exactly 8 characters, no
    // terminator) so that only the new one is called ".rsrc"; the last section is renamed only
    // when it is not reused in place.
    for (std::size_t i = 0; i < sectionList.size(); ++i)
        if (sectionList[i].name == ".rsrc" && i != last)
            std::memcpy(h + sectionTableOffset + i * kSectionHeaderSize, ".oldrsrc", 8);
    if (!inPlace && sectionList[last].name == ".rsrc")
        std::memcpy(h + sectionTableOffset + last * kSectionHeaderSize, ".oldrsrc", 8);
    unsigned char* sh = h + headerAt;
    // Zeroing the header first leaves the name padded with zeros and the unset fields
    // (relocations, line numbers) at 0.
    std::memset(sh, 0, kSectionHeaderSize);
    std::memcpy(sh, ".rsrc", 5);
    writeU32(sh + 8, static_cast<std::uint32_t>(contentSize));
    writeU32(sh + 12, static_cast<std::uint32_t>(virtualAddress));
    writeU32(sh + 16, static_cast<std::uint32_t>(rawSize));
    writeU32(sh + 20, static_cast<std::uint32_t>(rawPointer));
    writeU32(sh + 36, kResourceSectionFlags);
    // NumberOfSections sits 2 bytes into the COFF header, which starts 4 bytes past the PE
    // signature offset.
    writeU16(h + peOffset + 4 + 2, static_cast<std::uint16_t>(numberOfSections));
    // The COFF symbol table pointer (COFF header + 8) changes only when the table lies in the tail
    // that moves.
    if (symbolsEnd && symbolTableOffset >= tailStart) writeU32(h + peOffset + 4 + 8, moved(symbolTableOffset));
    writeU32(dirs + kResourceDirectory * 8, static_cast<std::uint32_t>(virtualAddress));
    writeU32(dirs + kResourceDirectory * 8 + 4, static_cast<std::uint32_t>(contentSize));
    if (certificateSize) {
        writeU32(dirs + kCertificateDirectory * 8, 0);
        writeU32(dirs + kCertificateDirectory * 8 + 4, 0);
    }
    // SizeOfImage now ends at the new section, rounded to the section alignment.
    writeU32(opt + 56, static_cast<std::uint32_t>(alignUp(virtualAddress + contentSize, sectionAlignment)));
    // The optional header's size of initialized data grows by the new raw size, less the old raw
    // size when the section was replaced in place.
    writeU32(opt + 8, static_cast<std::uint32_t>(readU32(opt + 8) - oldRawSize + rawSize));
    // The checksum is zeroed and its offset recorded, so the checksum can be computed over the
    // final bytes.
    writeU32(opt + 64, 0);
    writeU16(opt + kSubsystemField, subsystem);
    out.own(std::move(headers));
    out.setChecksumOffset(optionalOffset + 64);

    // Debug data kept in the moving tail is found through file offsets in the debug directory.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> patches;
    // Debug entries are 28 bytes, with the file pointer to their data at +24; only pointers into
    // the moving tail need patching.
    for (std::uint64_t entry : debugEntryOffsets()) {
        const std::uint32_t pointer = readU32(d + entry + 24);
        if (pointer >= tailStart && pointer < tailEnd) {
            // A patch must fall in the original bytes copied after the headers and before `cut`;
            // in the headers it would be overwritten by the owned copy, past `cut` the bytes are
            // dropped.
            if (entry + 28 > cut || entry < sizeOfHeaders)
                throw PackError("the launcher's debug directory lies inside its headers or resources");
            patches.push_back({entry + 24, moved(pointer)});
        }
    }
    // Sorting by offset lets the copy below emit original bytes and 4-byte patches in one forward
    // pass.
    std::sort(patches.begin(), patches.end());
    std::uint64_t at = sizeOfHeaders;
    for (const auto& [offset, value] : patches) {
        out.view(d + at, static_cast<std::size_t>(offset - at));
        Bytes field(4);
        writeU32(field.data(), value);
        out.own(std::move(field));
        at = offset + 4;
    }
    // Copies what remains of the original sections, from after the last patch (or the headers) up
    // to where the resources begin.
    if (cut > at) out.view(d + at, static_cast<std::size_t>(cut - at));
    // Pads from `cut` to the file-aligned start of the resource section, then after it to its
    // aligned raw size, so the tail lands exactly at newTailStart.
    out.zeros(static_cast<std::size_t>(rawPointer - cut));
    out.append(std::move(section));
    out.zeros(static_cast<std::size_t>(rawSize - contentSize));
    // The tail ends at tailEnd, so a certificate at the very end is left out while one elsewhere
    // moves with the rest.
    out.view(d + tailStart, static_cast<std::size_t>(tailSize));
}

std::vector<std::uint64_t> PeImage::debugEntryOffsets() const {
    std::vector<std::uint64_t> entries;
    // No debug directory entry, or an empty one, gives no offsets.
    if (numberOfDirectories <= kDebugDirectory) return entries;
    const unsigned char* dirs = file.data + optionalOffset + (pe32Plus ? 112 : 96);
    const std::uint32_t rva = readU32(dirs + kDebugDirectory * 8);
    const std::uint32_t size = readU32(dirs + kDebugDirectory * 8 + 4);
    if (rva == 0 || size == 0) return entries;
    const std::uint64_t offset = rvaToOffset(rva, size);
    // Only whole 28-byte entries are listed; a remainder shorter than one entry is ignored.
    for (std::uint32_t i = 0; i + 28 <= size; i += 28) entries.push_back(offset + i);
    return entries;
}

std::uint32_t buildResourceSection(std::vector<Resource> resources, std::uint32_t sectionRva, Pieces& out) {
    // Sorting by type, then name, then language puts every group the tree needs next to one
    // another; stable_sort keeps equal keys in input order.
    std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        if (!(a.type == b.type)) return a.type < b.type;
        if (!(a.name == b.name)) return a.name < b.name;
        return a.language < b.language;
    });
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        // Numeric ids must leave the high bit clear, as that bit marks a string name in a
        // directory entry.
        if ((!r.type.named && r.type.id >= kSubdirectory) || (!r.name.named && r.name.id >= kSubdirectory))
            throw PackError("resource id out of range: " + r.name.describe());
        if (r.type.text.size() > 0xffff || r.name.text.size() > 0xffff) throw PackError("resource name too long");
        // After sorting, identical type, name and language keys are adjacent, so comparing
        // neighbours finds every duplicate.
        if (i && resources[i - 1].type == r.type && resources[i - 1].name == r.name &&
            resources[i - 1].language == r.language)
            throw PackError("duplicate resource " + r.type.describe() + "/" + r.name.describe());
    }
    // Groups as index ranges: types, then the names of each type, then the languages of each name.
    struct Range {
        std::size_t begin, end;
    };
    std::vector<Range> types, names;
    std::vector<std::vector<std::size_t>> namesOfType;
    // One pass splits the sorted list into type ranges and, within each type, name ranges;
    // namesOfType[t] lists the indices in `names` belonging to type t.
    for (std::size_t i = 0; i < resources.size(); ++i) {
        if (i == 0 || !(resources[i - 1].type == resources[i].type)) {
            types.push_back({i, i});
            namesOfType.emplace_back();
        }
        if (i == 0 || !(resources[i - 1].type == resources[i].type) || !(resources[i - 1].name == resources[i].name)) {
            namesOfType.back().push_back(names.size());
            names.push_back({i, i});
        }
        types.back().end = names.back().end = i + 1;
    }

    // Layout: root directory at 0, then type directories, name directories, 16-byte data entries
    // and the deduplicated name strings. E.g. two types, the first with one name and the second
    // with two, each name with one language: root 32 bytes, type directories at 32 and 56, name
    // directories at 88, 112 and 136, data entries at 160, 176 and 192, tree 208 bytes.
    std::uint64_t position = 16 + 8 * types.size();
    std::vector<std::uint64_t> typeDirectory, nameDirectory, dataEntry(resources.size());
    for (std::size_t t = 0; t < types.size(); ++t) {
        typeDirectory.push_back(position);
        position += 16 + 8 * namesOfType[t].size();
    }
    for (const Range& n : names) {
        nameDirectory.push_back(position);
        position += 16 + 8 * (n.end - n.begin);
    }
    for (std::size_t i = 0; i < resources.size(); ++i, position += 16) dataEntry[i] = position;
    // Each distinct string is stored once, however many types or names use it; entries refer to it
    // by its offset.
    std::map<std::u16string, std::uint64_t> strings;
    for (const Resource& r : resources)
        for (const ResourceName* n : {&r.type, &r.name})
            if (n->named && !strings.count(n->text)) {
                strings[n->text] = position;
                position += 2 + 2 * n->text.size();
            }
    const std::uint64_t treeSize = alignUp(position, 8);
    std::uint64_t dataSize = 0;
    // Each resource's data starts on an 8-byte boundary, the same rounding used when writing
    // entries and data below.
    for (const Resource& r : resources) dataSize = alignUp(dataSize, 8) + r.size();
    if (treeSize + dataSize > 0x7fffffffu) throw PackError("the resources are too large for one executable");

    Bytes tree(static_cast<std::size_t>(treeSize), 0);
    for (const auto& [text, at] : strings) {
        writeU16(&tree[at], static_cast<std::uint16_t>(text.size()));
        for (std::size_t i = 0; i < text.size(); ++i) writeU16(&tree[at + 2 + 2 * i], text[i]);
    }
    auto nameField = [&](const ResourceName& n) {
        // Every named text was entered into `strings` above, so this lookup always finds an
        // existing offset.
        return n.named ? kSubdirectory | static_cast<std::uint32_t>(strings[n.text]) : n.id;
    };
    auto writeDirectory = [&](std::uint64_t at,
                              const std::vector<std::pair<const ResourceName*, std::uint32_t>>& entries) {
        std::uint16_t named = 0;
        for (const auto& e : entries) named += e.first->named;
        writeU16(&tree[at + 12], named);
        writeU16(&tree[at + 14], static_cast<std::uint16_t>(entries.size() - named));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            writeU32(&tree[at + 16 + 8 * i], nameField(*entries[i].first));
            writeU32(&tree[at + 20 + 8 * i], entries[i].second);
        }
    };
    std::vector<std::pair<const ResourceName*, std::uint32_t>> entries;
    for (std::size_t t = 0; t < types.size(); ++t)
        entries.push_back(
            {&resources[types[t].begin].type, kSubdirectory | static_cast<std::uint32_t>(typeDirectory[t])});
    writeDirectory(0, entries);
    for (std::size_t t = 0; t < types.size(); ++t) {
        entries.clear();
        for (std::size_t n : namesOfType[t])
            entries.push_back(
                {&resources[names[n].begin].name, kSubdirectory | static_cast<std::uint32_t>(nameDirectory[n])});
        writeDirectory(typeDirectory[t], entries);
    }
    // Language names live in a vector sized up front so the pointers placed in `entries` stay
    // valid while each directory is written.
    std::vector<ResourceName> languages(resources.size());
    for (std::size_t n = 0; n < names.size(); ++n) {
        entries.clear();
        for (std::size_t i = names[n].begin; i < names[n].end; ++i) {
            languages[i] = ResourceName::number(resources[i].language);
            entries.push_back({&languages[i], static_cast<std::uint32_t>(dataEntry[i])});
        }
        writeDirectory(nameDirectory[n], entries);
    }
    std::uint64_t dataAt = treeSize;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        dataAt = alignUp(dataAt, 8);
        // A data entry holds the data's RVA: the section's address plus the data's offset within
        // the section, e.g. 0x6000 + 208 for data placed right after a 208-byte tree.
        writeU32(&tree[dataEntry[i]], static_cast<std::uint32_t>(sectionRva + dataAt));
        writeU32(&tree[dataEntry[i] + 4], static_cast<std::uint32_t>(resources[i].size()));
        writeU32(&tree[dataEntry[i] + 8], resources[i].codePage);
        dataAt += resources[i].size();
    }

    out.own(std::move(tree));
    std::uint64_t written = treeSize;
    for (const Resource& r : resources) {
        const std::uint64_t aligned = alignUp(written, 8);
        out.zeros(static_cast<std::size_t>(aligned - written));
        r.appendTo(out);
        written = aligned + r.size();
    }
    // The size ends at the last byte of data without trailing padding; with no resources it is the
    // 16-byte empty root directory.
    return static_cast<std::uint32_t>(written);
}

}  // namespace pack
