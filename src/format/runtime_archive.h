// The readers of a Java runtime's archive (ZIP with stored and deflated entries, tar in gzip) and
// the rules every entry passes before anything is written: a path that stays inside, links that
// lead nowhere outside, a bounded number of entries and bytes. Pure code; the writing is the sink's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/inflate.h"

namespace format {

enum class EntryKind { file, executable, link };

// Where the entries go, each path relative with '/' between its parts and already checked. A link
// is begun as a file whose bytes are its target. A false answer stops the reading.
class ArchiveSink {
public:
    virtual bool directory(const std::string& path) = 0;
    virtual bool beginFile(const std::string& path, EntryKind kind) = 0;
    virtual bool write(const unsigned char* data, std::size_t size) = 0;
    virtual bool endFile() = 0;
};

// The archive's bytes at any offset.
class ArchiveFile {
public:
    // Reads `size` bytes at `offset`; false when they are not all there.
    virtual bool readAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
};

struct ArchiveLimits {
    std::uint64_t entries = 100000;
    std::uint64_t bytes = std::uint64_t(1) << 30;
};


// The entry name `name` as a clean relative path ("a/b/c": '\\' read as '/', "." and empty parts
// dropped; "" for the top itself); false for one that would leave the directory or name a device:
// a ".." part, an absolute path, a drive letter or any ':', a control character.
bool cleanEntryPath(const std::string& name, std::string& clean);

// Unpacks the ZIP archive `file` of `size` bytes into `sink`; false when it is refused, with `why`
// and the entry it was refused at in `entry` ("" for the archive as a whole).
[[nodiscard]] bool unpackZip(ArchiveFile& file, std::uint64_t size, ArchiveSink& sink, const ArchiveLimits& limits,
                             std::string& why, std::string& entry);

// Unpacks the gzip-compressed tar archive that `input` hands out into `sink`, as unpackZip does.
[[nodiscard]] bool unpackTarGz(InflateInput& input, ArchiveSink& sink, const ArchiveLimits& limits, std::string& why,
                               std::string& entry);

// The links of an archive, kept until every file is written and made then, only those that lead to
// a place inside the directory without passing through another link of the archive.
class LinkList {
public:
    void add(const std::string& path, const std::string& target) { links.push_back({path, target}); }
    // The first link that would lead outside (its path), or "" when none does.
    std::string firstOutside() const;
    struct Link {
        std::string path, target;
    };
    std::vector<Link> links;

private:
    bool isLink(const std::string& path) const;
    bool staysInside(const Link& link) const;
};

}  // namespace format
