// What karvelo-pack reads inside the application's JAR: its entries (the ZIP central directory),
// one entry's bytes (stored or deflated), and the main attributes of its manifest.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"

namespace pack {

struct ZipEntry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;  // 0 stored, 8 deflated
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localHeader = 0;  // offset of the entry's local header
};

// A JAR opened for reading entries; the file is read in bounded pieces, never whole.
class JarFile {
public:
    // Reads the central directory (at most 256 MB of it); throws PackError (without the file's name)
    // when it cannot be read or does not lie soundly inside the file.
    explicit JarFile(const std::string& path);

    // The entry called `name`; failing that, one whose name differs only in ASCII letter case (as the
    // JDK looks up the manifest).
    const ZipEntry* find(const std::string& name) const;
    // The entry's bytes, at most `limit`; throws PackError naming the entry when they cannot be read,
    // are larger, or do not match their CRC.
    Bytes read(const ZipEntry& entry, std::size_t limit);

private:
    Bytes readAt(std::uint64_t offset, std::uint64_t size);

    std::ifstream in;
    std::uint64_t fileSize = 0;
    std::vector<ZipEntry> entries;
};

// The main section of a manifest: attribute names (compared without regard to ASCII case, stored
// in lower case) to values. A line that starts with one space continues the one before (the
// manifest's 72-byte lines); the section ends at the first empty line; the last of two equal names
// wins. Lines end with CR LF, LF or CR.
std::map<std::string, std::string> manifestMainAttributes(ByteView manifest);

// Where a JAR keeps its manifest, and the largest one read.
inline constexpr const char* kManifestName = "META-INF/MANIFEST.MF";
inline constexpr std::size_t kMaxManifest = 1u << 20;

}  // namespace pack
