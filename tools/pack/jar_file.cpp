// Reading a JAR's central directory, its entries and its manifest, every size checked before use.
#include "jar_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "inflate.h"

namespace pack {

namespace {

// The ZIP record signatures, each compared with readU32 of a record's first four bytes: end of
// central directory, Zip64 end record, Zip64 locator, central-directory entry and local header.
constexpr std::uint32_t kEndRecord = 0x06054b50u;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50u;
constexpr std::uint32_t kZip64Locator = 0x07064b50u;
constexpr std::uint32_t kCentralEntry = 0x02014b50u;
constexpr std::uint32_t kLocalHeader = 0x04034b50u;
// A central directory larger than this is not read (a JAR of a million entries has about 100 MB).
constexpr std::uint64_t kMaxDirectory = 256u << 20;

// Every structural fault throws through here with the same prefix; being noreturn, it can end a
// branch that would otherwise need a value or a return.
[[noreturn]] void damaged(const std::string& what) { throw PackError("damaged ZIP file: " + what); }

// ASCII only: bytes outside A to Z, including every non-ASCII byte, come back unchanged, and no
// locale is consulted.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes are compared first, so std::equal never reads past the end of b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Zip64 values stand in an extra field for the fields that read all ones, in this order.
void readZip64Extra(const unsigned char* extra, std::size_t size, ZipEntry& e, bool wideSize, bool wideCompressed,
                    bool wideOffset) {
    // Walks the extra field as blocks of a 2-byte id and a 2-byte length followed by that many
    // bytes; the loop needs 4 bytes left just to read a block's header.
    for (std::size_t at = 0; at + 4 <= size;) {
        const std::uint32_t id = readU16(extra + at), length = readU16(extra + at + 2);
        // A block whose declared length runs past the field ends the walk, as if no Zip64 block
        // were present.
        if (at + 4 + length > size) break;
        // Id 1 is the Zip64 extended-information block.
        if (id == 1) {
            std::size_t p = at + 4;
            const std::size_t end = p + length;
            // Each call takes the next 8 bytes in turn, so only flagged fields use up space: when
            // only the offset is all ones, the block's first 8 bytes are the offset.
            auto next = [&](std::uint64_t& field) {
                if (p + 8 > end) damaged("a Zip64 field is cut off");
                field = readU64(extra + p);
                p += 8;
            };
            if (wideSize) next(e.size);
            if (wideCompressed) next(e.compressedSize);
            if (wideOffset) next(e.localHeader);
            // Only the first Zip64 block is used; any later ones are ignored.
            return;
        }
        at += 4 + length;
    }
    // Reached when no Zip64 block was found; that is only a fault when some field read all ones.
    if (wideSize || wideCompressed || wideOffset) damaged("a Zip64 entry without its Zip64 field");
}

}  // namespace

JarFile::JarFile(const std::string& path) : in(path, std::ios::binary) {
    // errno still holds the reason the open failed, and the message leaves out the file's name,
    // which the caller adds.
    if (!in) throw PackError(std::string("cannot open it: ") + std::strerror(errno));
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // 22 bytes is the end record without a comment, the smallest ZIP there can be.
    if (size < 22 || !in) damaged("too short for a ZIP file");
    fileSize = static_cast<std::uint64_t>(size);

    // The end record ends the file, followed by a comment of at most 0xffff bytes, so it lies
    // within the last 65557 bytes.
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, 22 + 0xffff);
    const Bytes tail = readAt(fileSize - tailSize, tailSize);
    std::uint64_t endAt = 0;
    bool found = false;
    // Scans backward from the last place 22 bytes still fit, so the candidate nearest the end
    // wins; for a 100-byte tail, at runs from 78 down to 0.
    for (std::size_t at = tail.size() - 22 + 1; at-- > 0;)
        if (readU32(tail.data() + at) == kEndRecord && at + 22 + readU16(tail.data() + at + 20) <= tail.size()) {
            endAt = at;
            found = true;
            break;
        }
    if (!found) damaged("no end-of-central-directory record");
    const unsigned char* e = tail.data() + endAt;
    // Entry count at offset 10, directory size at 12 and directory offset at 16 of the end record.
    std::uint64_t count = readU16(e + 10), directorySize = readU32(e + 12), directoryOffset = readU32(e + 16);
    // Any of these at its all-ones value means the real value is held in the Zip64 end record.
    if (count == 0xffff || directorySize == 0xffffffffu || directoryOffset == 0xffffffffu) {
        const std::uint64_t endOffset = fileSize - tailSize + endAt;
        // The 20-byte Zip64 locator sits directly before the end record.
        if (endOffset < 20) damaged("a Zip64 archive without its locator");
        const Bytes locator = readAt(endOffset - 20, 20);
        if (readU32(locator.data()) != kZip64Locator) damaged("a Zip64 archive without its locator");
        // The locator holds the absolute offset of the Zip64 end record at its byte 8.
        const std::uint64_t recordAt = readU64(locator.data() + 8);
        if (!fits(recordAt, 56, fileSize)) damaged("the Zip64 end record lies outside the file");
        const Bytes record = readAt(recordAt, 56);
        if (readU32(record.data()) != kZip64EndRecord) damaged("no Zip64 end record where its locator points");
        // Entry count, directory size and directory offset sit at bytes 32, 40 and 48 of the Zip64
        // end record.
        count = readU64(record.data() + 32);
        directorySize = readU64(record.data() + 40);
        directoryOffset = readU64(record.data() + 48);
    }
    if (!fits(directoryOffset, directorySize, fileSize)) damaged("the central directory lies outside the file");
    // Checked before readAt, which allocates the whole size at once.
    if (directorySize > kMaxDirectory) damaged("a central directory of more than 256 MB");
    // Each central entry takes at least 46 bytes, so a 4600-byte directory can hold at most 100;
    // this also bounds the loop below.
    if (count > directorySize / 46) damaged("more entries than the central directory holds");
    const Bytes directory = readAt(directoryOffset, directorySize);
    const unsigned char* d = directory.data();
    std::uint64_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // at is the offset of the current entry inside the directory buffer.
        if (!fits(at, 46, directory.size()) || readU32(d + at) != kCentralEntry)
            damaged("entry " + std::to_string(i + 1) + " of the central directory is cut off or unsound");
        // Name, extra-field and comment lengths sit at bytes 28, 30 and 32, and the three fields
        // follow the 46-byte fixed part in that order.
        const std::uint32_t nameLength = readU16(d + at + 28), extraLength = readU16(d + at + 30),
                            commentLength = readU16(d + at + 32);
        // The three lengths are summed in 64 bits before being checked against what remains of the
        // directory.
        if (!fits(at + 46, std::uint64_t(nameLength) + extraLength + commentLength, directory.size()))
            damaged("entry " + std::to_string(i + 1) + " of the central directory runs past it");
        ZipEntry entry;
        // Flags at 8, method at 10, CRC at 16, compressed size at 20, size at 24 and local-header
        // offset at 42 of a central entry.
        entry.flags = readU16(d + at + 8);
        entry.method = readU16(d + at + 10);
        entry.crc = readU32(d + at + 16);
        entry.compressedSize = readU32(d + at + 20);
        entry.size = readU32(d + at + 24);
        entry.localHeader = readU32(d + at + 42);
        entry.name.assign(reinterpret_cast<const char*>(d + at + 46), nameLength);
        // A field that reads all ones takes its value from the Zip64 extra field, which follows
        // the name directly.
        readZip64Extra(d + at + 46 + nameLength, extraLength, entry, entry.size == 0xffffffffu,
                       entry.compressedSize == 0xffffffffu, entry.localHeader == 0xffffffffu);
        entries.push_back(std::move(entry));
        // The next entry starts after this entry's comment; bytes left over after count entries
        // are never read.
        at += 46 + std::uint64_t(nameLength) + extraLength + commentLength;
    }
}

Bytes JarFile::readAt(std::uint64_t offset, std::uint64_t size) {
    // The buffer is allocated before any read, so callers bound size first.
    Bytes bytes(static_cast<std::size_t>(size));
    // Clears eof or fail left by an earlier read; without it, the seek and the read would do
    // nothing.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A short read throws instead of returning fewer bytes than asked.
    if (!in || static_cast<std::uint64_t>(in.gcount()) != size) damaged("it changed or ended while being read");
    return bytes;
}

const ZipEntry* JarFile::find(const std::string& name) const {
    // An exact match is looked for first, so a name that differs only in case can never hide it;
    // among duplicates, the first in directory order wins.
    for (const ZipEntry& e : entries)
        if (e.name == name) return &e;
    for (const ZipEntry& e : entries)
        if (equalIgnoringCase(e.name, name)) return &e;
    return nullptr;
}

Bytes JarFile::read(const ZipEntry& entry, std::size_t limit) {
    const std::string what = "the entry " + entry.name + ": ";
    // Bit 0 of the general-purpose flags marks an encrypted entry.
    if (entry.flags & 1) throw PackError(what + "it is encrypted");
    if (entry.method != 0 && entry.method != 8)
        throw PackError(what + "compression method " + std::to_string(entry.method) + " (only stored and deflated are read)");
    // The declared size is checked before anything is read, so no buffer here exceeds limit plus
    // the compression allowance.
    if (entry.size > limit)
        throw PackError(what + std::to_string(entry.size) + " bytes, " + std::to_string(limit) + " at most");
    // Deflate makes at worst a little more than it was given; anything beyond is not a sound entry.
    if (entry.compressedSize > entry.size + entry.size / 8 + 1024 || !fits(entry.localHeader, 30, fileSize))
        throw PackError(what + "its sizes or its place in the file are unsound");
    // The local header has 30 fixed bytes, followed by its own name and extra fields.
    const Bytes local = readAt(entry.localHeader, 30);
    if (readU32(local.data()) != kLocalHeader) throw PackError(what + "no local header where the directory points");
    // The local name and extra lengths, at 26 and 28, can differ from the central ones, so the
    // data offset is worked out from the local header.
    const std::uint64_t dataAt = entry.localHeader + 30 + readU16(local.data() + 26) + readU16(local.data() + 28);
    if (!fits(dataAt, entry.compressedSize, fileSize)) throw PackError(what + "its data runs past the end of the file");
    const Bytes stored = readAt(dataAt, entry.compressedSize);
    Bytes data;
    if (entry.method == 0) {
        // A stored entry is its own data, so its two sizes must be equal.
        if (entry.compressedSize != entry.size) throw PackError(what + "a stored entry whose two sizes differ");
        data = stored;
    } else {
        try {
            // The declared size is passed to inflate along with the compressed bytes.
            data = inflate(ByteView{stored.data(), stored.size()}, static_cast<std::size_t>(entry.size));
        } catch (const PackError& e) {
            // The inflater's message gets the entry's name put in front of it.
            throw PackError(what + e.what());
        }
        if (data.size() != entry.size) throw PackError(what + "it inflates to another size than the directory says");
    }
    // The CRC is checked on the final bytes for both methods.
    if (crc32(ByteView{data.data(), data.size()}) != entry.crc) throw PackError(what + "its CRC does not match");
    return data;
}

std::map<std::string, std::string> manifestMainAttributes(ByteView manifest) {
    std::map<std::string, std::string> attributes;
    const char* d = reinterpret_cast<const char*>(manifest.data);
    std::string* last = nullptr;
    // Each pass cuts one line, which ends at CR, LF or the end of the data.
    for (std::size_t at = 0; at < manifest.size;) {
        std::size_t end = at;
        while (end < manifest.size && d[end] != '\r' && d[end] != '\n') ++end;
        const std::string line(d + at, end - at);
        at = end < manifest.size ? end + 1 : end;
        // CR followed by LF counts as one line end; a lone CR or LF also ends a line.
        if (end < manifest.size && d[end] == '\r' && at < manifest.size && d[at] == '\n') ++at;
        // With "A: 1\r\n\r\nB: 2", the second line is empty, so B is never read.
        if (line.empty()) break;  // the main section ends
        if (line[0] == ' ') {
            // The leading space is dropped; a continuation after an ignored line, or one at the
            // very start, is dropped too.
            if (last) *last += line.substr(1);
            continue;
        }
        const std::size_t colon = line.find(": ");
        // A line with no ": ", or one that starts with it, is skipped, and any continuation lines
        // after it are dropped as well.
        if (colon == std::string::npos || colon == 0) {
            last = nullptr;
            continue;
        }
        std::string name = line.substr(0, colon);
        for (char& c : name) c = lower(c);
        // operator[] overwrites an earlier value of the same lower-cased name; last points into a
        // std::map node, which stays valid while later names are inserted.
        last = &(attributes[name] = line.substr(colon + 2));
    }
    return attributes;
}

}  // namespace pack
