// karvelo-pack from the outside: packed launchers read back by the launcher's own code and by an
// independent reader, repacking, icons, the manifest, and bad input refused without leftovers.
// Arguments after the GoogleTest flags: <karvelo-pack> <karvelo> <pack_probe> <source dir>, and in the
// 64-bit Windows build the 32-bit launcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "format/sha256.h"
#include "helpers/system_command.h"
#include "inflate.h"
#include "jar_file.h"
#include "native_image.h"
#include "pe_image.h"

namespace fs = std::filesystem;

namespace {

// The 32-bit Windows launcher, given to the 64-bit build's run ("" elsewhere).
std::string packer, launcher, probe, sourceDir, win32Launcher;
// Set in main from KARVELO_WINDOWS being "1". It chooses .exe names, backslashes in run's program
// path, how exit statuses are decoded, and which cases and tests run.
bool windows = false;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which run
// relies on when a program wrote nothing to its error file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file. A failure to open or write is not reported here; the tests see it
// later when they read the file back.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct RunResult {
    // The decoded status: the program's exit code, or 128 plus the signal number when a POSIX
    // program was killed by a signal.
    int exitCode;
    std::string errors;
    std::string output;  // when asked for
};

// Runs a program through the system's command interpreter, standard error into a file, and
// standard output into `output` when one is given.
RunResult run(const std::string& program, const std::vector<std::string>& args, const fs::path& errors,
              const fs::path& output = {}) {
    // Slashes become backslashes before the arguments are appended, so on Windows only the
    // program's path is changed and the arguments keep their forward slashes.
    std::string command = "\"" + program + "\"";
    if (windows)
        for (char& c : command)
            if (c == '/') c = '\\';
    for (const std::string& a : args) command += " \"" + a + "\"";
    // Standard output is redirected only when a file is given. Otherwise the program writes to the
    // test's own output.
    if (!output.empty()) command += " >\"" + output.string() + "\"";
    command += " 2>\"" + errors.string() + "\"";
    // cmd /c strips one pair of outer quotes from a command line that starts with a quote.
    if (windows) command = "\"" + command + "\"";
    const int status = runSystemCommand(command);
    // On POSIX the value is a wait status. If the low 7 bits are zero, the program exited and bits
    // 8 to 15 hold its code, so 0x0100 gives 1. Otherwise the low bits are the signal, reported as
    // a shell would, so a signal of 15 gives 143.
    const int code = windows ? status : ((status & 0x7f) == 0 ? (status >> 8) & 0xff : 128 + (status & 0x7f));
    // The error file is always read back; the output file only when one was given.
    return {code, readFile(errors), output.empty() ? std::string() : readFile(output)};
}

// Little-endian 16-bit read. at() throws std::out_of_range past the end, so a short or damaged
// file fails the test instead of reading outside the string.
std::uint32_t u16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b.at(at)) | (static_cast<unsigned char>(b.at(at + 1)) << 8);
}
// Little-endian 32-bit read built from two 16-bit reads, so the bytes 01 02 03 04 give 0x04030201.
std::uint32_t u32(const std::string& b, std::size_t at) { return u16(b, at) | (u16(b, at + 2) << 16); }
// Little-endian 64-bit read: the low word at `at` and the high word at `at` + 4.
std::uint64_t u64(const std::string& b, std::size_t at) { return u32(b, at) | (std::uint64_t(u32(b, at + 4)) << 32); }

// What a packed file carries, read without the packer's code: resources by "type/name"
// ("JAVA/103", "24/1"), and for PE files the section count and both checksums.
struct Carried {
    // Keyed "type/name". A numbered type or name is written in decimal and a named one as its
    // text, so the configuration is "JAVA/103" and the manifest "24/1".
    std::map<std::string, std::string> resources;
    // The language id of each resource. It is filled only from PE files; the native trailer stores
    // none.
    std::map<std::string, std::uint32_t> languages;
    // The section count, and the stored and computed checksums. All three stay zero for a native
    // file.
    int sections = 0;
    std::uint32_t storedChecksum = 0, computedChecksum = 0;
};

// A file that does not start with "MZ" is read as a native executable with a resource trailer; any
// other file is read as a PE image.
Carried readCarried(const std::string& f) {
    Carried c;
    if (f.compare(0, 2, "MZ") != 0) {
        const std::size_t n = f.size();
        // The last 32 bytes form the trailer. Eight bytes at n-32 give the image size, eight at
        // n-24 give the table offset, four at n-16 give the entry count, and the last eight are
        // the mark. The four bytes at n-12 are not read. A file without the mark gives an empty
        // result.
        if (n < 32 || f.compare(n - 8, 8, "KARVRES1") != 0) return c;
        const std::uint64_t imageSize = u64(f, n - 32), tableOffset = u64(f, n - 24);
        std::size_t at = tableOffset;
        for (std::uint32_t i = 0, count = u32(f, n - 16); i < count; ++i) {
            // A table entry has a 16-bit type length, the type's bytes, a 32-bit id, a 64-bit
            // offset and a 64-bit size. An entry of type "JAVA" thus takes 2 + 4 + 20 = 26 bytes.
            const std::string type = f.substr(at + 2, u16(f, at));
            at += 2 + type.size();
            const std::uint64_t offset = u64(f, at + 4), size = u64(f, at + 12);
            // Each resource must lie between the end of the image and the start of the table, so
            // no resource overlaps the program or the table.
            EXPECT_GE(offset, imageSize);
            EXPECT_LE(offset + size, tableOffset);
            c.resources[type + "/" + std::to_string(u32(f, at))] = f.substr(offset, size);
            at += 20;
        }
        return c;
    }
    // The PE header's offset is at 0x3c. The optional header follows the 4-byte signature and the
    // 20-byte file header, hence pe + 24. The section count is at pe + 6.
    const std::size_t pe = u32(f, 0x3c), opt = pe + 24;
    c.sections = static_cast<int>(u16(f, pe + 6));
    // 0x20b marks PE32+. Its data directories start at 112 in the optional header instead of 96,
    // and the resource directory is the third entry, 16 bytes further on.
    const bool plus = u16(f, opt) == 0x20b;
    // The section table follows the optional header, whose size is read from pe + 20.
    const std::size_t table = opt + u16(f, pe + 20);
    const std::uint32_t rsrcRva = u32(f, opt + (plus ? 112 : 96) + 16);
    // Maps an RVA to a file offset through the 40-byte section headers. A section covers its
    // VirtualAddress (+12) up to that address plus SizeOfRawData (+16), and its bytes start at
    // PointerToRawData (+20). An RVA in no section fails the test and gives 0.
    auto offsetOf = [&](std::uint32_t rva) -> std::size_t {
        for (int i = 0; i < c.sections; ++i) {
            const std::size_t h = table + 40 * i;
            if (rva >= u32(f, h + 12) && rva < u32(f, h + 12) + u32(f, h + 16))
                return u32(f, h + 20) + rva - u32(f, h + 12);
        }
        ADD_FAILURE() << "RVA " << rva << " outside every section";
        return 0;
    };
    const std::size_t root = offsetOf(rsrcRva);
    // An entry's name field with the high bit set holds the offset, from the resource root, of a
    // counted UTF-16 string. Only the low byte of each unit is kept. A field without that bit is a
    // number and is written in decimal.
    auto nameOf = [&](std::uint32_t field) {
        if (!(field & 0x80000000u)) return std::to_string(field);
        const std::size_t at = root + (field & 0x7fffffffu);
        std::string text;
        for (std::uint32_t i = 0; i < u16(f, at); ++i) text.push_back(static_cast<char>(u16(f, at + 2 + 2 * i)));
        return text;
    };
    // A resource directory has a 16-byte header with the named and numbered entry counts at +12
    // and +14. Its 8-byte entries follow at +16, each a name field and an offset field.
    auto entries = [&](std::size_t dir) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
        const std::uint32_t count = u16(f, root + dir + 12) + u16(f, root + dir + 14);
        for (std::uint32_t i = 0; i < count; ++i)
            list.push_back({u32(f, root + dir + 16 + 8 * i), u32(f, root + dir + 20 + 8 * i)});
        return list;
    };
    // The tree has three levels: type, name and language. In an entry's offset the high bit marks
    // a subdirectory and is masked off. The language level's offset points at a data entry holding
    // an RVA and a size.
    for (auto [type, typeDir] : entries(0))
        for (auto [name, nameDir] : entries(typeDir & 0x7fffffffu))
            for (auto [language, leaf] : entries(nameDir & 0x7fffffffu)) {
                const std::string key = nameOf(type) + "/" + nameOf(name);
                c.resources[key] = f.substr(offsetOf(u32(f, root + leaf)), u32(f, root + leaf + 4));
                c.languages[key] = language;
            }
    // The checksum field is at +64 of the optional header, in both PE32 and PE32+.
    c.storedChecksum = u32(f, opt + 64);
    std::uint64_t sum = 0;
    // The PE checksum: the file is summed as 16-bit words with the carry folded back after each
    // add. The checksum field's own two words are skipped, and an odd last byte counts as a word
    // whose high byte is zero.
    for (std::size_t i = 0; i < f.size(); i += 2) {
        if (i == opt + 64 || i == opt + 66) continue;
        sum += static_cast<unsigned char>(f[i]) | (i + 1 < f.size() ? static_cast<unsigned char>(f[i + 1]) << 8 : 0);
        sum = (sum & 0xffff) + (sum >> 16);
    }
    // One last fold, then the file's length is added, giving the value a correct header stores.
    c.computedChecksum = static_cast<std::uint32_t>(((sum & 0xffff) + (sum >> 16)) + f.size());
    return c;
}

// Little-endian 32-bit write. at() throws past the end, so a write outside the image fails the
// test.
void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<char>(v >> (8 * i));
}
// Little-endian 64-bit write: the low word first, then the high word.
void put64(std::string& b, std::size_t at, std::uint64_t v) {
    put32(b, at, static_cast<std::uint32_t>(v));
    put32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}

// `pe` with its resource section's bytes replaced by a tree whose name directories overlap: each of
// the 16 name directories lies 8 bytes after the one before, so their 24 entries each are the same
// bytes read again and again. A sound tree of this size has at most a few dozen entries.
std::string withOverlappingResourceDirectories(std::string pe) {
    // Finds the resource directory's RVA the same way readCarried does.
    const std::size_t peAt = u32(pe, 0x3c), opt = peAt + 24, table = opt + u16(pe, peAt + 20);
    const std::uint32_t rva = u32(pe, opt + (u16(pe, opt) == 0x20b ? 112 : 96) + 16);
    std::size_t at = 0, raw = 0;
    // Only a section starting exactly at the resource RVA is taken. Its raw size is the room the
    // crafted tree may fill.
    for (std::size_t i = 0; i < u16(pe, peAt + 6); ++i)
        if (u32(pe, table + 40 * i + 12) == rva) at = u32(pe, table + 40 * i + 20), raw = u32(pe, table + 40 * i + 16);
    // The deepest name directory starts at 304, and its 24 entries reach 304 + 16 + 24 * 8 = 512,
    // so the section needs at least 512 bytes.
    EXPECT_GE(raw, 512u);
    // The old tree is cleared first, so no byte of it is read as part of the crafted one.
    std::fill(pe.begin() + at, pe.begin() + at + raw, '\0');
    // The layout has the root header and its one entry at 0 to 24, the data entry at kLeaf (24 to
    // 40), and the type directory at kTypeDir (40). The type directory's 16 entries end at kNames,
    // 40 + 16 + 128 = 184.
    constexpr std::uint32_t kDir = 0x80000000u, kLeaf = 24, kTypeDir = 40, kCount = 16;
    constexpr std::uint32_t kNames = kTypeDir + 16 + 8 * kCount;
    // As one 32-bit value at +12, this gives a named count of 0 (+12) and a numbered count of 1
    // (+14).
    put32(pe, at + 12, 1u << 16);  // root: one numbered entry, type 6
    put32(pe, at + 16, 6);
    put32(pe, at + 20, kDir | kTypeDir);
    // The data entry points at the section's own first 4 bytes, so every leaf is a valid, tiny
    // resource.
    put32(pe, at + kLeaf, rva);  // the one data entry: 4 bytes at the section's start
    put32(pe, at + kLeaf + 4, 4);
    // The type directory holds 16 numbered entries.
    put32(pe, at + kTypeDir + 12, kCount << 16);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        // Name directory i starts at 184 + 8 * i, only 8 bytes after the one before, so the 16
        // directories share most of their bytes. Read that way they give 16 * 24 = 384 leaves.
        put32(pe, at + kTypeDir + 16 + 8 * i, i + 1);
        put32(pe, at + kTypeDir + 20 + 8 * i, kDir | (kNames + 8 * i));
    }
    // Entries (language 1033, data entry kLeaf) from kNames on; read as a directory header, the
    // data field of the next entry gives a count of kLeaf entries.
    for (std::uint32_t e = kNames; e + 8 <= raw; e += 8) {
        // Each entry's language field is 1033, and its offset kLeaf has no high bit, so it is read
        // as a leaf.
        put32(pe, at + e, 1033);
        put32(pe, at + e + 4, kLeaf);
    }
    // The headers are not changed, so the checksum and sizes stay those of the original file. Only
    // the resource bytes mislead a reader.
    return pe;
}

// A VS_VERSIONINFO read without the packer's code: the fixed part's versions as "a.b.c.d" and the
// strings of the string tables (ASCII texts).
struct VersionSeen {
    // Each is written "a.b.c.d" from the fixed part's two 32-bit halves.
    std::string fileVersion, productVersion;
    // String names mapped to their values, from every string table of each StringFileInfo block.
    std::map<std::string, std::string> strings;
};

VersionSeen readVersion(const std::string& v) {
    VersionSeen seen;
    // Rounds up to a multiple of 4, so 13 gives 16 and 16 stays 16.
    auto align = [](std::size_t at) { return (at + 3) & ~std::size_t(3); };
    // A block's length, key and where its value starts.
    auto header = [&](std::size_t at, std::string& key) {
        // Every block starts with its length, its value length and its type, 2 bytes each. The
        // UTF-16 key follows at +6 up to a zero unit, and the value starts at the next 4-byte
        // boundary after that unit.
        key.clear();
        std::size_t p = at + 6;
        for (; u16(v, p); p += 2) key.push_back(static_cast<char>(u16(v, p)));
        return align(p + 2);
    };
    // Each 32-bit half holds two version numbers, the high 16 bits first. So 0x00010002 then
    // 0x0003002d reads as 1.2.3.45.
    auto dotted = [&](std::size_t at) {
        return std::to_string(u32(v, at) >> 16) + "." + std::to_string(u32(v, at) & 0xffff) + "." +
               std::to_string(u32(v, at + 4) >> 16) + "." + std::to_string(u32(v, at + 4) & 0xffff);
    };
    std::string key;
    const std::size_t fixed = header(0, key);
    EXPECT_EQ(key, "VS_VERSION_INFO");
    // The fixed part must start with its signature, or the offsets after it mean nothing.
    EXPECT_EQ(u32(v, fixed), 0xfeef04bdu);
    // The fixed part's file version is at +8 and its product version at +16.
    seen.fileVersion = dotted(fixed + 8);
    seen.productVersion = dotted(fixed + 16);
    // Children start after the root's value, whose length is at byte 2, and run up to the root's
    // total length at byte 0. Blocks other than StringFileInfo are skipped.
    for (std::size_t child = align(fixed + u16(v, 2)); child < u16(v, 0); child = align(child + u16(v, child))) {
        const std::size_t childEnd = child + u16(v, child);
        const std::size_t table = header(child, key);
        if (key != "StringFileInfo") continue;
        for (std::size_t t = table; t < childEnd; t = align(t + u16(v, t)))
            for (std::size_t s = header(t, key); s < t + u16(v, t); s = align(s + u16(v, s))) {
                std::string name, value;
                const std::size_t at = header(s, name);
                // A string's value length at +2 counts UTF-16 units including the terminating
                // zero, so i + 1 < length leaves that zero out.
                for (std::size_t i = 0; i + 1 < u16(v, s + 2); ++i)
                    value.push_back(static_cast<char>(u16(v, at + 2 * i)));
                seen.strings[name] = value;
            }
    }
    return seen;
}

// What --show printed: its "key: value" lines by key, and the configuration text that follows the
// "configuration:" line.
struct Shown {
    // Each "key: value" line, keyed by the text before the first ": ".
    std::map<std::string, std::string> lines;
    // Everything after the "configuration:" line, kept byte for byte, since the stored
    // configuration can hold any line, even one with ": ".
    std::string configuration;
};

Shown parseShown(const std::string& text) {
    Shown shown;
    std::size_t at = 0;
    while (at < text.size()) {
        // The last line may have no newline; find then returns npos and min cuts the line at the
        // end of the text.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // A line without ": " fails the test but is skipped, so one bad line does not hide the
        // others.
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) {
            ADD_FAILURE() << "not a \"key: value\" line: " << line;
            continue;
        }
        const std::string key = line.substr(0, colon);
        // The same key twice fails the test; the later value replaces the earlier one in the map.
        EXPECT_EQ(shown.lines.count(key), 0u) << "twice: " << key;
        shown.lines[key] = line.substr(colon + 2);
        // A configuration of "none" has no text after it, so reading goes on; any other value ends
        // the key lines there.
        if (key == "configuration" && shown.lines[key] != "none") {
            shown.configuration = text.substr(std::min(at, text.size()));
            break;
        }
    }
    return shown;
}

// The image sizes an icon file lists, "16x16 32x32", read from its directory.
std::string iconSizes(const std::string& ico) {
    // An icon file starts with a 6-byte header whose image count is at 4. Its 16-byte entries
    // follow, with the width and height in bytes 0 and 1 of each entry.
    std::string sizes;
    for (std::uint32_t i = 0; i < u16(ico, 4); ++i) {
        const unsigned width = static_cast<unsigned char>(ico.at(6 + 16 * i));
        const unsigned height = static_cast<unsigned char>(ico.at(7 + 16 * i));
        // A width or height byte of 0 means 256 pixels.
        sizes += (i ? " " : "") + std::to_string(width ? width : 256) + "x" + std::to_string(height ? height : 256);
    }
    return sizes;
}

// A small but real JAR: the stored ZIP of one entry, plus a central directory.
std::string makeJar(const std::string& entryText) {
    // A local file header: the signature, version 10, no flags, method 0 (stored), and a zero time
    // and date.
    std::string local = std::string("PK\3\4\x0a\0\0\0\0\0\0\0\0\0", 14);
    std::string data = entryText, name = "a.txt";
    auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8)}; };
    // The ZIP CRC-32, bit by bit with the reflected polynomial 0xedb88320. It starts at all ones
    // and is inverted at the end.
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char ch : data) {
        crc ^= ch;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    crc = ~crc;
    // Stored means the compressed and uncompressed sizes are the same, the data's length.
    local += le32(crc) + le32(data.size()) + le32(data.size()) + le16(name.size()) + le16(0) + name + data;
    // A central directory entry for the same file: made by version 20, needs version 10, and its
    // local header at offset 0.
    std::string central = std::string("PK\1\2\x14\0\x0a\0\0\0\0\0\0\0\0\0", 16) + le32(crc) + le32(data.size()) +
                          le32(data.size()) + le16(name.size()) + le16(0) + le16(0) + le16(0) + le16(0) + le32(0) +
                          le32(0) + name;
    // The end record: disk numbers 0, one entry on this disk and one in all, the central
    // directory's size, and its offset, which is where the local part ends.
    std::string end =
        std::string("PK\5\6\0\0\0\0", 8) + le16(1) + le16(1) + le32(central.size()) + le32(local.size()) + le16(0);
    return local + central + end;
}

// A ZIP archive without entries: the end record alone.
const std::string kEmptyZip = std::string("PK\5\6", 4) + std::string(18, '\0');

// Hex SHA-256 of the bytes, compared with the digest the packer stores as "JAVA" 104 and the one
// --show prints.
std::string digestOf(const std::string& bytes) {
    return format::sha256Hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Each test gets its own directory below the temporary directory. A random number in the name
// keeps runs that happen at the same time apart.
class Packing : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The directory has a random number in its name, so two runs at the same time do not share
        // files.
        dir = fs::temp_directory_path() / ("karvelo-pack-test-" + std::to_string(random()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Removal errors are collected rather than thrown, so a file still open or locked does not
        // turn a passing test into a failure.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Writes the bytes to a file of that name in the test's directory and returns its path.
    fs::path file(const std::string& name, const std::string& bytes) {
        writeFile(dir / name, bytes);
        return dir / name;
    }
    // Packs; the packer's standard output (what it took from the manifest) in `output`.
    RunResult pack(const std::vector<std::string>& args) {
        // The output file is removed at once. Tests that count the directory's entries then see
        // only pack-errors.txt, which they remove themselves.
        RunResult r = run(packer, args, dir / "pack-errors.txt", dir / "pack-output.txt");
        fs::remove(dir / "pack-output.txt");
        return r;
    }
    RunResult show(const fs::path& executable) {
        // The printout is captured in show.txt and stays there; only its text is returned for
        // parsing.
        return run(packer, {"--show", executable.string()}, dir / "show-errors.txt", dir / "show.txt");
    }
    void checkShownLauncher(const std::string& target);
    // Runs a packed probe and returns what it wrote, by file name.
    std::map<std::string, std::string> probeRun(const fs::path& packed) {
        // A fresh directory per executable name, emptied first, so files from an earlier run of
        // the same name cannot pass for new ones.
        const fs::path out = dir / ("probe-" + packed.stem().string());
        fs::remove_all(out);
        fs::create_directories(out);
        const RunResult r = run(packed.string(), {out.string()}, dir / "probe-errors.txt");
        // A probe that fails still returns the files it wrote, so the test shows both the exit
        // code and what was read.
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(out)) {
            if (e.is_regular_file()) files[e.path().filename().string()] = readFile(e.path());  // not its cache
        }
        return files;
    }
    fs::path dir;
};

const std::string exe(const std::string& name) { return windows ? name + ".exe" : name; }

// The probe is packed like a real launcher. What it reads back through the launcher's own code
// must be exactly the configuration and archive given.
TEST_F(Packing, PackedLauncherReadsItsConfigurationAndArchiveThroughTheLauncherCode) {
    const std::string config = "mainclassname=demo.Main\nembedjar=true\nclasspath=\n";
    const std::string jar = makeJar("hello from the archive");
    const fs::path packed = dir / exe("probe-packed");
    const RunResult r = pack({"--launcher", probe, "--config", file("app.properties", config).string(), "--jar",
                              file("app.jar", jar).string(), "-o", packed.string()});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "");

    auto seen = probeRun(packed);
    EXPECT_EQ(seen["103.bin"], config);
    EXPECT_EQ(seen["102.bin"], jar);
    // The store saw the main class, took embedjar=true, and reported no error.
    EXPECT_EQ(seen["store.txt"], "mainclassname=demo.Main\nembedded=true\nlastError=\n");
    // The archive copy the probe makes before its launch plan is the packed archive itself.
    EXPECT_EQ(seen["jar-copy.jar"], jar);
    // makeJar's archive has no manifest, so the packer has nothing to report on standard output.
    EXPECT_EQ(r.output, "");
    // The archive's digest beside it: 64 lower-case hex digits, nothing else.
    EXPECT_EQ(readCarried(readFile(packed)).resources.at("JAVA/104"), digestOf(jar));
}

// Each pack starts from the previous output. The test follows the Java resources through three
// rounds, and one round that overwrites an earlier output.
TEST_F(Packing, PackingAgainReplacesTheJavaResourcesAndKeepsEverythingElse) {
    // first, second and third are three outputs packed one from another.
    const fs::path first = dir / exe("first"), second = dir / exe("second"), third = dir / exe("third");
    const std::string jarA = makeJar("first archive"), jarB = makeJar("third archive, a little longer");
    ASSERT_EQ(pack({"--launcher", probe, "--config", file("a.properties", "mainclassname=A\nembedjar=true\n").string(),
                    "--jar", file("a.jar", jarA).string(), "-o", first.string()})
                  .exitCode,
              0);
    // The second configuration is longer and comes without an archive: the old archive goes.
    const std::string configB = "mainclassname=B.Longer.Name\nskel_Debug=0\nclasspath=lib/b.jar\n";
    RunResult r =
        pack({"--launcher", first.string(), "--config", file("b.properties", configB).string(), "-o", second.string()});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    auto seen = probeRun(second);
    EXPECT_EQ(seen["103.bin"], configB);
    // Without --jar the packer stores the empty ZIP record in place of the old archive.
    EXPECT_EQ(seen["102.bin"], kEmptyZip);
    EXPECT_EQ(seen["store.txt"], "mainclassname=B.Longer.Name\nembedded=false\nlastError=\n");

    r = pack({"--launcher", second.string(), "--config",
              file("c.properties", "mainclassname=C\nembedjar=true\n").string(), "--jar", file("c.jar", jarB).string(),
              "-o", third.string()});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    seen = probeRun(third);
    // The configuration is stored as written, with no keys of the earlier ones left over.
    EXPECT_EQ(seen["103.bin"], "mainclassname=C\nembedjar=true\n");
    EXPECT_EQ(seen["102.bin"], jarB);

    // An existing output is replaced as a whole.
    r = pack({"--launcher", third.string(), "--config", file("d.properties", "mainclassname=D\n").string(), "-o",
              second.string()});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(probeRun(second)["103.bin"], "mainclassname=D\n");

    // All three outputs are read without the packer's code, to count and compare their resources.
    const Carried a = readCarried(readFile(first)), b = readCarried(readFile(second)), c = readCarried(readFile(third));
    // The third pack again carries an archive, so it has as many resources as the first.
    EXPECT_EQ(c.resources.size(), a.resources.size());
    // The archive's file name goes with the archive.
    EXPECT_EQ(b.resources.size(), a.resources.size() - 1);
    // "JAVA" 106 holds the archive's file name as given to --jar, without its directory.
    EXPECT_EQ(a.resources.at("JAVA/106"), "a.jar");
    EXPECT_EQ(b.resources.count("JAVA/106"), 0u);
    EXPECT_EQ(c.resources.at("JAVA/106"), "c.jar");
    EXPECT_EQ(b.resources.at("JAVA/102"), kEmptyZip);
    // "JAVA" 104 always follows "JAVA" 102, even when 102 holds only the empty ZIP record.
    EXPECT_EQ(a.resources.at("JAVA/104"), digestOf(jarA));
    EXPECT_EQ(b.resources.at("JAVA/104"), digestOf(kEmptyZip));
    EXPECT_EQ(c.resources.at("JAVA/104"), digestOf(jarB));
    // Section counts and checksums exist only in PE files.
    if (windows) {
        // The resource section packed before is rebuilt in place, not added again.
        EXPECT_EQ(b.sections, a.sections);
        EXPECT_EQ(c.sections, a.sections);
        EXPECT_EQ(c.storedChecksum, c.computedChecksum);
    }
}

// The real launcher is packed with an icon. Its own manifest must survive, and on Windows the icon
// becomes one group and two images.
TEST_F(Packing, TheLauncherKeepsItsManifestAndTakesTheIcon) {
    const std::string config = "mainclassname=demo.Main\nembedjar=true\n";
    const std::string jar = makeJar("app");
    const std::string ico = readFile(fs::path(sourceDir) / "tests/pack/app.ico");
    const fs::path packed = dir / exe("MyApp");
    const RunResult r = pack({"--launcher", launcher, "--config", file("app.properties", config).string(), "--jar",
                              file("app.jar", jar).string(), "--icon",
                              (fs::path(sourceDir) / "tests/pack/app.ico").string(), "-o", packed.string()});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // The bare launcher's resources, to compare the packed one against.
    const Carried before = readCarried(readFile(launcher));
    const Carried after = readCarried(readFile(packed));
    EXPECT_EQ(after.resources.at("JAVA/103"), config);
    EXPECT_EQ(after.resources.at("JAVA/102"), jar);
    if (!windows) {
        // A native launcher takes no icon. The packer warns and still packs, with no icon
        // resources.
        EXPECT_NE(r.errors.find("WARNING: the native launcher has no icon"), std::string::npos) << r.errors;
        // Configuration, archive, its digest and its name.
        EXPECT_EQ(after.resources.size(), 4u);
        EXPECT_EQ(after.resources.at("JAVA/106"), "app.jar");
        return;
    }
    EXPECT_EQ(r.errors, "");
    // The bare launcher's manifest is checked first, so that keeping it unchanged means something.
    const std::string& manifest = before.resources.at("24/1");
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);  // Windows 10 and 11
    EXPECT_EQ(after.resources.at("24/1"), manifest);
    // The manifest keeps its language, while the Java resources are written with language 0.
    EXPECT_EQ(after.languages.at("24/1"), before.languages.at("24/1"));
    EXPECT_EQ(after.languages.at("JAVA/103"), 0u);
    // The group lists both images with their resource ids in place of file offsets.
    const std::string& group = after.resources.at("14/1");
    // An icon group has a 6-byte header and 14-byte entries, against the icon file's 16-byte
    // entries: each entry's last 4-byte offset becomes a 2-byte resource id. Two images give 6 + 2
    // * 14 = 34 bytes.
    ASSERT_EQ(group.size(), 6u + 2 * 14);
    EXPECT_EQ(group.substr(0, 6), ico.substr(0, 6));
    for (std::uint32_t i = 0; i < 2; ++i) {
        // The first 12 bytes of each entry (size, colours, planes, bit count, byte count) are
        // copied from the file unchanged.
        EXPECT_EQ(group.substr(6 + 14 * i, 12), ico.substr(6 + 16 * i, 12));
        EXPECT_EQ(u16(group, 6 + 14 * i + 12), i + 1);
        // Each image's bytes come from the icon file at its entry's offset (+12) and size (+8) and
        // are stored as type 3 with ids 1 and 2.
        EXPECT_EQ(after.resources.at("3/" + std::to_string(i + 1)),
                  ico.substr(u32(ico, 6 + 16 * i + 12), u32(ico, 6 + 16 * i + 8)));
    }
    EXPECT_EQ(after.storedChecksum, after.computedChecksum);
}

// debug-tail.exe: a small PE carrying the mark, with a COFF symbol table behind its sections and a
// debug directory entry whose data lies in that symbol table. The new resource section goes in
// front of those bytes, so both file offsets must follow them.
TEST_F(Packing, DataBehindTheSectionsMovesWithTheOffsetsThatPointAtIt) {
    // The fixture is the small PE in the source tree.
    const fs::path fixture = fs::path(sourceDir) / "tests/pack/debug-tail.exe";
    const fs::path packed = dir / "debug-tail-packed.exe";
    // A configuration larger than the old resource section, so that what follows it has to move.
    const std::string config = "a=" + std::string(3000, 'x') + "\n";
    const RunResult r = pack(
        {"--launcher", fixture.string(), "--config", file("c.properties", config).string(), "-o", packed.string()});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const std::string in = readFile(fixture), out = readFile(packed);
    // The header offsets come from the input. The output's headers sit at the same offsets, since
    // only the section count and pointers may change.
    const std::size_t pe = u32(in, 0x3c), opt = pe + 24, table = opt + u16(in, pe + 20);
    // Its resource section is the last one, so it is rebuilt in place, in front of the symbols.
    ASSERT_EQ(u16(out, pe + 6), u16(in, pe + 6));

    // PointerToSymbolTable and NumberOfSymbols are in the file header at pe + 12 and pe + 16, and
    // each symbol is 18 bytes.
    const std::uint32_t symbolsIn = u32(in, pe + 12), symbolsOut = u32(out, pe + 12);
    const std::uint32_t symbolBytes = u32(in, pe + 16) * 18;
    // The string table follows the symbols, and its first 4 bytes give its size.
    const std::uint32_t stringBytes = u32(in, symbolsIn + symbolBytes);
    EXPECT_GT(symbolsOut, symbolsIn);
    // The symbols and string table are moved as one block, byte for byte.
    EXPECT_EQ(out.substr(symbolsOut, symbolBytes + stringBytes), in.substr(symbolsIn, symbolBytes + stringBytes));

    // The debug directory itself stays where it is; its data pointer follows the moved bytes.
    const std::uint32_t debugRva = u32(in, opt + 112 + 6 * 8);
    // The debug directory's RVA is turned into a file offset, as readCarried's offsetOf does.
    std::size_t entry = 0;
    for (std::size_t i = 0; i < u16(in, pe + 6); ++i) {
        const std::size_t h = table + 40 * i;
        if (debugRva >= u32(in, h + 12) && debugRva < u32(in, h + 12) + u32(in, h + 16))
            entry = u32(in, h + 20) + debugRva - u32(in, h + 12);
    }
    ASSERT_NE(entry, 0u);
    // A debug directory entry's PointerToRawData is at +24 and is a file offset, so it must move
    // with the bytes it points at.
    const std::uint32_t dataIn = u32(in, entry + 24), dataOut = u32(out, entry + 24);
    // Both pointers move by the same amount, as the data moved as one block.
    EXPECT_EQ(dataOut - dataIn, symbolsOut - symbolsIn);
    // The 32 bytes at the new pointer are the debug data that was at the old one.
    EXPECT_EQ(out.substr(dataOut, 32), in.substr(dataIn, 32));

    const Carried carried = readCarried(out);
    EXPECT_EQ(carried.resources.at("JAVA/103"), config);
    // The manifest of the fixture is kept unchanged.
    EXPECT_EQ(carried.resources.at("24/1"), readCarried(in).resources.at("24/1"));
    EXPECT_EQ(carried.storedChecksum, carried.computedChecksum);
}

// The Java properties and the working directory come only from an executable that carries an
// archive; without --jar the packer gives it an empty one, so they reach the VM all the same.
TEST_F(Packing, JavaPropertiesReachTheVmWithAndWithoutAnArchive) {
    // The configuration names the archive on the class path but does not set embedjar.
    const std::string config =
        "mainclassname=demo.Main\nclasspath=app.jar\njavapropertiescount=1\n"
        "javaproperty_name_0=rt.prop\njavaproperty_value_0=set\n";
    const fs::path properties = file("app.properties", config);
    const fs::path jar = file("app.jar", makeJar("beside"));
    // The same configuration is packed once with --jar and once without.
    for (const bool withJar : {true, false}) {
        SCOPED_TRACE(withJar ? "with --jar" : "without --jar");
        const fs::path packed = dir / exe(withJar ? "with-jar" : "without-jar");
        std::vector<std::string> args = {"--launcher", probe, "--config", properties.string(), "-o", packed.string()};
        if (withJar) args.insert(args.end(), {"--jar", jar.string()});
        const RunResult r = pack(args);
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        auto seen = probeRun(packed);
        EXPECT_EQ(seen["102.bin"], withJar ? makeJar("beside") : kEmptyZip);
        // embedjar is not set, so the store reports embedded=false in both runs.
        EXPECT_EQ(seen["store.txt"], "mainclassname=demo.Main\nembedded=false\nlastError=\n");
        // The newlines around the option mean it must be a whole line among others, not only part
        // of one.
        EXPECT_NE(seen["vm-options.txt"].find("\n-Drt.prop=set\n"), std::string::npos) << seen["vm-options.txt"];
    }
}

// Without --jar, embedjar=true draws a warning but the pack still succeeds.
TEST_F(Packing, EmbedJarWithoutArchiveWarnsAndStillPacks) {
    const fs::path packed = dir / exe("warned");
    // A blank line before the key hides it neither from the packer nor from the launcher.
    for (const std::string text : {"embedjar=true\n", "mainclassname=rob.App\n\nembedjar=true\n"}) {
        SCOPED_TRACE(text);
        const RunResult r = pack(
            {"--launcher", probe, "--config", file("app.properties", text).string(), "-o", packed.string()});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.errors.find("karvelo-pack: WARNING: the configuration"), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find("sets embedjar=true but no --jar is given"), std::string::npos) << r.errors;
        auto seen = probeRun(packed);
        EXPECT_EQ(seen["103.bin"], text);
        // The launcher still reads embedjar=true, whether or not an archive was packed.
        EXPECT_NE(seen["store.txt"].find("\nembedded=true\n"), std::string::npos) << seen["store.txt"];
    }
}

// The version options become the executable's VERSIONINFO; packing again with them replaces it,
// without them keeps it.
TEST_F(Packing, VersionOptionsWriteTheVersionInformationAndRepackingReplacesIt) {
    // The Windows launcher of this build, or the small PE fixture where the launcher is native.
    const std::string pe = windows ? launcher : (fs::path(sourceDir) / "tests/pack/debug-tail.exe").string();
    // The same configuration serves every pack below.
    const fs::path config = file("app.properties", "mainclassname=demo.Main\n");
    const fs::path first = dir / "MyApp.exe", second = dir / "Renamed.exe", third = dir / "Kept.exe";
    RunResult r = pack({"--launcher", pe, "--config", config.string(), "--product-name", "My App", "--product-version",
                        "1.2.3", "--file-version", "1.2.3.45", "--company", "Example Ltd", "--description",
                        "My App, the launcher", "--copyright", "(c) 2026 Example Ltd", "-o", first.string()});
    // Every version option is given, so every string of the table is checked.
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    Carried carried = readCarried(readFile(first));
    // There is exactly one version resource (type 16, id 1).
    ASSERT_EQ(carried.resources.count("16/1"), 1u);
    // 0x409 is the language id of US English.
    EXPECT_EQ(carried.languages.at("16/1"), 0x409u);
    VersionSeen seen = readVersion(carried.resources.at("16/1"));
    EXPECT_EQ(seen.fileVersion, "1.2.3.45");
    // "1.2.3" fills the fixed part with a zero fourth number, while the string keeps the text as
    // given.
    EXPECT_EQ(seen.productVersion, "1.2.3.0");
    // OriginalFilename is not an option: it is taken from the output's file name.
    EXPECT_EQ(seen.strings, (std::map<std::string, std::string>{{"CompanyName", "Example Ltd"},
                                                                {"FileDescription", "My App, the launcher"},
                                                                {"FileVersion", "1.2.3.45"},
                                                                {"LegalCopyright", "(c) 2026 Example Ltd"},
                                                                {"OriginalFilename", "MyApp.exe"},
                                                                {"ProductName", "My App"},
                                                                {"ProductVersion", "1.2.3"}}));

    // Packed again with one version: it gives both numbers, and nothing of the old strings stays.
    r = pack({"--launcher", first.string(), "--config", config.string(), "--product-version", "2.0-beta", "-o",
              second.string()});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    carried = readCarried(readFile(second));
    // Type 16 appears once; packing again replaces the resource rather than adding a second one.
    EXPECT_EQ(std::count_if(carried.resources.begin(), carried.resources.end(),
                            [](const auto& e) { return e.first.rfind("16/", 0) == 0; }),
              1);
    seen = readVersion(carried.resources.at("16/1"));
    // With only --product-version, its leading numbers "2.0" fill both fixed versions, and "-beta"
    // stays only in the strings.
    EXPECT_EQ(seen.fileVersion, "2.0.0.0");
    EXPECT_EQ(seen.productVersion, "2.0.0.0");
    EXPECT_EQ(seen.strings,
              (std::map<std::string, std::string>{
                  {"FileVersion", "2.0-beta"}, {"OriginalFilename", "Renamed.exe"}, {"ProductVersion", "2.0-beta"}}));

    // Without version options the version information stays as it was.
    ASSERT_EQ(pack({"--launcher", second.string(), "--config", config.string(), "-o", third.string()}).exitCode, 0);
    // Without version options the resource is copied byte for byte.
    EXPECT_EQ(readCarried(readFile(third)).resources.at("16/1"), carried.resources.at("16/1"));

    // Versions the packer must refuse, each with the words its error must contain.
    const struct {
        const char* version;
        const char* message;
    } bad[] = {{"beta", "--file-version beta does not start with a version number"},
               {"1.2.3.4.5", "--file-version 1.2.3.4.5 has more than four numbers"},
               {"1.70000", "--file-version 1.70000 has a number above 65535"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.version);
        r = pack({"--launcher", pe, "--config", config.string(), "--file-version", b.version, "-o",
                  (dir / "bad.exe").string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.errors.find(b.message), std::string::npos) << r.errors;
        // A refused version leaves no output behind.
        EXPECT_FALSE(fs::exists(dir / "bad.exe"));
    }
}

// Raw DEFLATE streams of the three block kinds, and damaged ones: each inflates to the bytes it
// holds or is refused, never read past.
TEST(Inflate, InflatesEachBlockKindAndRefusesDamagedData) {
    // Twelve manifest-like lines, the text the dynamic-code block must inflate to.
    const std::string dynamicText = [] {
        std::string t;
        for (int i = 0; i < 12; ++i)
            t += "Add-Opens: java.base/java.lang" + std::to_string(i) + " java.desktop/sun.awt" +
                 std::to_string(i * 7 % 13) + "\r\n";
        return t;
    }();
    const std::string dynamicBlock(
        "\x85\xd2\xcb\x09\x80\x30\x10\x04\xd0\xbb\x60\x0f\x36\xe0\x27\xfe\xf5\x66\x05\xd6\xb0\x92\x20\xa8\x44\x21\x7e"
        "\xda\x57\xf4\x3a\x38\xb7\x65\xe1\xb1\xb0\x33\x9d\xd6\x61\xbf\x19\xeb\xda\x60\x92\x53\xa2\x41\x9c\x89\xdf\x69"
        "\x11\x3b\x26\xdf\x52\x1b\x37\xef\xeb\x16\xbb\xc3\x46\x72\xed\x89\xef\x75\xbf\x4c\x41\x56\x31\x96\x42\xa6\x18"
        "\xcb\x20\xab\x19\xcb\x21\x4b\x19\x2b\x20\x6b\x18\x2b\x21\xcb\x18\xab\xf0\x4b\x68\x02\x35\x74\x39\x63\x0d\x3e"
        "\x47\x23\x50\xb8\x28\x05\x75\xb8\x29\xea\x49\xe1\x06",
        121);
    const std::string fixedBlock("\xcb\x48\xcd\xc9\xc9\x57\xc8\x40\x27\x01", 10);
    // One stream to inflate, the most bytes it may give, and either the bytes it must give or part
    // of the message it must be refused with.
    const struct {
        const char* what;
        std::string stream;
        std::size_t limit;
        // limit is the most bytes inflate may give before it refuses the stream.
        std::string inflated;  // "" with `refusal` set
        std::string refusal;
    } cases[] = {
        {"a stored block",
         std::string("\x01\x03\x00\xfc\xff"
                     "abc",
                     8),
         100, "abc", ""},
        {"a fixed-code block", fixedBlock, 100, "hello hello hello hello", ""},
        {"a dynamic-code block", dynamicBlock, 1000, dynamicText, ""},
        {"cut off", dynamicBlock.substr(0, 60), 1000, "", "the data ends inside a block"},
        {"nothing at all", "", 100, "", "the data ends inside a block"},
        {"the reserved block type", "\x07", 100, "", "reserved type 3"},
        {"a stored length without its complement",
         std::string("\x01\x03\x00\x00\x00"
                     "abc",
                     8),
         100, "", "its complement differ"},
        {"a stored block longer than the data",
         std::string("\x01\x09\x00\xf6\xff"
                     "abc",
                     8),
         100, "", "runs past the end"},
        // A fixed block whose first code is a match: nothing before it to copy.
        {"a distance before the start", std::string("\x03\x02", 2), 100, "", "back past the start"},
        {"more than the limit", fixedBlock, 22, "", "more than 22 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The stream is passed as a view over the string's bytes, so inflate sees exactly
        // stream.size() bytes.
        const pack::ByteView in{reinterpret_cast<const unsigned char*>(c.stream.data()), c.stream.size()};
        try {
            // A case must either inflate or throw PackError. A case with no refusal text that
            // throws fails at the check in the catch.
            const pack::Bytes out = pack::inflate(in, c.limit);
            EXPECT_EQ(c.refusal, "");
            EXPECT_EQ(std::string(out.begin(), out.end()), c.inflated);
        } catch (const pack::PackError& e) {
            EXPECT_NE(c.refusal, "") << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
    }
}

// The manifest's main section as the JDK reads it: names in any case, continuation lines (a line of
// the 72-byte rule cut in the middle of a word or of a UTF-8 character), any line end.
TEST(ManifestAttributes, JoinContinuationLinesAndEndAtTheMainSection) {
    // Each text with the main-section attributes it must give, their names lower-cased.
    const struct {
        const char* what;
        std::string text;
        std::map<std::string, std::string> attributes;
    } cases[] = {
        {"CR LF, a value cut mid-word",
         "Manifest-Version: 1.0\r\nAdd-Opens: java.base/java.lang java.desktop/sun.a\r\n wt\r\n\r\nName: x\r\n"
         "Main-Class: not.This\r\n",
         {{"manifest-version", "1.0"}, {"add-opens", "java.base/java.lang java.desktop/sun.awt"}}},
        {"LF, names in other cases, the last of two wins",
         "main-CLASS: a.B\nMAIN-class: c.D\nClass-Path: lib/a.jar\n  lib/b.jar\n",
         {{"main-class", "c.D"}, {"class-path", "lib/a.jar lib/b.jar"}}},
        {"CR alone, a UTF-8 character cut in two, no final line end",
         "Implementation-Title: Zo\xc3\r \xab app\rMain-Class: demo.Main",
         {{"implementation-title", "Zo\xc3\xab app"}, {"main-class", "demo.Main"}}},
        {"lines that are no attribute", "no colon here\n: no name\nMain-Class: m.M\n", {{"main-class", "m.M"}}},
    };
    // The whole attribute map is compared, so an extra or missing attribute fails as much as a
    // wrong value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pack::manifestMainAttributes(
                      pack::ByteView{reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size()}),
                  c.attributes);
    }
}

// --show on a packed launcher tells each item the packer wrote, and on the bare launcher that it
// carries no configuration and no archive. `target` is this build's launcher or the 32-bit one.
void Packing::checkShownLauncher(const std::string& target) {
    // The CR LF after embedjar=true checks that --show prints the configuration byte for byte.
    const std::string config = "mainclassname=demo.Main\nembedjar=true\r\nskel_Debug=0\n";
    const std::string jar = makeJar("shown");
    const fs::path jarFile = dir / "shown.jar";
    writeFile(dir / "shown.properties", config);
    writeFile(jarFile, jar);
    const fs::path ico = fs::path(sourceDir) / "tests/pack/app.ico";
    const std::string targetBytes = readFile(target);
    // Whether the target is a PE file decides which expected lines apply.
    const bool pe = targetBytes.compare(0, 2, "MZ") == 0;
    const fs::path packed = dir / (pe ? "Shown.exe" : "shown");
    // run is called directly, not through pack, and no output file is given, so the packer's
    // standard output goes to the test's own.
    const RunResult packing =
        run(packer,
            {"--launcher", target, "--config", (dir / "shown.properties").string(), "--jar", jarFile.string(), "--icon",
             ico.string(), "--product-name", "Shown App", "--product-version", "1.2.3", "--file-version", "1.2.3.45",
             "--company", "Example Ltd", "-o", packed.string()},
            dir / "pack-errors.txt");
    ASSERT_EQ(packing.exitCode, 0) << packing.errors;

    const RunResult r = show(packed);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    // The printout is split into its key lines and the configuration text.
    const Shown shown = parseShown(r.output);
    std::string digest;
    if (windows) {
        // sha256sum is not at hand under Wine; the digest code is checked against the standard's in its own test.
        digest = format::sha256Hex(reinterpret_cast<const unsigned char*>(jar.data()), jar.size());
    } else {
        // On other systems the digest is checked against sha256sum.
        const RunResult sum = run("sha256sum", {jarFile.string()}, dir / "sum-errors.txt", dir / "sum.txt");
        ASSERT_EQ(sum.exitCode, 0) << sum.errors;
        // sha256sum prints the 64 hex digits first, then the file name.
        digest = sum.output.substr(0, 64);
    }
    // The expected lines are compared as a whole map, so any line --show adds or leaves out fails
    // the test.
    std::map<std::string, std::string> expected = {
        {"file", packed.string()},
        {"launcher", "yes"},
        {"archive", std::to_string(jar.size()) + " bytes"},
        {"archive sha256", digest},
        {"archive digest resource", digest},
        {"archive name", "shown.jar"},
        {"splash", "none"},
        {"signed", "no"},
        {"runtime url", "none"},
        {"runtime sha256", "none"},
        {"configuration", std::to_string(config.size()) + " bytes, as stored:"},
    };
    if (pe) {
        // The target's optional-header magic decides which format name is expected.
        const bool plus = u16(targetBytes, u32(targetBytes, 0x3c) + 24) == 0x20b;
        expected.insert({
            {"format", plus ? "PE32+ (Windows, x86-64)" : "PE32 (Windows, x86)"},
            {"subsystem", "windows"},
            {"icons", iconSizes(readFile(ico))},
            {"version", "file 1.2.3.45, product 1.2.3.0"},
            {"version CompanyName", "Example Ltd"},
            {"version FileVersion", "1.2.3.45"},
            {"version OriginalFilename", "Shown.exe"},
            {"version ProductName", "Shown App"},
            {"version ProductVersion", "1.2.3"},
            {"manifest", std::to_string(readCarried(targetBytes).resources.at("24/1").size()) + " bytes"},
            {"manifest level", "asInvoker"},
            {"manifest dpiAware", "true/pm"},
            {"manifest dpiAwareness", "PerMonitorV2, PerMonitor"},
            {"manifest activeCodePage", "UTF-8"},
            {"manifest commonControls", "6.0.0.0"},
            {"manifest longPathAware", "true"},
        });
    } else {
        // The machine's name depends on where the native build runs.
        const std::string format = shown.lines.count("format") ? shown.lines.at("format") : "";
        // Only the fixed start of the native format line is checked; the rest of it is then
        // expected as printed.
        EXPECT_EQ(format.rfind("ELF 64-bit (native, ", 0), 0u) << format;
        expected.insert({{"format", format},
                         {"subsystem", "none (a native executable)"},
                         {"icons", "none"},
                         {"version", "none"},
                         {"manifest", "none"}});
    }
    // Every key line --show printed must match the expected map exactly.
    EXPECT_EQ(shown.lines, expected);
    // The configuration must come back byte for byte, CR LF included.
    EXPECT_EQ(shown.configuration, config);

    if (pe) {
        // A certificate table appended as a signing tool does (WIN_CERTIFICATE: length, revision
        // 2.0, PKCS#7 type), the certificate directory entry pointing at it.
        std::string signedBytes = readFile(packed);
        // The file is padded to a multiple of 8, so the certificate table starts on an 8-byte
        // boundary.
        signedBytes.resize((signedBytes.size() + 7) / 8 * 8, '\0');
        const std::size_t table = signedBytes.size();
        // The first 4 bytes give the table's length, 24 = 8 header bytes + 16 bytes of content,
        // the same length the directory entry is given below.
        signedBytes += std::string("\x18\0\0\0\0\x02\x02\0", 8) + std::string(16, '\x30');
        const std::size_t opt = u32(signedBytes, 0x3c) + 24;
        // The certificate table is data directory 4, and its address field holds a file offset,
        // not an RVA.
        const std::size_t directory = opt + (u16(signedBytes, opt) == 0x20b ? 112 : 96) + 4 * 8;
        put32(signedBytes, directory, static_cast<std::uint32_t>(table));
        put32(signedBytes, directory + 4, 24);
        writeFile(dir / "Signed.exe", signedBytes);
        const RunResult s = show(dir / "Signed.exe");
        ASSERT_EQ(s.exitCode, 0) << s.errors;
        // --show reports a certificate table by its length; it does not check the certificate.
        EXPECT_EQ(parseShown(s.output).lines["signed"], "yes (a certificate table of 24 bytes; not verified here)");
    }

    // The launcher as built: nothing packed into it yet.
    const RunResult bare = show(target);
    ASSERT_EQ(bare.exitCode, 0) << bare.errors;
    const Shown bareShown = parseShown(bare.output);
    EXPECT_EQ(bareShown.lines.at("archive"), "none");
    EXPECT_EQ(bareShown.lines.at("archive digest resource"), "none");
    // Without "JAVA" 106 the archive's copy gets the default name app.jar.
    EXPECT_EQ(bareShown.lines.at("archive name"), "none (the copy is named app.jar)");
    EXPECT_EQ(bareShown.lines.at("splash"), "none");
    EXPECT_EQ(bareShown.lines.at("configuration"), "none");
    EXPECT_EQ(bareShown.lines.at("launcher"), "yes");
    // The bare PE launcher already has the GUI subsystem.
    EXPECT_EQ(bareShown.lines.at("subsystem"), pe ? "windows" : "none (a native executable)");
}

// `launcherFile` (a PE or native executable) with its "JAVA"-like resources replaced by `resources`,
// written with the packer's own writers: executables no packing makes, to see which resources the
// launcher's lookup takes.
struct CraftedResource {
    // The resource's type is stored as a name, such as "JAVA" or "java".
    std::string type;
    std::uint32_t id;
    std::uint16_t language;
    std::string bytes;
};

// Resources are written with the packer's own writers, so executables can hold what no packing
// would produce.
std::string craftExecutable(const std::string& launcherFile, const std::vector<CraftedResource>& resources) {
    const std::string bytes = readFile(launcherFile);
    const pack::ByteView view{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    std::vector<pack::Resource> list;
    auto add = [&](const CraftedResource& c) {
        pack::Resource r;
        r.type = pack::ResourceName::name(c.type);
        r.name = pack::ResourceName::number(c.id);
        r.language = c.language;
        r.data = pack::ByteView{reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()};
        list.push_back(r);
    };
    pack::Pieces out;
    if (bytes.compare(0, 2, "MZ") == 0) {
        const pack::PeImage image(view);
        // A PE keeps its resources with numbered types, such as its manifest and icons. Every
        // resource with a named type, "JAVA" included, is dropped, so only the crafted ones
        // remain.
        for (const pack::Resource& r : image.readResources())
            if (!r.type.named) list.push_back(r);
        for (const CraftedResource& c : resources) add(c);
        std::vector<std::string> notes;
        // The GUI subsystem is asked for. The writer's notes are not looked at.
        image.rebuild(list, pack::kSubsystemWindowsGui, out, notes);
    } else {
        const pack::NativeImage image(view);
        // For a native file the list holds only the crafted resources.
        for (const CraftedResource& c : resources) add(c);
        image.rebuild(list, out);
    }
    std::string crafted;
    // The writer's output comes as pieces, joined here into one file.
    for (const auto& p : out.list()) crafted.append(reinterpret_cast<const char*>(p.data), p.size);
    return crafted;
}

// --show reports the archive and the configuration the launcher of that format finds: natively the
// trailer's first entry of exactly "JAVA" and the id; on Windows the resource loader's lookup, which
// upper-cases the type asked for and compares it with the stored names as they are, and takes the
// language-neutral version first.
TEST_F(Packing, ShowReportsTheResourcesTheLauncherOfThatFormatUses) {
    // Two configurations that differ, so the test can tell which one was read.
    const std::string config = "mainclassname=Upper\n", other = "mainclassname=lower\n";
    struct Case {
        const char* what;
        std::vector<CraftedResource> resources;
        std::string only;  // "native" or "pe" for what only that format can hold
    };
    const std::vector<Case> cases = {
        {"lower-case type first",
         {{"java", 102, 0, "LOWER"}, {"JAVA", 102, 0, "UPPER"}, {"java", 103, 0, other}, {"JAVA", 103, 0, config}},
         ""},
        {"upper-case type first",
         {{"JAVA", 102, 0, "UPPER"}, {"java", 102, 0, "LOWER"}, {"JAVA", 103, 0, config}, {"java", 103, 0, other}},
         ""},
        {"only other spellings", {{"Java", 102, 0, "MIXED"}, {"java", 103, 0, other}}, ""},
        {"the same resource twice", {{"JAVA", 102, 0, "FIRST"}, {"JAVA", 102, 0, "SECOND"}}, "native"},
        {"a neutral and a German version", {{"JAVA", 102, 1031, "GERMAN"}, {"JAVA", 102, 0, "NEUTRAL"}}, "pe"},
    };
    // The probe's format decides which format-only cases run.
    const bool pe = readFile(probe).compare(0, 2, "MZ") == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that only one format can hold is skipped for the other.
        if (!c.only.empty() && c.only != (pe ? "pe" : "native")) continue;
        const fs::path crafted = dir / exe("crafted");
        writeFile(crafted, craftExecutable(probe, c.resources));
        // The crafted file takes the probe's permissions, so it can be run.
        fs::permissions(crafted, fs::status(probe).permissions());
        // What the launcher code itself reads is the reference; --show must report the same.
        auto seen = probeRun(crafted);
        const RunResult r = show(crafted);
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        const Shown shown = parseShown(r.output);
        // The probe writes 102.bin only when it found an archive. Otherwise --show must say none.
        if (seen.count("102.bin")) {
            const std::string& archive = seen["102.bin"];
            EXPECT_EQ(shown.lines.at("archive"), std::to_string(archive.size()) + " bytes") << archive;
            // The digest must match what the launcher reads. For the duplicate and language cases,
            // that shows which copy --show took.
            EXPECT_EQ(shown.lines.at("archive sha256"),
                      format::sha256Hex(reinterpret_cast<const unsigned char*>(archive.data()), archive.size()))
                << "the launcher reads " << archive;
        } else {
            EXPECT_EQ(shown.lines.at("archive"), "none");
        }
        if (seen.count("103.bin")) {
            EXPECT_EQ(shown.configuration, seen["103.bin"]);
        } else {
            EXPECT_EQ(shown.lines.at("configuration"), "none");
        }
    }
}

TEST_F(Packing, ShowTellsWhatAPackedLauncherCarries) { checkShownLauncher(launcher); }

TEST_F(Packing, ShowTellsWhatAPacked32BitWindowsLauncherCarries) {
    // The 32-bit launcher is given only in the 64-bit Windows build.
    if (win32Launcher.empty()) GTEST_SKIP() << "only the 64-bit Windows build packs the 32-bit launcher";
    if (!fs::exists(win32Launcher)) GTEST_SKIP() << "no 32-bit launcher at " << win32Launcher << ": build win32";
    checkShownLauncher(win32Launcher);
}

// A configuration that sets skel_Console to a non-zero number, read as the launcher reads it,
// makes a console program of a Windows launcher; any other makes a windowed one. Each case packs
// the previous output again, so the mark is switched both ways.
TEST_F(Packing, ConsoleConfigurationsMakeConsolePrograms) {
    // The Windows launcher of this build, or the small PE fixture where the launcher is native.
    const std::string pe = windows ? launcher : (fs::path(sourceDir) / "tests/pack/debug-tail.exe").string();
    // Subsystem 3 is the Windows console and 2 the windowed GUI. A value counts if it starts with
    // a non-zero number after any blanks: " 7 windows" and -1 make a console, "yes" does not. Of
    // two settings the last one wins.
    const struct {
        const char* configuration;
        std::uint32_t subsystem;
    } cases[] = {
        {"mainclassname=A\nskel_Console=1\n", 3},
        {"mainclassname=A\n", 2},
        {"mainclassname=A\nskel_Console= 7 windows\n", 3},
        {"mainclassname=A\nskel_Console=0\n", 2},
        {"mainclassname=A\nskel_Console=-1\n", 3},
        {"mainclassname=A\nskel_Console=yes\n", 2},
        {"mainclassname=A\nskel_Console=1\nskel_Console=0\n", 2},
    };
    // Each round packs the previous output, so the subsystem must be switched both to console and
    // back.
    std::string previous = pe;
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration);
        const fs::path packed = dir / ("console-" + std::to_string(round++) + ".exe");
        const RunResult r = pack({"--launcher", previous, "--config", file("c.properties", c.configuration).string(),
                                  "-o", packed.string()});
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        const std::string bytes = readFile(packed);
        const std::size_t opt = u32(bytes, 0x3c) + 24;
        // The subsystem field is at +68 of the optional header, in both PE32 and PE32+.
        EXPECT_EQ(u16(bytes, opt + 68), c.subsystem);
        const Carried carried = readCarried(bytes);
        // The checksum must be correct again after the subsystem changes.
        EXPECT_EQ(carried.storedChecksum, carried.computedChecksum);
        EXPECT_EQ(parseShown(show(packed).output).lines["subsystem"], c.subsystem == 3 ? "console" : "windows");
        previous = packed.string();
    }
}

// --show must refuse a file that is no executable and name it in the error.
TEST_F(Packing, ShowRefusesWhatIsNoExecutableNamingIt) {
    const std::string launcherBytes = readFile(launcher);
    const struct {
        const char* what;
        fs::path path;
        std::string message;
    } cases[] = {
        {"a text file", file("notes.txt", "mainclassname=A\n"),
         "not an executable: neither a Windows (PE) nor an ELF file"},
        {"a missing file", dir / "missing.exe", "cannot read the executable"},
        {"a truncated launcher", file(exe("cut"), launcherBytes.substr(0, launcherBytes.size() / 3)), "(truncated?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = show(c.path);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.errors.find("karvelo-pack: error: "), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find(c.path.string()), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        // A refused --show prints nothing on standard output.
        EXPECT_EQ(r.output, "");
    }
}

// A splash image (PNG, GIF or JPEG, by its signature) travels as "JAVA" 105 and --show tells its
// kind and size; packing again without one drops it. Anything else is refused, naming the file.
TEST_F(Packing, SplashImageIsCarriedAndShownAndBadImagesAreRefused) {
    // The same configuration serves every splash case.
    const fs::path config = file("app.properties", "mainclassname=demo.Main\n");
    const struct {
        const char* kind;
        std::string bytes;
    } images[] = {{"PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)},
                  {"GIF", "GIF89a\x01\x00\x01\x00"},
                  {"JPEG", std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11)}};
    // Each image is packed over the previous output, so each pack must replace the earlier splash.
    std::string previous = probe;
    for (const auto& image : images) {
        SCOPED_TRACE(image.kind);
        const fs::path packed = dir / exe(std::string("splash-") + image.kind);
        const RunResult r = pack({"--launcher", previous, "--config", config.string(), "--splash",
                                  file("splash.img", image.bytes).string(), "-o", packed.string()});
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_EQ(readCarried(readFile(packed)).resources.at("JAVA/105"), image.bytes);
        // --show names the image's kind and its exact size.
        EXPECT_EQ(parseShown(show(packed).output).lines["splash"],
                  std::string(image.kind) + ", " + std::to_string(image.bytes.size()) + " bytes");
        previous = packed.string();
    }
    const fs::path repacked = dir / exe("no-splash");
    ASSERT_EQ(pack({"--launcher", previous, "--config", config.string(), "-o", repacked.string()}).exitCode, 0);
    // Packing without --splash drops the old image.
    EXPECT_EQ(readCarried(readFile(repacked)).resources.count("JAVA/105"), 0u);
    EXPECT_EQ(parseShown(show(repacked).output).lines["splash"], "none");

    const fs::path text = file("splash.txt", "not an image\n");
    const fs::path empty = file("empty.png", "");
    // Sparse, with a PNG signature: refused from its size, not read.
    const fs::path huge = file("huge.png", images[0].bytes);
    // 16 MiB + 1 = 16777217 bytes, one past the limit the error names.
    fs::resize_file(huge, (16u << 20) + 1);
    const fs::path directory = dir / "a-directory.png";
    fs::create_directories(directory);
    std::vector<std::pair<fs::path, std::string>> refused = {
        {text, "the splash image " + text.string() + " is not a PNG, GIF or JPEG image"},
        {empty, "the splash image " + empty.string() + " is not a PNG, GIF or JPEG image"},
        {huge, "the splash image " + huge.string() + " is too large: 16777217 bytes, 16777216 at most"},
        {directory, "cannot read the splash image " + directory.string() + ": it is a directory"},
    };
    if (!windows) {
        const fs::path fifo = dir / "fifo.png";
        // The FIFO is never opened for reading: a read would block until a writer came.
        ASSERT_EQ(std::system(("mkfifo '" + fifo.string() + "'").c_str()), 0);
        refused.push_back({fifo, "cannot read the splash image " + fifo.string() + ": it is not a regular file"});
    }
    const fs::path out = dir / exe("out");
    // The error file of earlier packs is removed, so the count covers only what a refused pack
    // might leave.
    fs::remove(dir / "pack-errors.txt");
    const auto filesBefore = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    for (const auto& [image, message] : refused) {
        SCOPED_TRACE(image.string());
        const RunResult r =
            pack({"--launcher", probe, "--config", config.string(), "--splash", image.string(), "-o", out.string()});
        // Removed again after each case, so the count below does not change.
        fs::remove(dir / "pack-errors.txt");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.errors.find("karvelo-pack: error: " + message), std::string::npos) << r.errors;
        EXPECT_FALSE(fs::exists(out));
        // The same number of entries as before: no output and no temporary file was left.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), filesBefore);
    }
}

// The JDK's own jar tool, of the JDK the build uses ("" when not found).
std::string jarTool() {
    // Without KARVELO_BUILD_DIR there is no jar tool, and the tests that need one fail their
    // ASSERT.
    const char* build = std::getenv("KARVELO_BUILD_DIR");
    if (!build) return "";
    std::ifstream cache(fs::path(build) / "CMakeCache.txt");
    // The CMake cache line has the form NAME:TYPE=value, so the path is whatever follows the first
    // '='.
    for (std::string line; std::getline(cache, line);)
        if (line.rfind("KARVELO_JDK_HOME:", 0) == 0) {
            const fs::path tool = fs::path(line.substr(line.find('=') + 1)) / "bin" / "jar";
            return fs::exists(tool) ? tool.string() : "";
        }
    return "";
}

// JARs made by the jar tool, stored and deflated, whose manifests carry what `java -jar` reads:
// the packer takes them into the configuration it stores, says so, and --no-manifest leaves it.
TEST_F(Packing, TheJarsManifestFillsInTheConfiguration) {
    if (windows) GTEST_SKIP() << "the JARs are made by the native JDK's jar tool";
    const std::string tool = jarTool();
    ASSERT_NE(tool, "") << "no jar tool in the build's JDK";
    // A 16-byte PNG start plus 40 bytes makes the 56 bytes the packer must report.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(40, 'p');
    const std::string gif = "GIF89a\x01\x00\x01\x00";
    fs::create_directories(dir / "content/demo");
    fs::create_directories(dir / "content/img");
    writeFile(dir / "content/demo/Main.txt", "class placeholder\n");
    writeFile(dir / "content/img/splash.png", png);
    // Add-Opens is longer than a manifest line: the jar tool cuts it into continuation lines.
    writeFile(dir / "manifest.txt",
              "Main-Class: demo.Main\n"
              "Add-Opens: java.base/java.lang java.desktop/sun.awt java.base/java.util java.base/java.util.concurrent\n"
              "Add-Exports: java.base/sun.nio.ch\n"
              "Enable-Native-Access: ALL-UNNAMED\n"
              "Class-Path: lib/a.jar lib/b%20c.jar\n"
              "SplashScreen-Image: img/splash.png\n");
    for (const char* kind : {"stored", "deflated"}) {
        // Both a stored and a deflated JAR are made, so the packer's reading of the manifest is
        // tried with and without inflating it.
        const std::string command = "'" + tool + "' --create " +
                                    (std::string(kind) == "stored" ? "--no-compress " : "") + "--file '" +
                                    (dir / (std::string(kind) + ".jar")).string() + "' --manifest '" +
                                    (dir / "manifest.txt").string() + "' -C '" + (dir / "content").string() + "' .";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // A Class-Path with an absolute entry, which the launcher takes as written.
    writeFile(dir / "absolute-manifest.txt", "Main-Class: demo.Main\nClass-Path: lib/a.jar /opt/shared/x.jar\n");
    const std::string absoluteJar = "'" + tool + "' --create --file '" + (dir / "absolute.jar").string() +
                                    "' --manifest '" + (dir / "absolute-manifest.txt").string() + "' -C '" +
                                    (dir / "content/demo").string() + "' .";
    ASSERT_EQ(std::system(absoluteJar.c_str()), 0) << absoluteJar;
    // What the manifest must add, in its order. Each Add-Opens and Add-Exports item becomes its
    // own option with =ALL-UNNAMED, and Enable-Native-Access becomes one option.
    const std::string options =
        "--add-opens java.base/java.lang=ALL-UNNAMED --add-opens java.desktop/sun.awt=ALL-UNNAMED "
        "--add-opens java.base/java.util=ALL-UNNAMED --add-opens java.base/java.util.concurrent=ALL-UNNAMED "
        "--add-exports java.base/sun.nio.ch=ALL-UNNAMED --enable-native-access=ALL-UNNAMED";
    // A case names the JAR, the configuration and any extra options. It also gives the text the
    // packer must append, the splash it must store, and parts of what it must print.
    const struct {
        const char* what;
        const char* jar;
        std::string config;
        std::vector<std::string> extra;
        // The configuration is stored as given, with these lines appended. An existing jvmoptions
        // line is not edited: the stored text instead gains a new jvmoptions line holding the old
        // value plus the additions.
        std::string added;  // the entries appended to the configuration
        std::string splash;
        // Parts of what the packer must print on standard output about what it took from the
        // manifest.
        std::vector<std::string> said;
    } cases[] = {
        {"embedded, nothing configured",
         "deflated",
         "embedjar=true\n",
         {},
         "mainclassname=demo.Main\njvmoptions=" + options + "\nclasspath=lib/a.jar;lib/b c.jar\n",
         png,
         {"karvelo-pack: from the manifest of " + (dir / "deflated.jar").string() +
              ": mainclassname=demo.Main (Main-Class)\n",
          "jvmoptions gains " + options, "classpath gains lib/a.jar;lib/b c.jar (Class-Path of the embedded JAR",
          "splash image img/splash.png, PNG, 56 bytes (SplashScreen-Image)"}},
        {"stored, own main class and options, not embedded, no final line end",
         "stored",
         "mainclassname=own.Main\njvmoptions=-Xss2m --add-opens=java.base/java.lang=ALL-UNNAMED\nclasspath=app.jar",
         {},
         "\njvmoptions=-Xss2m --add-opens=java.base/java.lang=ALL-UNNAMED " +
             options.substr(options.find(" --add-opens java.desktop") + 1) + "\n",
         png,
         {"jvmoptions gains --add-opens java.desktop/sun.awt=ALL-UNNAMED"}},
        {"only Enable-Native-Access missing",
         "deflated",
         "embedjar=true\nmainclassname=own.Main\njvmoptions=--add-opens java.base/java.lang=ALL-UNNAMED --add-opens "
         "java.desktop/sun.awt=ALL-UNNAMED --add-opens java.base/java.util=ALL-UNNAMED "
         "--add-opens=java.base/java.util.concurrent=ALL-UNNAMED --add-exports "
         "java.base/sun.nio.ch=ALL-UNNAMED\nclasspath=lib/a.jar;lib/b c.jar\n",
         {"--splash", file("own.gif", gif).string()},
         "jvmoptions=--add-opens java.base/java.lang=ALL-UNNAMED --add-opens java.desktop/sun.awt=ALL-UNNAMED "
         "--add-opens java.base/java.util=ALL-UNNAMED --add-opens=java.base/java.util.concurrent=ALL-UNNAMED "
         "--add-exports java.base/sun.nio.ch=ALL-UNNAMED --enable-native-access=ALL-UNNAMED\n",
         gif,
         {"jvmoptions gains --enable-native-access=ALL-UNNAMED (Enable-Native-Access)\n"}},
        {"--splash wins over SplashScreen-Image",
         "deflated",
         "mainclassname=own.Main\n",
         {"--splash", file("own.gif", gif).string()},
         "jvmoptions=" + options + "\n",
         gif,
         {"jvmoptions gains " + options + " (Add-Opens, Add-Exports, Enable-Native-Access)\n"}},
        {"--no-manifest", "stored", "embedjar=true\n", {"--no-manifest"}, "", "", {}},
        {"an absolute Class-Path entry is not said to be relative",
         "absolute",
         "embedjar=true\n",
         {},
         "mainclassname=demo.Main\nclasspath=lib/a.jar;/opt/shared/x.jar\n",
         "",
         {"classpath gains lib/a.jar (Class-Path of the embedded JAR, relative to the executable's directory)\n",
          "classpath gains /opt/shared/x.jar (Class-Path of the embedded JAR, absolute: used as written)\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path packed = dir / "manifest-packed";
        std::vector<std::string> args = {"--launcher", probe,
                                         "--config",   file("app.properties", c.config).string(),
                                         "--jar",      (dir / (std::string(c.jar) + ".jar")).string(),
                                         "-o",         packed.string()};
        // The extra options go after the standard ones, so they can override or add to them.
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = pack(args);
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        // What the packer took from the manifest goes to standard output, not standard error.
        EXPECT_EQ(r.errors.find("the manifest of"), std::string::npos) << r.errors;
        for (const std::string& said : c.said) EXPECT_NE(r.output.find(said), std::string::npos) << r.output;
        // With nothing to report the packer prints nothing.
        if (c.said.empty()) {
            EXPECT_EQ(r.output, "");
        }
        // The stored text is the configuration followed by the appended lines, so no byte of the
        // original is changed.
        const std::string stored = c.config + c.added;
        auto seen = probeRun(packed);
        EXPECT_EQ(seen["103.bin"], stored);
        EXPECT_EQ(parseShown(show(packed).output).configuration, stored);
        const Carried carried = readCarried(readFile(packed));
        // The splash stored is the one the case expects, or none.
        EXPECT_EQ(carried.resources.count("JAVA/105") ? carried.resources.at("JAVA/105") : "", c.splash);
        // The options reach the VM as the launcher reads them.
        if (c.added.find("jvmoptions") != std::string::npos) {
            // The added options must reach the VM, not just the stored text.
            EXPECT_NE(seen["vm-options.txt"].find("java.base/sun.nio.ch=ALL-UNNAMED"), std::string::npos)
                << seen["vm-options.txt"];
        }
    }
}

// With the real launcher and the build's JDK: the Add-Opens of the manifest reaches the VM, which
// then lets the application open java.lang as `java -jar` would; without the manifest it does not.
TEST_F(Packing, TheManifestsAddOpensReachesTheRealVm) {
    if (windows) GTEST_SKIP() << "natively, with the build's JDK";
    const std::string tool = jarTool();
    ASSERT_NE(tool, "") << "no jar tool in the build's JDK";
    const fs::path bin = fs::path(tool).parent_path();
    fs::create_directories(dir / "src/demo");
    // The program makes a private field of String accessible, which the VM allows only when
    // java.lang is opened to it.
    writeFile(dir / "src/demo/Main.java",
              "package demo;\npublic class Main {\n  public static void main(String[] a) throws Exception {\n"
              "    java.lang.reflect.Field f = String.class.getDeclaredField(\"value\");\n"
              "    f.setAccessible(true);\n    System.out.println(\"opened java.lang\");\n  }\n}\n");
    writeFile(dir / "manifest.txt", "Main-Class: demo.Main\nAdd-Opens: java.base/java.lang\n");
    const std::string build = "'" + (bin / "javac").string() + "' -d '" + (dir / "classes").string() + "' '" +
                              (dir / "src/demo/Main.java").string() + "' && '" + tool + "' --create --file '" +
                              (dir / "app.jar").string() + "' --manifest '" + (dir / "manifest.txt").string() +
                              "' -C '" + (dir / "classes").string() + "' .";
    // javac and the jar tool come from the same bin directory.
    ASSERT_EQ(std::system(build.c_str()), 0) << build;
    const fs::path jdkHome = bin.parent_path();
    // The JAR is packed with the manifest and again with --no-manifest.
    for (const bool manifest : {true, false}) {
        SCOPED_TRACE(manifest ? "with the manifest" : "--no-manifest");
        const fs::path packed = dir / "app";
        std::vector<std::string> args = {
            "--launcher",
            launcher,
            "--config",
            file("app.properties", std::string("embedjar=true\nskel_Console=1\njvmsearch=javahome\n") +
                                       (manifest ? "" : "mainclassname=demo.Main\n"))
                .string(),
            "--jar",
            (dir / "app.jar").string(),
            "-o",
            packed.string()};
        // With --no-manifest the main class must come from the configuration, so the case without
        // the manifest sets it there.
        if (!manifest) args.push_back("--no-manifest");
        ASSERT_EQ(pack(args).exitCode, 0);
        // jvmsearch=javahome in the configuration makes JAVA_HOME choose the build's VM.
        const std::string command = "JAVA_HOME='" + jdkHome.string() + "' '" + packed.string() + "' >'" +
                                    (dir / "app-output.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        const std::string output = readFile(dir / "app-output.txt");
        if (manifest) {
            EXPECT_EQ(status, 0) << output;
            EXPECT_NE(output.find("opened java.lang"), std::string::npos) << output;
        } else {
            // Only the VM's refusal is checked here, not the exit status.
            EXPECT_NE(output.find("does not \"opens java.lang\" to unnamed module"), std::string::npos) << output;
        }
    }
}

// Inputs crafted or mistaken to make the packer hang, blow up, damage a file or keep stale bytes:
// each is refused with the file's name and the reason, and nothing is written.
// The JAR's file name travels as "JAVA" 106, the name its copy gets; a name that could lead the copy
// out of its directory, or that a system refuses, stops packing.
TEST_F(Packing, TheJarsFileNameIsCarriedAndBadNamesAreRefused) {
    const fs::path config = file("name.properties", "mainclassname=A\nembedjar=true\n");
    const std::string jar = makeJar("named");
    fs::create_directories(dir / "names");
    // Blanks, parentheses and dots within the name are kept and must be accepted.
    const fs::path good = dir / "names" / "ant-launcher 1.10 (x).jar";
    writeFile(good, jar);
    const fs::path packed = dir / exe("named");
    RunResult r = pack({"--launcher", probe, "--config", config.string(), "--jar", good.string(), "-o", packed.string()});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(readCarried(readFile(packed)).resources.at("JAVA/106"), "ant-launcher 1.10 (x).jar");
    EXPECT_EQ(parseShown(show(packed).output).lines["archive name"], "ant-launcher 1.10 (x).jar");

    struct Case {
        const char* name;
        const char* problem;
        // Some names cannot be made as files in the Windows run; those cases run only on other
        // systems.
        bool windowsFile;  // a file of that name can be made under Wine
    };
    const Case cases[] = {
        {"app;v2.jar", "it holds ';', the Windows class path separator", true},
        {"app..jar", "it holds \"..\"", true},
        {"app:v2.jar", "it holds a control character or one of < > : \" | ? *, which Windows refuses in a file name", false},
        {"app\\v2.jar", "it holds a directory separator", false},
        {"app?.jar", "it holds a control character or one of < > : \" | ? *, which Windows refuses in a file name", false},
        {"app.jar.", "it ends with a dot or a blank, which Windows drops", false},
        {"app\tv2.jar", "it holds a control character or one of < > : \" | ? *, which Windows refuses in a file name", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of that name could not be created on Windows, so the case is skipped there.
        if (windows && !c.windowsFile) continue;
        const fs::path bad = dir / "names" / c.name;
        writeFile(bad, jar);
        const fs::path out = dir / exe("refused");
        r = pack({"--launcher", probe, "--config", config.string(), "--jar", bad.string(), "-o", out.string()});
        EXPECT_EQ(r.exitCode, 1);
        // The error names the file name and why it cannot name the copy.
        EXPECT_NE(r.errors.find(std::string("the archive's file name ") + c.name + " cannot name its copy: " + c.problem),
                  std::string::npos)
            << r.errors;
        // No output is written for a refused name.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(Packing, HarmfulInputsAreRefusedNamingTheFileAndTheReason) {
    const fs::path good = file("good.properties", "mainclassname=A\n");
    const fs::path out = dir / exe("out");
    // A damaged PE built from the fixture, with overlapping resource directories.
    const fs::path crafted = file(
        "crafted.exe", withOverlappingResourceDirectories(readFile(fs::path(sourceDir) / "tests/pack/debug-tail.exe")));
    // The bytes FF FE at the start mark little-endian UTF-16.
    const fs::path utf16 = file("utf16.properties", std::string("\xff\xfem\0a\0i\0n\0=\0A\0", 14));
    // "mainclassname=A" is 15 bytes long, so the NUL that follows it is at offset 15.
    const fs::path nul = file("zero-byte.properties", std::string("mainclassname=A\0B\n", 18));
    // An icon header with one image whose 16-byte entry is all zero, so its size is 0.
    const fs::path emptyImage = file("empty-image.ico", std::string("\0\0\1\0\1\0", 6) + std::string(16, '\0'));
    const fs::path directoryOutput = dir / "a-directory";
    fs::create_directories(directoryOutput);
    // Sparse files far larger than any input: refused from their size, not read.
    const fs::path hugeLauncher = dir / "huge-launcher", hugeConfig = dir / "huge.properties";
    writeFile(hugeLauncher, readFile(launcher));
    // 4 GiB is 4294967296 bytes; resizing leaves the file sparse, so no disk space is used.
    fs::resize_file(hugeLauncher, std::uint64_t(4) << 30);
    writeFile(hugeConfig, "mainclassname=A\n");
    // 3 GiB is 3221225472 bytes.
    fs::resize_file(hugeConfig, std::uint64_t(3) << 30);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    };
    std::vector<Case> cases = {
        {"overlapping resource directories",
         {"--launcher", crafted.string(), "--config", good.string(), "-o", out.string()},
         crafted.string() + ": damaged PE file: the resource directories add up to more entries than the resource "
                            "section holds"},
        {"a UTF-16 configuration",
         {"--launcher", launcher, "--config", utf16.string(), "-o", out.string()},
         "the configuration " + utf16.string() + " is UTF-16 text"},
        {"a configuration with a NUL byte",
         {"--launcher", launcher, "--config", nul.string(), "-o", out.string()},
         "the configuration " + nul.string() + " holds a NUL byte (at offset 15)"},
        {"a directory as output",
         {"--launcher", launcher, "--config", good.string(), "-o", directoryOutput.string()},
         "the output " + directoryOutput.string() + " exists and is not a regular file"},
        {"a 4 GB launcher",
         {"--launcher", hugeLauncher.string(), "--config", good.string(), "-o", out.string()},
         "the launcher " + hugeLauncher.string() + " is too large: 4294967296 bytes"},
        {"a 3 GB configuration",
         {"--launcher", launcher, "--config", hugeConfig.string(), "-o", out.string()},
         "the configuration " + hugeConfig.string() + " is too large: 3221225472 bytes"},
        {"an empty icon image",
         {"--launcher", (fs::path(sourceDir) / "tests/pack/debug-tail.exe").string(), "--config", good.string(),
          "--icon", emptyImage.string(), "-o", out.string()},
         "the icon " + emptyImage.string() + ": image 1 of the icon file is empty (0 bytes)"},
    };
    if (!windows) {
        // What only a POSIX system has: FIFOs, devices, symbolic links; and the native trailer.
        const fs::path fifo = dir / "fifo";
        ASSERT_EQ(std::system(("mkfifo '" + fifo.string() + "'").c_str()), 0);
        const fs::path link = dir / "link";
        fs::create_symlink(dir / "elsewhere", link);
        // Each of these options is given the FIFO once.
        for (const char* option : {"--launcher", "--config", "--jar", "--icon"}) {
            std::vector<std::string> args = {"--launcher", launcher, "--config", good.string(), "-o", out.string()};
            args.insert(args.end(), {option, fifo.string()});
            // For --launcher and --config, the good pair given before is removed, so each option
            // appears only once, with the FIFO.
            if (args[0] == option) args.erase(args.begin(), args.begin() + 2);
            if (args[2] == option) args.erase(args.begin() + 2, args.begin() + 4);
            cases.push_back({option, args, fifo.string() + ": it is not a regular file"});
        }
        // /dev/null is a device, and the link points at a path that does not exist.
        for (const fs::path& output : {fs::path("/dev/null"), fifo, link})
            cases.push_back({"a device, FIFO or link as output",
                             {"--launcher", launcher, "--config", good.string(), "-o", output.string()},
                             "the output " + output.string() + " exists and is not a regular file"});

        // A packed native launcher cut short, and one whose table's entries overlap.
        const fs::path packed = dir / "packed";
        ASSERT_EQ(pack({"--launcher", probe, "--config", good.string(), "-o", packed.string()}).exitCode, 0);
        const std::string bytes = readFile(packed);
        // Cutting the last 7 bytes damages the trailer's 8-byte mark at the end of the file.
        const fs::path cut = file("cut", bytes.substr(0, bytes.size() - 7));
        std::string overlapping = bytes;
        // The table offset is read from the trailer of the packed, uncut file.
        const std::size_t n = bytes.size(), tableOffset = u64(bytes, n - 24);
        // The first entry ("JAVA" 103, 16 bytes) is made one byte longer, into the second one.
        put64(overlapping, tableOffset + 2 + 4 + 4 + 8, 17);
        const fs::path overlapped = file("overlapped", overlapping);
        // The cut file gets two cases with the same arguments, each checking one part of the
        // error: its opening and its reason.
        cases.push_back({"a packed native launcher cut short: its name",
                         {"--launcher", cut.string(), "--config", good.string(), "-o", out.string()},
                         cut.string() + ": damaged ELF file: "});
        cases.push_back({"a packed native launcher cut short",
                         {"--launcher", cut.string(), "--config", good.string(), "-o", out.string()},
                         "no resource trailer ends the file (a packed launcher cut short?)"});
        cases.push_back({"overlapping native resources",
                         {"--launcher", overlapped.string(), "--config", good.string(), "-o", out.string()},
                         overlapped.string() + ": damaged ELF file: two resources of the trailer overlap"});
    }
    fs::remove(dir / "pack-errors.txt");
    // The count of files taken before the cases run; each refusal must leave it unchanged.
    const auto filesBefore = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = pack(c.args);
        // The error file is removed after each pack, so it is not counted.
        fs::remove(dir / "pack-errors.txt");
        EXPECT_EQ(r.exitCode, 1) << r.errors;
        EXPECT_NE(r.errors.find("karvelo-pack: error: "), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), filesBefore);
    }
    // The directory given as output is not replaced.
    EXPECT_TRUE(fs::is_directory(directoryOutput));
    if (!windows) {
        // The link given as output is not followed or replaced.
        EXPECT_TRUE(fs::is_symlink(dir / "link"));
    }
}

// Doubtful configurations are packed, with a warning.
TEST_F(Packing, DoubtfulConfigurationsArePackedWithAWarning) {
    const struct {
        const char* what;
        std::string text;
        std::string warning;
    } cases[] = {
        {"a byte-order mark", "\xef\xbb\xbfmainclassname=A\n",
         "starts with a UTF-8 byte-order mark: it becomes part of the first key"},
        {"no main class", "embedjar=false\nclasspath=a.jar\n",
         "sets no mainclassname: the launcher will have no class to start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path config = file("doubtful.properties", c.text), packed = dir / exe("doubtful");
        const RunResult r = pack({"--launcher", probe, "--config", config.string(), "-o", packed.string()});
        // A warning does not change the exit code.
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_NE(r.errors.find("karvelo-pack: WARNING: the configuration " + config.string() + " " + c.warning),
                  std::string::npos)
            << r.errors;
        // The configuration is stored as given, even with a byte-order mark.
        EXPECT_EQ(probeRun(packed)["103.bin"], c.text);  // nothing stripped
    }
}

// The output is a new program: the launcher's set-uid and set-gid bits do not pass to it, and an
// interrupted pack leaves no temporary file behind.
TEST_F(Packing, OutputTakesNoSetIdBitsAndAnInterruptedPackLeavesNoFile) {
    if (windows) GTEST_SKIP() << "POSIX permissions and signals";
    const fs::path config = file("app.properties", "mainclassname=A\n");
    const fs::path setId = dir / "set-id-launcher";
    fs::copy_file(probe, setId);
    // Set-uid and set-gid are added to the copy of the probe.
    fs::permissions(setId, fs::perms::set_uid | fs::perms::set_gid, fs::perm_options::add);
    const fs::path packed = dir / "packed";
    ASSERT_EQ(pack({"--launcher", setId.string(), "--config", config.string(), "-o", packed.string()}).exitCode, 0);
    const fs::perms perms = fs::status(packed).permissions();
    EXPECT_EQ(perms & (fs::perms::set_uid | fs::perms::set_gid), fs::perms::none);
    // The output stays executable.
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);

    // A large (sparse) archive keeps the packer writing long enough to be interrupted.
    const fs::path jar = dir / "big.jar";
    {
        // The file is made 1 GiB of zeros, and the empty end record is written after them. It is
        // opened at its end (ate), so it ends as a ZIP end record.
        const std::string end = std::string("PK\5\6", 4) + std::string(18, '\0');
        writeFile(jar, "");
        fs::resize_file(jar, std::uint64_t(1) << 30);
        std::fstream f(jar, std::ios::binary | std::ios::in | std::ios::out | std::ios::ate);
        f.write(end.data(), static_cast<std::streamsize>(end.size()));
        f.close();
    }
    // Each signal is sent to a separate pack.
    for (const char* signal : {"INT", "TERM"}) {
        SCOPED_TRACE(signal);
        const fs::path output = dir / "interrupted";
        // The packer runs in the background; it is signalled as soon as its temporary output appears.
        writeFile(dir / "interrupt.sh", "'" + packer + "' --launcher '" + probe + "' --config '" + config.string() +
                                            "' --jar '" + jar.string() + "' -o '" + output.string() +
                                            "' 2>/dev/null & pid=$!\n" + "until ls -a '" + dir.string() +
                                            "' | grep -q '^[.]interrupted[.]tmp-'; do :; done\n" + "kill -" + signal +
                                            " $pid\nwait $pid\necho $? >'" + (dir / "status").string() + "'\n");
        ASSERT_EQ(std::system(("sh '" + (dir / "interrupt.sh").string() + "'").c_str()), 0);
        // A shell reports a process killed by a signal as 128 plus its number: 130 for INT (2) and
        // 143 for TERM (15).
        EXPECT_EQ(readFile(dir / "status"), std::string(signal) == "INT" ? "130\n" : "143\n");
        // Neither the output nor a temporary file starting with ".interrupted" may be left.
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".interrupted"), std::string::npos) << e.path();
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST_F(Packing, BadInputIsRefusedWithItsReasonAndLeavesNoFile) {
    const std::string launcherBytes = readFile(launcher);
    const fs::path good = file("good.properties", "mainclassname=A\n");
    const fs::path jar = file("good.jar", makeJar("x"));
    const fs::path text = file("notes.txt", "just some text, not an executable\n");
    // Three fifths of the launcher, cut so its headers point past the file.
    const fs::path truncated = file(exe("truncated"), launcherBytes.substr(0, launcherBytes.size() * 3 / 5));
    const fs::path empty = file("empty.properties", "");
    const fs::path noEntry = file("noentry.properties", "just words\n");
    const fs::path notZip = file("fake.jar", "PK but not really a zip archive");
    const fs::path notIcon = file("fake.ico", "not an icon at all");
    // A copy of the launcher, which one case uses as both launcher and output.
    const fs::path existingOutput = dir / exe("same");
    fs::copy_file(launcher, existingOutput);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
        int exitCode;
    };
    const std::string out = (dir / exe("out")).string();
    // An invalid icon is refused only on Windows; a native launcher takes no icon, so there the
    // pack succeeds.
    const std::vector<Case> cases = {
        {"a text file as launcher",
         {"--launcher", text.string(), "--config", good.string(), "-o", out},
         "is not a Karvelo launcher: neither a Windows nor an ELF executable",
         1},
        {"an executable that is no launcher",
         {"--launcher", packer, "--config", good.string(), "-o", out},
         "is not a Karvelo launcher: it does not carry the launcher mark",
         1},
        {"a truncated launcher",
         {"--launcher", truncated.string(), "--config", good.string(), "-o", out},
         "(truncated?)",
         1},
        {"an empty configuration", {"--launcher", launcher, "--config", empty.string(), "-o", out}, "is empty", 1},
        {"a configuration without entries",
         {"--launcher", launcher, "--config", noEntry.string(), "-o", out},
         "has no key=value entry",
         1},
        {"a missing configuration",
         {"--launcher", launcher, "--config", (dir / "missing").string(), "-o", out},
         "cannot read the configuration",
         1},
        {"an archive that is no ZIP",
         {"--launcher", launcher, "--config", good.string(), "--jar", notZip.string(), "-o", out},
         "is not a JAR (ZIP) file",
         1},
        {"an icon that is no icon",
         {"--launcher", launcher, "--config", good.string(), "--icon", notIcon.string(), "-o", out},
         windows ? "not an icon file" : "",
         windows ? 1 : 0},
        {"the output is the launcher",
         {"--launcher", existingOutput.string(), "--config", good.string(), "-o", existingOutput.string()},
         "is the launcher itself",
         1},
        {"the output is the archive",
         {"--launcher", launcher, "--config", good.string(), "--jar", jar.string(), "-o", jar.string()},
         "is the archive itself",
         1},
        {"no output", {"--launcher", launcher, "--config", good.string()}, "-o is required", 2},
        {"an unknown option",
         {"--launcher", launcher, "--config", good.string(), "--jra", jar.string(), "-o", out},
         "unknown argument --jra",
         2},
    };
    // The count of files taken before the cases run.
    const auto filesBefore = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    const auto launcherSize = fs::file_size(existingOutput);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = pack(c.args);
        fs::remove(dir / "pack-errors.txt");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.errors;
        // A case that packs successfully has its output removed.
        if (c.exitCode == 0) {
            fs::remove(out);
            continue;
        }
        // The error's opening and reason are checked together.
        EXPECT_NE(r.errors.find("karvelo-pack: "), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        // Nothing written: no output, no temporary file beside it, the inputs untouched.
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), filesBefore);
        // The launcher used as output is not changed by the refused pack.
        EXPECT_EQ(fs::file_size(existingOutput), launcherSize);
        // The JAR used as output is not changed.
        EXPECT_EQ(fs::file_size(jar), makeJar("x").size());
    }
}

}  // namespace

// Reads the paths and the Windows setting the tests share, then runs every test.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags. What remains is the program name and four
    // paths, plus a fifth for the 32-bit launcher.
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: pack_tests [gtest flags] <karvelo-pack> <karvelo> <pack_probe> <source dir> "
                     "[<32-bit karvelo.exe>]\n");
        // A missing path is a usage error and runs no test.
        return 2;
    }
    packer = argv[1];
    launcher = argv[2];
    probe = argv[3];
    sourceDir = argv[4];
    if (argc == 6) win32Launcher = argv[5];
    const char* flag = std::getenv("KARVELO_WINDOWS");
    // Only the value "1" turns on the Windows rules.
    windows = flag && std::string(flag) == "1";
    return RUN_ALL_TESTS();
}
