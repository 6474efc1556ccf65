// Byte buffers, little-endian field access and the packer's error type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/byte_fields.h"

namespace pack {

using Bytes = std::vector<unsigned char>;

// Bytes owned elsewhere (a file read into memory, a resource inside it).
struct ByteView {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// A fault in the input that stops packing; the message is shown to the user as it is.
class PackError : public std::runtime_error {
public:
    explicit PackError(const std::string& message) : std::runtime_error(message) {}
};

using format::appendU16;
using format::appendU32;
using format::appendU64;
using format::fits;
using format::readU16;
using format::readU32;
using format::readU64;
using format::writeU16;
using format::writeU32;
using format::writeU64;

inline std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Bytes that stay in their file until the output is written, so that a large archive is never
// held in memory: it is copied through a small buffer instead.
struct FileSpan {
    std::string path;
    std::uint64_t size = 0;
};

// An output file as a list of pieces: views of buffers that outlive it (the launcher), spans of
// files, and buffers of its own, so that large inputs are written without being copied around.
class Pieces {
public:
    void view(const unsigned char* data, std::size_t size) {
        if (size) parts.push_back({data, size, nullptr});
    }
    void file(const FileSpan* span) {
        if (span->size) parts.push_back({nullptr, static_cast<std::size_t>(span->size), span});
    }
    // Keeps `bytes` and returns where they now live, for fields patched after the layout is done.
    unsigned char* own(Bytes bytes) {
        owned.push_back(std::move(bytes));
        view(owned.back().data(), owned.back().size());
        return owned.back().data();
    }
    void zeros(std::size_t count) {
        if (count) own(Bytes(count, 0));
    }
    // Moves the pieces of `other` to the end; moving a buffer keeps its bytes where they are.
    void append(Pieces&& other) {
        for (Bytes& b : other.owned) owned.push_back(std::move(b));
        parts.insert(parts.end(), other.parts.begin(), other.parts.end());
        other.owned.clear();
        other.parts.clear();
    }
    // Where the writer puts the PE checksum of the whole output (a field that reads zero), if any.
    void setChecksumOffset(std::uint64_t offset) {
        checksumAt = offset;
        hasChecksum = true;
    }
    bool wantsChecksum() const { return hasChecksum; }
    std::uint64_t checksumOffset() const { return checksumAt; }
    std::uint64_t size() const {
        std::uint64_t total = 0;
        for (const auto& p : parts) total += p.size;
        return total;
    }
    struct Part {
        const unsigned char* data;  // null for a file span
        std::size_t size;
        const FileSpan* file;
    };
    const std::vector<Part>& list() const { return parts; }

private:
    std::deque<Bytes> owned;  // a deque keeps the addresses of earlier buffers stable
    std::vector<Part> parts;
    std::uint64_t checksumAt = 0;
    bool hasChecksum = false;
};

// The PE checksum, fed with the file's bytes in order: a ones'-complement sum of 16-bit words
// (summing wider words and folding gives the same) plus the file's length.
class PeChecksum {
public:
    void add(const unsigned char* p, std::size_t left) {
        while (left && (position & 3)) addByte(*p++), --left;
        const std::size_t words = left / 4;
        for (std::size_t i = 0; i < words; ++i) sum += readU32(p + 4 * i);
        p += words * 4;
        position += words * 4;
        left -= words * 4;
        while (left) addByte(*p++), --left;
    }
    std::uint32_t value() const {
        std::uint64_t folded = sum;
        while (folded >> 16) folded = (folded & 0xffff) + (folded >> 16);
        return static_cast<std::uint32_t>(folded + position);
    }

private:
    void addByte(unsigned char b) {
        sum += std::uint64_t(b) << (8 * (position & 1));
        ++position;
    }
    std::uint64_t sum = 0;
    std::uint64_t position = 0;
};

}  // namespace pack
