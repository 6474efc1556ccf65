// The native resource trailer: its bytes as documented, read back whole, and every fault refused.
#include "format/native_trailer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the low `count` bytes of `value` at `at`, least significant first, as the trailer stores
// numbers; it never grows the vector, so at + count must lie within it.
void put(Bytes& file, std::size_t at, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) file[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// An "executable" of 16 bytes carrying JAVA/103 and JAVA/102, as a writer lays it out.
struct Packed {
    Bytes file;
    // Where the entry table starts, just after the two resources; the damage cases reach entry
    // fields from here.
    std::uint64_t tableOffset = 0;
};

// Layout: image bytes 0 to 15, the 19-byte configuration at 16, the 4-byte archive at 35, the
// table at 39 with two 26-byte entries, then the 32-byte trailer, 123 bytes in all.
Packed packed() {
    Packed p;
    p.file.assign(16, 'x');
    const std::string config = "mainclassname=Main\n", archive = "PK\x05\x06";
    std::vector<format::TrailerEntry> entries = {{"JAVA", 103, 16, config.size()},
                                                 {"JAVA", 102, 16 + config.size(), archive.size()}};
    p.file.insert(p.file.end(), config.begin(), config.end());
    p.file.insert(p.file.end(), archive.begin(), archive.end());
    p.tableOffset = p.file.size();
    for (const auto& e : entries) format::appendTrailerEntry(p.file, e);
    format::appendTrailer(p.file, format::Trailer{16, p.tableOffset, 2});
    return p;
}

struct Decoded {
    format::TrailerFault fault;
    format::Trailer trailer;
    std::vector<format::TrailerEntry> entries;
};

// The trailer is read from the last trailerSize bytes, given the whole file size; only when it is
// sound are the entries read, from the bytes between the table offset and the trailer. Every test
// file is at least trailerSize long.
Decoded decode(const Bytes& file) {
    Decoded d{};
    const std::uint64_t n = file.size();
    d.fault = format::decodeTrailer(file.data() + n - format::trailerSize, n, d.trailer);
    if (d.fault == format::TrailerFault::none)
        d.fault = format::decodeTrailerEntries(file.data() + d.trailer.tableOffset,
                                               n - format::trailerSize - d.trailer.tableOffset, d.trailer, d.entries);
    return d;
}

// Trailer order: image size (8 bytes), table offset (8), entry count (4), version 1 (4), then the
// magic. An entry is a 2-byte name length, the name, a 4-byte id, an 8-byte offset and an 8-byte
// size, so 22 fixed bytes plus the name.
TEST(NativeTrailer, TheTrailerIsThirtyTwoLittleEndianBytesEndingInTheMagic) {
    Bytes out;
    format::appendTrailer(out, format::Trailer{0x0102030405060708, 0x1112131415161718, 0x21222324});
    const Bytes expected = {8,    7,    6,    5,    4, 3, 2, 1, 0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11,
                            0x24, 0x23, 0x22, 0x21, 1, 0, 0, 0, 'K',  'A',  'R',  'V',  'R',  'E',  'S',  '1'};
    EXPECT_EQ(out, expected);

    Bytes entry;
    format::appendTrailerEntry(entry, format::TrailerEntry{"JAVA", 103, 0x40, 5});
    const Bytes expectedEntry = {4, 0, 'J', 'A', 'V', 'A', 103, 0, 0, 0, 0x40, 0, 0,
                                 0, 0, 0,   0,   0,   5,   0,   0, 0, 0, 0,    0, 0};
    EXPECT_EQ(entry, expectedEntry);
    EXPECT_EQ(entry.size(), format::trailerEntryFixedSize + 4);
}

TEST(NativeTrailer, WrittenEntriesReadBackInTheirOrder) {
    const Packed p = packed();
    const Decoded d = decode(p.file);
    ASSERT_EQ(d.fault, format::TrailerFault::none);
    EXPECT_EQ(d.trailer.imageSize, 16u);
    EXPECT_EQ(d.trailer.tableOffset, p.tableOffset);
    ASSERT_EQ(d.entries.size(), 2u);
    EXPECT_EQ(d.entries[0].type, "JAVA");
    EXPECT_EQ(d.entries[0].id, 103u);
    EXPECT_EQ(
        std::string(p.file.begin() + d.entries[0].offset, p.file.begin() + d.entries[0].offset + d.entries[0].size),
        "mainclassname=Main\n");
    EXPECT_EQ(d.entries[1].id, 102u);
    EXPECT_EQ(d.entries[1].offset + d.entries[1].size, p.tableOffset);
}

TEST(NativeTrailer, EveryFaultIsFoundAndNamed) {
    using F = format::TrailerFault;
    // Offsets from the file's end: size-32 image size, size-24 table offset, size-16 count,
    // size-12 version. From the table: t the first name length, t+10 the first offset, t+18 the
    // first size, t+26+10 the second offset.
    struct Case {
        const char* name;
        std::function<void(Bytes&, std::uint64_t table)> damage;
        F expected;
    };
    // An added byte moves the magic off the end; size-31 puts the table inside the trailer; offset
    // 15 overlaps the 16-byte image; a size of all ones makes offset plus size wrap past 64 bits.
    const Case cases[] = {
        {"magic", [](Bytes& f, std::uint64_t) { f.back() = '2'; }, F::noTrailer},
        {"one byte more", [](Bytes& f, std::uint64_t) { f.push_back(0); }, F::noTrailer},
        {"version", [](Bytes& f, std::uint64_t) { put(f, f.size() - 12, 2, 4); }, F::unknownVersion},
        {"image after table", [](Bytes& f, std::uint64_t t) { put(f, f.size() - 32, t + 1, 8); }, F::inconsistent},
        {"table in trailer", [](Bytes& f, std::uint64_t) { put(f, f.size() - 24, f.size() - 31, 8); }, F::inconsistent},
        {"table past the end", [](Bytes& f, std::uint64_t) { put(f, f.size() - 24, ~0ull, 8); }, F::inconsistent},
        {"one entry too many", [](Bytes& f, std::uint64_t) { put(f, f.size() - 16, 3, 4); }, F::tableOverrun},
        {"huge count", [](Bytes& f, std::uint64_t) { put(f, f.size() - 16, 0x7fffffff, 4); }, F::tableOverrun},
        {"type name too long", [](Bytes& f, std::uint64_t t) { put(f, t, 0xffff, 2); }, F::tableOverrun},
        {"resource in the image", [](Bytes& f, std::uint64_t t) { put(f, t + 10, 15, 8); }, F::outsideData},
        {"resource into the table", [](Bytes& f, std::uint64_t t) { put(f, t + 18, 1000, 8); }, F::outsideData},
        {"size wraps around", [](Bytes& f, std::uint64_t t) { put(f, t + 18, ~0ull, 8); }, F::outsideData},
        {"second entry outside", [](Bytes& f, std::uint64_t t) { put(f, t + 26 + 10, 0, 8); }, F::outsideData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh packing, so no fault carries over into the next case.
        Packed p = packed();
        c.damage(p.file, p.tableOffset);
        EXPECT_EQ(decode(p.file).fault, c.expected);
    }
}

// An 8-byte image with its empty table at offset 8 is sound and yields no entries.
TEST(NativeTrailer, AnEmptyTableAndEntriesThatLeaveTableBytesOverAreSound) {
    Bytes file(8, 'x');
    format::appendTrailer(file, format::Trailer{8, 8, 0});
    EXPECT_EQ(decode(file).fault, format::TrailerFault::none);
    EXPECT_TRUE(decode(file).entries.empty());

    Packed p = packed();
    // The count is lowered to 1, so one entry is read and the second entry's 26 bytes are left
    // over without a fault.
    put(p.file, p.file.size() - 16, 1, 4);
    const Decoded d = decode(p.file);
    EXPECT_EQ(d.fault, format::TrailerFault::none);
    EXPECT_EQ(d.entries.size(), 1u);
}

}  // namespace
