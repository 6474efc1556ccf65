// The runtime archive readers: ZIP through reads at offsets, tar through one pass of gzip; every
// entry is checked and counted before the sink sees it.
#include "format/runtime_archive.h"

#include <algorithm>
#include <cstring>

#include "format/byte_fields.h"

namespace format {

namespace {

// Passed as kind in place of an EntryKind, so Gate::begin can tell directories from files with one
// int.
constexpr int kDirectory = -1;
const char* const cannotWrite = "an entry cannot be written";

// Why an archive was refused (nullptr: it was not) and the entry it was refused at, if any.
struct ArchiveResult {
    // Points to a fixed string; the first refusal wins.
    const char* refusal = nullptr;
    std::string entry;
};

// The public answer of a reader's result.
bool accepted(const ArchiveResult& result, std::string& why, std::string& entry) {
    // why and entry are written only on refusal.
    if (result.refusal == nullptr) return true;
    why = result.refusal;
    entry = result.entry;
    return false;
}

// Between a reader and the sink: the checks and counts of every entry.
struct Gate {
    Gate(ArchiveSink& sink, const ArchiveLimits& limits) : sink(sink), limits(limits) {}
    ArchiveSink& sink;
    const ArchiveLimits& limits;
    // Counted in begin before the name is checked, so refused or empty-named entries count too.
    // The tar reader also adds its header-only entries here.
    std::uint64_t entries = 0;
    // Inflated bytes across all entries, link targets passed through data() included.
    std::uint64_t bytes = 0;
    // The entry name a refusal is filed under.
    std::string current;
    ArchiveResult result;

    // Always returns false, so callers can write "return ok || refuse(...)". A later refusal does
    // not replace the first.
    bool refuse(const char* why) {
        if (result.refusal == nullptr) {
            result.refusal = why;
            result.entry = current;
        }
        return false;
    }

    // Starts an entry (kDirectory or an EntryKind); a file's bytes then go through data().
    bool begin(const std::string& name, int kind) {
        current = name;
        if (++entries > limits.entries) return refuse("it holds more than 100,000 entries");
        std::string path;
        if (!cleanEntryPath(name, path)) return refuse("an entry would leave its folder");
        // A name that cleans to nothing, such as "./", is accepted as a directory and skipped
        // without reaching the sink; as a file it is refused.
        if (path.empty()) return kind == kDirectory || refuse("an entry has no name");
        const bool begun =
            kind == kDirectory ? sink.directory(path) : sink.beginFile(path, static_cast<EntryKind>(kind));
        return begun || refuse(cannotWrite);
    }

    bool data(const unsigned char* p, std::size_t size) {
        // The limit is checked on the running total before the sink sees the bytes, so a write
        // that would cross it is never made.
        bytes += size;
        if (bytes > limits.bytes) return refuse("it unpacks to more than 1 GiB");
        return sink.write(p, size) || refuse(cannotWrite);
    }

    bool end() { return sink.endFile() || refuse(cannotWrite); }
};

// `path` split at '/' and '\\'.
std::vector<std::string> parts(const std::string& path) {
    // Starts with one empty part, so "a//b" gives a, empty, b, and "" gives one empty part.
    // Callers skip empty parts.
    std::vector<std::string> list(1);
    for (char c : path) {
        if (c == '/' || c == '\\') {
            list.emplace_back();
        } else {
            list.back() += c;
        }
    }
    return list;
}

}  // namespace

// Refuses names that are empty, start with a slash or backslash, contain control bytes, DEL or a
// colon, or have a ".." part anywhere. The remaining parts, minus empty and "." parts, are joined
// with '/'. "./lib//x.so" gives "lib/x.so"; "a/../b" is refused.
bool cleanEntryPath(const std::string& name, std::string& clean) {
    clean.clear();
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == ':') return false;
    for (const std::string& part : parts(name)) {
        if (part == "..") return false;
        if (part.empty() || part == ".") continue;
        if (!clean.empty()) clean += '/';
        clean += part;
    }
    return true;
}

// Compares paths exactly as stored, one link at a time.
bool LinkList::isLink(const std::string& path) const {
    for (const Link& link : links)
        if (link.path == path) return true;
    return false;
}

// Walks the target from the link's own directory part by part: ".." pops and a name pushes. For
// the link bin/java with target ../lib/x the walk goes [bin], [], [lib], [lib, x]. A ".." at the
// top of the tree is refused.
bool LinkList::staysInside(const Link& link) const {
    std::string clean;
    if (link.target.empty() || link.target[0] == '/' || link.target[0] == '\\' || !cleanEntryPath(link.path, clean))
        return false;
    for (unsigned char c : link.target)
        if (c < 0x20 || c == ':') return false;
    // where becomes the link's directory: the cleaned path without its last part.
    std::vector<std::string> where = parts(clean);
    where.pop_back();
    std::string walked;
    // The link is made in a directory that no link of the archive stands for.
    for (const std::string& part : where) {
        walked += (walked.empty() ? "" : "/") + part;
        if (isLink(walked)) return false;
    }
    const std::vector<std::string> steps = parts(link.target);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string& step = steps[i];
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            if (where.empty()) return false;
            where.pop_back();
            continue;
        }
        where.push_back(step);
        // Going on through another link would follow where that one leads, not this path.
        std::string path;
        for (const std::string& part : where) path += (path.empty() ? "" : "/") + part;
        // Only passing through a link is refused; the last step may itself name a link.
        if (i + 1 < steps.size() && isLink(path)) return false;
    }
    return true;
}

// Returns the path of the first link whose target leaves the tree, or an empty string when every
// link stays inside.
std::string LinkList::firstOutside() const {
    for (const Link& link : links)
        if (!staysInside(link)) return link.path;
    return "";
}

namespace {

// A ZIP entry's compressed bytes, read in pieces.
struct EntryInput : InflateInput, InflateOutput {
    // Serves both ends of one ZIP entry. It feeds the compressed bytes from at, left of them, to
    // the inflater or to the stored copy loop, and takes what comes out into the gate, counting
    // and checksumming as it goes.
    EntryInput(ArchiveFile& file, Gate& gate) : file(file), gate(gate) {}
    ArchiveFile& file;
    Gate& gate;
    std::uint64_t at = 0, left = 0, produced = 0, expected = 0;
    std::uint32_t crc = 0;

    std::size_t read(unsigned char* buffer, std::size_t size) override {
        // Never more than left, so reading cannot run into the next entry. Returns 0 when the
        // entry's bytes are used up or when readAt fails.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, left));
        if (n == 0 || !file.readAt(at, buffer, n)) return 0;
        at += n;
        left -= n;
        return n;
    }
    bool take(const unsigned char* data, std::size_t size) override {
        crc = crc32(crc, data, size);
        produced += size;
        // Stops once the output passes the stated size, before the excess reaches the gate. The
        // crc and the count still include it, so the check after the entry fails.
        return produced <= expected && gate.data(data, size);
    }
};

}  // namespace

// Finds the end record in the file's last bytes, reads the whole central directory into memory,
// and then reads each entry's local header at its offset to find where the data starts. Every
// entry goes through gate.begin, its data and gate.end, and the first refusal ends the walk.
static ArchiveResult readZip(ArchiveFile& file, std::uint64_t size, ArchiveSink& sink, const ArchiveLimits& limits) {
    Gate gate(sink, limits);
    const char* const damaged = "it is damaged";
    // The 22 bytes of the end record plus a comment of at most 65535 bytes; a smaller file is read
    // whole.
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, 22 + 65535));
    std::vector<unsigned char> bytes(tailSize);
    // end is one past the last place the 22-byte record could start. For tailSize 100 it is 79, so
    // the first signature read is at 78 = 100 - 22. The search goes backward, so the record
    // nearest the end wins.
    std::size_t end = tailSize < 22 || !file.readAt(size - tailSize, bytes.data(), tailSize) ? 0 : tailSize - 21;
    while (end > 0 && readU32(bytes.data() + end - 1) != 0x06054b50u) --end;
    // end-- turns the one-past index into the record's own index.
    if (end-- == 0) {
        gate.refuse("it is no ZIP archive");
        return gate.result;
    }
    const unsigned char* e = bytes.data() + end;
    // Total entry count, directory size and directory offset, read from the end record at 10, 12
    // and 16.
    const std::uint32_t count = readU16(e + 10), directorySize = readU32(e + 12), directoryAt = readU32(e + 16);
    // A ZIP64 directory (marked by these fields at their maximum) is not read.
    if (count == 0xffff || directoryAt == 0xffffffffu || !fits(directoryAt, directorySize, size) ||
        directorySize > (64u << 20)) {
        gate.refuse(damaged);
        return gate.result;
    }
    // The directory was capped at 64 MiB above, so this allocation is bounded.
    bytes.resize(directorySize);
    if (!file.readAt(directoryAt, bytes.data(), directorySize)) {
        gate.refuse(damaged);
        return gate.result;
    }
    std::size_t at = 0;
    for (std::uint32_t n = 0; n < count; ++n) {
        const unsigned char* d = bytes.data() + at;
        // Each central header has 46 fixed bytes, followed by the name, extra field and comment,
        // whose lengths sit at 28, 30 and 32.
        if (!fits(at, 46, directorySize) || readU32(d) != 0x02014b50u || !fits(at + 46, readU16(d + 28), directorySize))
            return gate.refuse(damaged), gate.result;
        const std::string name(reinterpret_cast<const char*>(d + 46), readU16(d + 28));
        at += 46u + readU16(d + 28) + readU16(d + 30) + readU16(d + 32);
        // The Unix mode, when the archive was made there.
        const std::uint32_t mode = d[5] == 3 ? readU32(d + 38) >> 16 : 0;
        // The file type bits of the mode: 0040000 directory, 0100000 regular file, 0120000
        // symbolic link. They are 0 when no Unix mode is stored.
        const std::uint32_t type = mode & 0170000;
        // A name ending in a slash or backslash is a directory whatever its mode.
        if (type == 0040000 || (!name.empty() && (name.back() == '/' || name.back() == '\\'))) {
            if (!gate.begin(name, kDirectory)) return gate.result;
            continue;
        }
        // Set before begin() so that refusals about kind or damage name this entry.
        gate.current = name;
        const std::uint16_t method = readU16(d + 10);
        EntryInput entry(file, gate);
        entry.left = readU32(d + 20);
        entry.expected = readU32(d + 24);
        unsigned char local[30];
        const std::uint32_t localAt = readU32(d + 42);
        // Only stored (0) and deflated (8) data is unpacked; bit 0 of the flags marks an encrypted
        // entry.
        if ((type != 0 && type != 0100000 && type != 0120000) || (readU16(d + 8) & 1) || (method != 0 && method != 8))
            return gate.refuse("an entry is of a kind that is not unpacked"), gate.result;
        if (!fits(localAt, 30, size) || !file.readAt(localAt, local, 30) || readU32(local) != 0x04034b50u)
            return gate.refuse(damaged), gate.result;
        // The data starts after the local header's own name and extra field, whose lengths may
        // differ from those in the central directory.
        entry.at = std::uint64_t(localAt) + 30 + readU16(local + 26) + readU16(local + 28);
        // Stored data must have equal compressed and uncompressed sizes.
        if (!fits(entry.at, entry.left, size) || (method == 0 && entry.left != entry.expected))
            return gate.refuse(damaged), gate.result;
        const EntryKind kind =
            type == 0120000 ? EntryKind::link : (mode & 0111) != 0 ? EntryKind::executable : EntryKind::file;
        if (!gate.begin(name, static_cast<int>(kind))) return gate.result;
        if (method == 0) {
            // Stored data is copied in 16 KiB pieces through the same take() as inflated data, so
            // counts, crc and limits apply the same way.
            unsigned char buffer[16384];
            for (std::size_t got; (got = entry.read(buffer, sizeof buffer)) != 0;)
                if (!entry.take(buffer, got)) break;
        } else {
            // A damaged or stopped stream shows in the entry's counts below.
            Inflater inflater(entry);
            std::string damage;
            // The inflater's result is ignored. A damaged stream leaves produced short or the crc
            // wrong, and a stop by take() shows as a refusal or as produced above expected.
            static_cast<void>(inflater.run(entry, damage));
        }
        // A refusal by the gate (limits or the sink) takes precedence over the damage checks.
        if (gate.result.refusal) return gate.result;
        // left != 0 means compressed bytes were never handed out; produced and the crc must match
        // the central directory.
        if (entry.left != 0 || entry.produced != entry.expected || entry.crc != readU32(d + 16))
            return gate.refuse(damaged), gate.result;
        if (!gate.end()) return gate.result;
    }
    // Holds no refusal when every entry was unpacked.
    return gate.result;
}

namespace {

// The tar stream as it comes out of gzip: 512-byte headers, each entry's data padded to a block.
struct TarReader : InflateOutput {
    // Receives the inflated bytes in pieces of any size. A small state machine reassembles
    // 512-byte headers, routes each entry's data by mode, skips padding, and after the end block
    // only counts what follows.
    explicit TarReader(Gate& gate) : gate(gate) {}
    Gate& gate;
    unsigned char block[512] = {};
    std::size_t have = 0;
    std::uint64_t left = 0;  // the current entry's data bytes still to come
    std::uint64_t pad = 0;   // then the padding to the next block
    // In header mode it waits for a header block; file sends data to the gate; text collects a
    // long name, long link or pax record; skip drops data no entry needs; ended follows the zero
    // block.
    enum class Mode { header, file, text, skip, ended } mode = Mode::header;
    char textType = 0;  // 'L', 'K' or 'x' while their data is collected in `text`
    std::string text, longName, longLink, paxPath, paxLink;
    // Bytes after the zero block, counted so the stream is refused past 1 MiB.
    std::uint64_t afterEnd = 0;
    // CRC and length of all inflated bytes, compared with the gzip trailer.
    std::uint32_t crc = 0;
    std::uint64_t total = 0;

    // Cuts at the first NUL, or keeps the whole field when there is none, as with a name that
    // fills all 100 bytes.
    static std::string cut(const char* p, std::size_t size) {
        const void* zero = std::memchr(p, 0, size);
        return std::string(p, zero ? static_cast<const char*>(zero) - p : size);
    }
    std::string field(std::size_t at, std::size_t size) const {
        return cut(reinterpret_cast<const char*>(block) + at, size);
    }
    // Reads leading spaces, then octal digits, ended by the field's end, a NUL or a space; any
    // other byte, such as a base-256 size, fails. value >> 60 stops before value * 8 could pass 64
    // bits. An empty field reads 0.
    bool octal(std::size_t at, std::size_t size, std::uint64_t& value) const {
        value = 0;
        std::size_t i = at;
        while (i < at + size && block[i] == ' ') ++i;
        for (; i < at + size && block[i] >= '0' && block[i] <= '7'; ++i) {
            if (value >> 60) return false;
            value = value * 8 + (block[i] - '0');
        }
        return i == at + size || block[i] == 0 || block[i] == ' ';
    }

    bool take(const unsigned char* p, std::size_t n) override {
        crc = crc32(crc, p, n);
        total += n;
        while (n > 0) {
            if (mode == Mode::ended) {
                // The blocks after the end are padding; no more of them than tar writes.
                afterEnd += n;
                // Returns true while no more than 1 MiB follows the end, and refuses once more
                // does.
                return afterEnd <= (1u << 20) || gate.refuse("it goes on after its end");
            }
            std::size_t step = 0;
            if (left > 0) {
                step = static_cast<std::size_t>(std::min<std::uint64_t>(n, left));
                // Data of file entries goes to the gate; skip entries just consume their bytes.
                if (mode == Mode::file && !gate.data(p, step)) return false;
                if (mode == Mode::text) {
                    // Long names and pax headers over 64 KiB are refused before they are stored.
                    if (text.size() + step > 65536) return gate.refuse("it is damaged");
                    text.append(reinterpret_cast<const char*>(p), step);
                }
                left -= step;
                // The entry ends with its last data byte; the padding is then consumed under pad.
                if (left == 0 && !entryDone()) return false;
            } else if (pad > 0) {
                step = static_cast<std::size_t>(std::min<std::uint64_t>(n, pad));
                pad -= step;
            } else {
                // Headers may arrive split across calls; have tracks how much of block is filled.
                step = std::min(n, sizeof block - have);
                std::memcpy(block + have, p, step);
                have += step;
                if (have == sizeof block) {
                    have = 0;
                    if (!header()) return false;
                }
            }
            p += step;
            n -= step;
        }
        return true;
    }

    // Closes a file with gate.end, or turns the collected text into the override for the next
    // header; skip needs nothing. In every case it then waits for a header.
    bool entryDone() {
        if (mode == Mode::file && !gate.end()) return false;
        if (mode == Mode::text) {
            if (textType == 'L') longName = cut(text.data(), text.size());
            if (textType == 'K') longLink = cut(text.data(), text.size());
            if (textType == 'x' && !pax()) return false;
        }
        mode = Mode::header;
        return true;
    }

    // The records "<length> <key>=<value>\n" of a pax header: the path and the link target.
    bool pax() {
        // Each record's length counts the whole record: its digits, the space, key=value and the
        // line feed. "12 path=abc\n" has length 12, and record is the 8 bytes path=abc between the
        // space and the last byte.
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t length = 0, i = at;
            // Stops once length reaches the text size, so the accumulation cannot overflow.
            while (i < text.size() && text[i] >= '0' && text[i] <= '9' && length < text.size())
                length = length * 10 + (text[i++] - '0');
            // A length no longer than its digits plus the space would not advance at, and one
            // running past the end would read beyond the text; both are refused.
            if (i >= text.size() || text[i] != ' ' || length <= i - at + 1 || length > text.size() - at)
                return gate.refuse("it is damaged");
            const std::string record = text.substr(i + 1, at + length - i - 2);
            if (record.compare(0, 5, "path=") == 0) paxPath = record.substr(5);
            if (record.compare(0, 9, "linkpath=") == 0) paxLink = record.substr(9);
            at += length;
        }
        return true;
    }

    bool header() {
        // An all-zero block marks the end of the archive.
        if (std::all_of(block, block + sizeof block, [](unsigned char c) { return c == 0; })) {
            mode = Mode::ended;
            return true;
        }
        std::uint64_t sum = 0, size = 0, permissions = 0, stated = 0;
        // The checksum is the sum of all 512 bytes, with its own 8-byte field counted as spaces.
        for (std::size_t i = 0; i < sizeof block; ++i) sum += i >= 148 && i < 156 ? ' ' : block[i];
        if (!octal(148, 8, stated) || stated != sum || !octal(124, 12, size) || !octal(100, 8, permissions))
            return gate.refuse("it is damaged");
        const char type = static_cast<char>(block[156]);
        left = size;
        // Data is padded to 512 bytes: size 700 leaves 324 bytes of padding, while sizes 0 and 512
        // leave none.
        pad = (512 - size % 512) % 512;
        if (type == 'L' || type == 'K' || type == 'x') {
            // Counted as entries too, so that a stream of them ends.
            if (++gate.entries > gate.limits.entries) return gate.refuse("it holds more than 100,000 entries");
            mode = Mode::text;
            textType = type;
            text.clear();
            // Extension data of size 0 ends at once.
            return left > 0 || entryDone();
        }
        std::string name = field(0, 100);
        const std::string prefix = field(345, 155);
        // ustar keeps long paths in a prefix field joined with '/'. A pax path overrides that, and
        // a GNU long name overrides both.
        if (std::memcmp(block + 257, "ustar", 5) == 0 && !prefix.empty()) name = prefix + "/" + name;
        if (!paxPath.empty()) name = paxPath;
        if (!longName.empty()) name = longName;
        std::string target = field(157, 100);
        if (!paxLink.empty()) target = paxLink;
        if (!longLink.empty()) target = longLink;
        // Overrides apply only to the one entry that follows them.
        longName.clear(), longLink.clear(), paxPath.clear(), paxLink.clear();
        // Skip mode drops whatever data a global header, directory or link may carry.
        mode = Mode::skip;
        if (type == 'g') return true;
        if (type == '5') return gate.begin(name, kDirectory);
        if (type == '2') {
            const auto* bytes = reinterpret_cast<const unsigned char*>(target.data());
            // A symbolic link is a whole entry at once: its target goes through data() as the
            // link's content.
            return gate.begin(name, static_cast<int>(EntryKind::link)) && gate.data(bytes, target.size()) && gate.end();
        }
        // Types '0', NUL and '7' are unpacked as regular files; every other type is refused and
        // filed under its name.
        if (type != '0' && type != 0 && type != '7') {
            gate.current = name;
            return gate.refuse("an entry is of a kind that is not unpacked");
        }
        mode = Mode::file;
        // Any execute bit in the header's mode makes the file executable.
        if (!gate.begin(name, static_cast<int>((permissions & 0111) ? EntryKind::executable : EntryKind::file)))
            return false;
        return left > 0 || entryDone();
    }
};

}  // namespace

// Reads the gzip header through the inflater's own readBytes, so inflation resumes exactly after
// it. It then inflates the tar stream into TarReader and reads the 8-byte trailer that follows the
// deflate stream.
static ArchiveResult readTarGz(InflateInput& input, ArchiveSink& sink, const ArchiveLimits& limits) {
    Gate gate(sink, limits);
    Inflater inflater(input);
    unsigned char h[10];
    // 10 bytes: magic 1f 8b, method 8 for deflate, flags at index 3. The remaining bytes of the
    // header are not used.
    bool good = inflater.readBytes(h, 10) && h[0] == 0x1f && h[1] == 0x8b && h[2] == 8;
    const unsigned flags = h[3];
    unsigned char b[2] = {1, 0};
    // Flag 4 marks an extra field: a 2-byte length, then that many bytes, skipped one at a time.
    if (good && (flags & 4)) {
        good = inflater.readBytes(b, 2);
        for (unsigned extra = b[0] | b[1] << 8; good && extra > 0; --extra) good = inflater.readBytes(b, 1);
    }
    // Flags 8 and 16 mark a name and a comment, each skipped up to and including its NUL. b[0] is
    // reset so each loop starts.
    for (unsigned text : {8u, 16u}) {
        b[0] = 1;
        while (good && (flags & text) && b[0] != 0) good = inflater.readBytes(b, 1);
    }
    // Flag 2 marks a 2-byte header CRC, which is read but not compared.
    if (good && (flags & 2)) good = inflater.readBytes(b, 2);
    if (!good) {
        gate.refuse("it is no gzip archive");
        return gate.result;
    }
    TarReader tar(gate);
    std::string damage;
    const bool inflated = inflater.run(tar, damage) == InflateEnd::whole;
    if (gate.result.refusal) return gate.result;
    unsigned char trailer[8];
    // Damage found from here on is not filed under the last entry's name.
    gate.current.clear();
    // The trailer holds the CRC-32 and the length mod 2^32 of the inflated bytes. Without a zero
    // block, the stream must still stop at an entry boundary with something inflated, so a tar
    // without end blocks is accepted but one cut inside an entry is not.
    if (!inflated || !inflater.readBytes(trailer, 8) || readU32(trailer) != tar.crc ||
        readU32(trailer + 4) != std::uint32_t(tar.total) ||
        (tar.mode != TarReader::Mode::ended && (tar.left > 0 || tar.have > 0 || tar.pad > 0 || tar.total == 0)))
        gate.refuse("it is damaged");
    return gate.result;
}

// Both return true on success; on refusal why holds the reason and entry the name it came at,
// which may be empty.
bool unpackZip(ArchiveFile& file, std::uint64_t size, ArchiveSink& sink, const ArchiveLimits& limits, std::string& why,
               std::string& entry) {
    return accepted(readZip(file, size, sink, limits), why, entry);
}

bool unpackTarGz(InflateInput& input, ArchiveSink& sink, const ArchiveLimits& limits, std::string& why,
                 std::string& entry) {
    return accepted(readTarGz(input, sink, limits), why, entry);
}

}  // namespace format
