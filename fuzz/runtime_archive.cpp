// Fuzz target: the runtime archive readers (ZIP at offsets, tar in gzip) and their entry checks, with
// a sink that takes everything; whatever the bytes, no read outside them and bounded work.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "format/runtime_archive.h"

namespace {

// One object serves the fuzz input both ways: readAt gives the ZIP reader random access, and read
// gives the gzip reader a forward stream whose position is `at`.
struct Bytes : format::ArchiveFile, format::InflateInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool readAt(std::uint64_t offset, void* buffer, std::size_t n) override {
        // Tested by subtraction so that offset plus n cannot wrap: with size 10, offset 8 and n 3,
        // the check 3 > 2 refuses the read.
        if (offset > size || n > size - offset) return false;
        std::memcpy(buffer, data + offset, n);
        return true;
    }
    std::size_t read(unsigned char* buffer, std::size_t n) override {
        // Clamped to what is left, so a read at the end returns 0.
        n = n < size - at ? n : size - at;
        std::memcpy(buffer, data + at, n);
        at += n;
        return n;
    }
};

struct Sink : format::ArchiveSink {
    format::LinkList links;
    bool link = false;
    std::string path, target;
    bool directory(const std::string&) override { return true; }
    bool beginFile(const std::string& p, format::EntryKind kind) override {
        link = kind == format::EntryKind::link;
        path = p;
        target.clear();
        return true;
    }
    // Only a link's target is gathered, and returning false past 4096 bytes refuses an entry whose
    // target would keep growing.
    bool write(const unsigned char* data, std::size_t n) override {
        if (link) target.append(reinterpret_cast<const char*>(data), n);
        return target.size() <= 4096;
    }
    bool endFile() override {
        // At most 64 links are recorded, which bounds the work firstOutside does.
        if (link && links.links.size() < 64) links.add(path, target);
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    format::ArchiveLimits limits;
    limits.entries = 1000;
    limits.bytes = 1 << 22;
    std::string why, entry;
    Bytes zip(data, size);
    Sink zipSink;
    static_cast<void>(format::unpackZip(zip, size, zipSink, limits, why, entry));
    zipSink.links.firstOutside();
    // A fresh reader, so the gzip stream starts at byte 0.
    Bytes gz(data, size);
    Sink tarSink;
    static_cast<void>(format::unpackTarGz(gz, tarSink, limits, why, entry));
    tarSink.links.firstOutside();
    return 0;
}
