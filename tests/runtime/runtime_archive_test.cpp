// The runtime archive readers on archives built here: ZIP (stored and deflated) and tar in gzip, the
// entry names that would leave the folder, the limits, damaged archives, links and where they lead.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/byte_fields.h"
#include "format/inflate.h"
#include "format/runtime_archive.h"

namespace {

using Bytes = std::vector<unsigned char>;

// What the readers hand on, one line per entry: "dir a", "file a=<bytes>", "exe a=...", "link a=...".
struct RecordingSink : format::ArchiveSink {
    // One string per entry, in the order the reader hands entries on; a file's bytes are appended
    // to the line its beginFile opened.
    std::vector<std::string> lines;
    bool directory(const std::string& path) override {
        lines.push_back("dir " + path);
        return true;
    }
    bool beginFile(const std::string& path, format::EntryKind kind) override {
        const char* word = kind == format::EntryKind::link ? "link " : kind == format::EntryKind::executable ? "exe " : "file ";
        lines.push_back(word + path + "=");
        return true;
    }
    bool write(const unsigned char* data, std::size_t size) override {
        // Appends to the last line, so every write is expected to follow a beginFile for the same
        // entry.
        lines.back().append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    bool endFile() override { return true; }
};

// Serves both readers: readAt gives the ZIP reader random access, while read moves the cursor `at`
// forward for the inflater's stream.
struct MemoryFile : format::ArchiveFile, format::InflateInput {
    explicit MemoryFile(Bytes bytes) : bytes(std::move(bytes)) {}
    Bytes bytes;
    std::size_t at = 0;
    bool readAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        // The order of the checks keeps `bytes.size() - offset` from wrapping, because an offset
        // past the end fails first. With 100 bytes, offset 98 and size 4, the read is refused
        // since 4 > 2.
        if (offset > bytes.size() || size > bytes.size() - offset) return false;
        std::memcpy(buffer, bytes.data() + offset, size);
        return true;
    }
    std::size_t read(unsigned char* buffer, std::size_t size) override {
        // Returns fewer bytes than asked near the end, and 0 once `at` reaches it.
        const std::size_t n = std::min(size, bytes.size() - at);
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return n;
    }
};

struct ZipEntry {
    ZipEntry(std::string name, std::string data, std::string inflated = "", std::uint32_t mode = 0,
             bool damageCrc = false)
        : name(std::move(name)), data(std::move(data)), inflated(std::move(inflated)), mode(mode), damageCrc(damageCrc) {}
    std::string name;
    std::string data;      // as stored in the archive
    std::string inflated;  // what it unpacks to ("": the data itself, stored)
    std::uint32_t mode;    // a Unix mode, 0 for none
    // Flips the low bit of the CRC written into both the local header and the directory, so the
    // stored data no longer matches it.
    bool damageCrc;
};

// A ZIP archive as a Unix zip tool writes it: local headers, the central directory, its end.
Bytes zip(const std::vector<ZipEntry>& entries) {
    Bytes out, directory;
    for (const ZipEntry& e : entries) {
        // An entry counts as deflated only when it names its unpacked text; with an empty
        // `inflated`, `data` is stored as it is.
        const bool deflated = !e.inflated.empty();
        const std::string& plain = deflated ? e.inflated : e.data;
        // The CRC is always taken over the unpacked bytes, and the damaged one is then written to
        // both headers.
        std::uint32_t crc = format::crc32(0, reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
        if (e.damageCrc) crc ^= 1;
        // The local header's offset, which the central directory entry points back to.
        const std::uint32_t at = static_cast<std::uint32_t>(out.size());
        format::appendU32(out, 0x04034b50u);
        // After the signature come version needed 20, flags 0, method 8 (deflate) or 0 (stored),
        // and time and date 0.
        for (std::uint16_t v : {20, 0, deflated ? 8 : 0, 0, 0}) format::appendU16(out, v);
        format::appendU32(out, crc);
        // The compressed size is the length of `data` and the uncompressed size the length of
        // `plain`; a stored entry has both equal.
        format::appendU32(out, static_cast<std::uint32_t>(e.data.size()));
        format::appendU32(out, static_cast<std::uint32_t>(plain.size()));
        format::appendU16(out, static_cast<std::uint16_t>(e.name.size()));
        format::appendU16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.data.begin(), e.data.end());

        format::appendU32(directory, 0x02014b50u);
        // When a mode is given, the high byte 3 marks a Unix host, which lets the external
        // attributes carry a Unix mode. 0x1e is version 30 either way.
        format::appendU16(directory, e.mode ? 0x031e : 0x001e);
        for (std::uint16_t v : {20, 0, deflated ? 8 : 0, 0, 0}) format::appendU16(directory, v);
        format::appendU32(directory, crc);
        format::appendU32(directory, static_cast<std::uint32_t>(e.data.size()));
        format::appendU32(directory, static_cast<std::uint32_t>(plain.size()));
        format::appendU16(directory, static_cast<std::uint16_t>(e.name.size()));
        // Extra length, comment length, starting disk and internal attributes, all 0.
        for (int i = 0; i < 4; ++i) format::appendU16(directory, 0);
        // The Unix mode goes in the high half of the external attributes; for example 0100755
        // becomes 0x81ED0000, and mode 0 leaves them 0.
        format::appendU32(directory, e.mode << 16);
        format::appendU32(directory, at);
        directory.insert(directory.end(), e.name.begin(), e.name.end());
    }
    const std::uint32_t directoryAt = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    // The end record: both disk numbers 0, this disk's count and the total count, the directory's
    // size and offset, and no comment.
    format::appendU32(out, 0x06054b50u);
    format::appendU16(out, 0);
    format::appendU16(out, 0);
    format::appendU16(out, static_cast<std::uint16_t>(entries.size()));
    format::appendU16(out, static_cast<std::uint16_t>(entries.size()));
    format::appendU32(out, static_cast<std::uint32_t>(directory.size()));
    format::appendU32(out, directoryAt);
    format::appendU16(out, 0);
    return out;
}

struct TarEntry {
    TarEntry(std::string name, char type = '0', std::string data = "", unsigned mode = 0644)
        : name(std::move(name)), type(type), data(std::move(data)), mode(mode) {}
    std::string name;
    char type;
    std::string data;  // a file's bytes, or a link's target
    unsigned mode;
};

// `value` in octal, `size - 1` digits and a NUL.
void octal(char* field, std::size_t size, std::uint64_t value) {
    // For example, octal(field, 8, 0644) writes "0000644" and a NUL; a value with more than size -
    // 1 digits loses its high digits.
    field[size - 1] = '\0';
    // Fills from the right, from index size - 2 down to 0, so short values are zero-padded.
    for (std::size_t i = size - 1; i-- > 0; value >>= 3) field[i] = static_cast<char>('0' + (value & 7));
}

// A ustar archive; names over 100 bytes go in a GNU long-name entry before theirs.
std::string tar(const std::vector<TarEntry>& entries) {
    std::string out;
    const auto header = [&out](const std::string& name, char type, std::uint64_t size, unsigned mode,
                               const std::string& link) {
        // Zeroed, so every field not written here reads as NUL.
        char h[512] = {};
        std::memcpy(h, name.data(), std::min<std::size_t>(name.size(), 100));
        octal(h + 100, 8, mode);
        octal(h + 108, 8, 0);
        octal(h + 116, 8, 0);
        octal(h + 124, 12, size);
        octal(h + 136, 12, 0);
        // The checksum is summed with its own field as eight spaces, as ustar defines it.
        std::memset(h + 148, ' ', 8);
        h[156] = type;
        std::memcpy(h + 157, link.data(), std::min<std::size_t>(link.size(), 100));
        std::memcpy(h + 257, "ustar\0" "00", 8);
        unsigned sum = 0;
        for (unsigned char c : h) sum += c;
        // Writes six digits and a NUL into bytes 148 to 154, leaving byte 155 the space it was
        // summed as.
        octal(h + 148, 7, sum);
        out.append(h, 512);
    };
    const auto body = [&out](const std::string& data) {
        out += data;
        // Pads to a multiple of 512: 2 bytes get 510 NULs, and 512 bytes get none.
        out.append((512 - data.size() % 512) % 512, '\0');
    };
    for (const TarEntry& e : entries) {
        // A 124-byte name gets a long-name header of size 125 (the NUL included) and that body;
        // the entry's own header then keeps only its first 100 bytes.
        if (e.name.size() > 100) {
            header("././@LongLink", 'L', e.name.size() + 1, 0, "");
            body(e.name + '\0');
        }
        // A type '2' link carries its target in the link-name field (at most 100 bytes), with size
        // 0 and no body.
        const bool link = e.type == '2';
        header(e.name, e.type, link ? 0 : e.data.size(), e.mode, link ? e.data : "");
        if (!link) body(e.data);
    }
    // Two zero blocks end the archive.
    out.append(1024, '\0');
    return out;
}

// `data` in gzip, as stored DEFLATE blocks.
Bytes gzip(const std::string& data, bool damageCrc = false) {
    // The gzip header: magic, method 8, no flags, time 0, extra flags 0, OS 3.
    Bytes out = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
    std::size_t at = 0;
    // A do-while, so that empty data still yields one final, empty stored block.
    do {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
        // The byte holds the final-block bit and stored type 00. For 70,000 bytes this gives a
        // 65,535-byte block marked 0, then a 4,465-byte block marked 1.
        out.push_back(at + n == data.size() ? 1 : 0);
        format::appendU16(out, static_cast<std::uint16_t>(n));
        // Each stored length is followed by its ones' complement.
        format::appendU16(out, static_cast<std::uint16_t>(~n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
    std::uint32_t crc = format::crc32(0, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // The trailer holds the CRC-32 of the unpacked data, then its length modulo 2^32.
    format::appendU32(out, damageCrc ? crc ^ 1 : crc);
    format::appendU32(out, static_cast<std::uint32_t>(data.size()));
    return out;
}

// What a reader said: why it refused the archive ("" when it did not) and at which entry.
struct Unpacked {
    std::string refusal;
    std::string entry;
};

// A refusal always says why; an accepted archive leaves both empty.
Unpacked checked(bool accepted, Unpacked result) {
    // A reader accepts exactly when it leaves the refusal empty.
    EXPECT_EQ(accepted, result.refusal.empty());
    if (accepted) {
        EXPECT_EQ(result.entry, "");
    }
    return result;
}

Unpacked unpackZip(const Bytes& bytes, RecordingSink& sink, const format::ArchiveLimits& limits = {}) {
    MemoryFile file(bytes);
    Unpacked result;
    // The archive's length is passed along with the file, so the ZIP reader gets the size without
    // the sequential stream.
    const bool accepted = format::unpackZip(file, bytes.size(), sink, limits, result.refusal, result.entry);
    return checked(accepted, result);
}

Unpacked unpackTarGz(const Bytes& bytes, RecordingSink& sink, const format::ArchiveLimits& limits = {}) {
    MemoryFile file(bytes);
    Unpacked result;
    const bool accepted = format::unpackTarGz(file, sink, limits, result.refusal, result.entry);
    return checked(accepted, result);
}

std::string refusal(const Unpacked& result) { return result.refusal; }

// "hello hello hello hello" as one fixed-code DEFLATE block.
const std::string kDeflated("\xcb\x48\xcd\xc9\xc9\x57\xc8\x40\x27\x01", 10);

}  // namespace

TEST(RuntimeArchive, UnpacksZipEntriesStoredAndDeflatedWithTheirExecuteBits) {
    RecordingSink sink;
    // Expected: "jdk/" becomes "dir jdk", the "./" prefix is dropped, and the Unix modes choose
    // file, exe or link. The deflated entry has no mode and comes out a plain file.
    const Unpacked result = unpackZip(zip({{"jdk/", "", "", 040755},
                                                        {"jdk/release", "JAVA_VERSION=\"17\"\n", "", 0100644},
                                                        {"jdk/bin/java", "#!", "", 0100755},
                                                        {"./jdk/lib/text", kDeflated, "hello hello hello hello"},
                                                        {"jdk/lib/link", "../release", "", 0120777}}),
                                                   sink);
    EXPECT_EQ(refusal(result), "");
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"dir jdk", "file jdk/release=JAVA_VERSION=\"17\"\n",
                                                    "exe jdk/bin/java=#!", "file jdk/lib/text=hello hello hello hello",
                                                    "link jdk/lib/link=../release"}));
}

TEST(RuntimeArchive, UnpacksTarGzFilesDirectoriesLinksAndLongNames) {
    const std::string longName = "jdk/" + std::string(120, 'n');
    RecordingSink sink;
    // The "./" directory yields no line, and mode 0755 on a regular file marks it executable.
    const Unpacked result = unpackTarGz(gzip(tar({{"./", '5', "", 0755},
                                                               {"jdk/", '5', "", 0755},
                                                               {"jdk/bin/java", '0', "#!", 0755},
                                                               {longName, '0', "long", 0644},
                                                               {"jdk/legal", '2', "bin"}})),
                                                     sink);
    EXPECT_EQ(refusal(result), "");
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"dir jdk", "exe jdk/bin/java=#!", "file " + longName + "=long",
                                                    "link jdk/legal=bin"}));
}

// Every name that would put an entry outside the folder, or name a device or stream, in both formats:
// refused before the sink sees it.
TEST(RuntimeArchive, RefusesEntriesThatLeaveTheFolder) {
    // Parent steps, absolute and backslash roots, drive letters with and without a slash, a colon
    // inside a name, backslash parent steps, a line feed, and a bare "..".
    for (const std::string& name : std::vector<std::string>{"../evil", "jdk/../../evil", "/etc/evil", "\\evil", "C:/evil", "c:evil",
                                   "jdk/file:stream", "jdk\\..\\..\\evil", std::string("jdk/a\nb"), ".."}) {
        SCOPED_TRACE(name);
        RecordingSink zipSink;
        // The valid entry comes first, so the sink shows that entries before the bad one are
        // handed on and that the refusal names the bad entry itself.
        const Unpacked zipped = unpackZip(zip({{"jdk/ok", "x"}, {name, "evil"}}), zipSink);
        EXPECT_EQ(refusal(zipped), "an entry would leave its folder");
        EXPECT_EQ(zipped.entry, name);
        EXPECT_EQ(zipSink.lines, (std::vector<std::string>{"file jdk/ok=x"}));

        RecordingSink tarSink;
        const Unpacked tarred = unpackTarGz(gzip(tar({{name, '0', "evil"}})), tarSink);
        EXPECT_EQ(refusal(tarred), "an entry would leave its folder");
        EXPECT_TRUE(tarSink.lines.empty());
    }
}

TEST(RuntimeArchive, RefusesMoreEntriesOrBytesThanTheLimits) {
    format::ArchiveLimits limits;
    // Small limits: three entries exceed 2, and 6 + 5 = 11 bytes exceed 10, while 5 + 5 = 10 with
    // two entries stays within both.
    limits.entries = 2;
    limits.bytes = 10;
    const struct {
        const char* what;
        std::vector<ZipEntry> zipEntries;
        std::vector<TarEntry> tarEntries;
        std::string refusal;
    } cases[] = {
        {"three entries", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {{"a", '0', "1"}, {"b", '0', "2"}, {"c", '0', "3"}},
         "it holds more than 100,000 entries"},
        {"eleven bytes", {{"a", "123456"}, {"b", "78901"}}, {{"a", '0', "123456"}, {"b", '0', "78901"}},
         "it unpacks to more than 1 GiB"},
        {"within both", {{"a", "12345"}, {"b", "67890"}}, {{"a", '0', "12345"}, {"b", '0', "67890"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink zipSink, tarSink;
        // The refusals are expected in fixed wording, not in the numbers set here.
        EXPECT_EQ(refusal(unpackZip(zip(c.zipEntries), zipSink, limits)), c.refusal);
        EXPECT_EQ(refusal(unpackTarGz(gzip(tar(c.tarEntries)), tarSink, limits)), c.refusal);
    }
}

TEST(RuntimeArchive, RefusesDamagedArchives) {
    const Bytes good = zip({{"a", "data"}});
    // The first 20 bytes lie inside the first local header, so no end record can be found.
    Bytes cut(good.begin(), good.begin() + 20);
    Bytes gz = gzip(tar({{"a", '0', "data"}}));
    // The tar is 512 + 512 + 1024 = 2048 bytes, giving a gzip of 10 + 5 + 2048 + 8 = 2071 bytes.
    // Dropping 600 ends the stream inside the stored data while keeping the gzip header.
    Bytes gzCut(gz.begin(), gz.end() - 600);
    const struct {
        const char* what;
        Bytes bytes;
        bool zipped;
        std::string refusal;
    } cases[] = {
        {"a CRC that does not match", zip({{"a", "data", "", 0, true}}), true, "it is damaged"},
        {"a ZIP cut off", cut, true, "it is no ZIP archive"},
        {"not a ZIP", Bytes(100, 'x'), true, "it is no ZIP archive"},
        {"a gzip check that does not match", gzip(tar({{"a", '0', "data"}}), true), false, "it is damaged"},
        {"a .tar.gz cut off", gzCut, false, "it is damaged"},
        {"not gzip", Bytes(100, 'x'), false, "it is no gzip archive"},
        {"a tar header with a wrong checksum", gzip(std::string(512, 'x')), false, "it is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        // Each case runs through the reader of its format, so the refusal texts of the two readers
        // stay apart.
        EXPECT_EQ(refusal(c.zipped ? unpackZip(c.bytes, sink) : unpackTarGz(c.bytes, sink)), c.refusal);
    }
}

TEST(RuntimeArchive, LinksLeadOnlyInsideWithoutPassingThroughOtherLinks) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;
        std::string outside;  // the first link found leading outside, "" for none
    } cases[] = {
        {"beside", {{"jdk/legal/a", "../../jdk/LICENSE"}, {"l", "jdk/bin"}}, ""},
        {"one level too high", {{"jdk/l", "../../x"}}, "jdk/l"},
        {"absolute", {{"l", "/etc/passwd"}}, "l"},
        {"a drive", {{"l", "C:\\x"}}, "l"},
        {"through another link upwards", {{"d/b", ".."}, {"a", "d/b/../x"}}, "a"},
        {"made inside a link", {{"x", "sub"}, {"x/y", "z"}}, "x/y"},
        {"empty", {{"l", ""}}, "l"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        format::LinkList list;
        // Links are added in order. In "made inside a link", x/y is created through the link x,
        // and in "through another link upwards", a's target passes through the link d/b.
        for (const auto& [path, target] : c.links) list.add(path, target);
        EXPECT_EQ(list.firstOutside(), c.outside);
    }
}

TEST(Inflate, InflatesPiecesThroughItsWindowAndStopsWhenTheOutputSaysSo) {
    // Stored blocks of 70,000 bytes: more than the window; the output takes them in pieces.
    std::string text;
    // Digits and commas up to at least 70,000 bytes, which gzip splits into two stored blocks.
    for (int i = 0; text.size() < 70000; ++i) text += std::to_string(i) + ",";
    Bytes stream = gzip(text);
    // Skips the 10-byte gzip header, so the Inflater reads raw DEFLATE.
    MemoryFile file(Bytes(stream.begin() + 10, stream.end()));
    struct Collect : format::InflateOutput {
        std::string got;
        std::size_t stopAt = std::string::npos;
        bool take(const unsigned char* data, std::size_t size) override {
            got.append(reinterpret_cast<const char*>(data), size);
            return got.size() < stopAt;
        }
    } all, stopped;
    format::Inflater inflater(file);
    std::string why;
    EXPECT_EQ(inflater.run(all, why), format::InflateEnd::whole);
    EXPECT_EQ(why, "");
    EXPECT_EQ(all.got, text);
    unsigned char trailer[8];
    // After the final block the input continues at the 8-byte trailer, whose second word is the
    // unpacked length.
    ASSERT_TRUE(inflater.readBytes(trailer, 8));
    EXPECT_EQ(format::readU32(trailer + 4), text.size());

    MemoryFile again(Bytes(stream.begin() + 10, stream.end()));
    // The first take already reaches 1 byte and returns false, so run reports that the output
    // stopped it.
    stopped.stopAt = 1;
    format::Inflater second(again);
    EXPECT_EQ(second.run(stopped, why), format::InflateEnd::stopped);
}
