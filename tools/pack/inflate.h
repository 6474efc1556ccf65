// The shared DEFLATE decompression as the packer reads JAR entries: whole in memory, faults thrown.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "bytes.h"
#include "format/inflate.h"

namespace pack {

// The bytes `compressed` (a raw DEFLATE stream, as a ZIP entry of method 8 holds) inflates to.
// Throws PackError for a damaged stream, one that ends early, or one that inflates to more than
// `limit` bytes; never reads outside `compressed`.
inline Bytes inflate(ByteView compressed, std::size_t limit) {
    struct Memory : format::InflateInput, format::InflateOutput {
        ByteView in;
        std::size_t taken = 0, limit = 0;
        Bytes out;
        std::size_t read(unsigned char* buffer, std::size_t size) override {
            const std::size_t n = std::min(size, in.size - taken);
            if (n) std::memcpy(buffer, in.data + taken, n);
            taken += n;
            return n;
        }
        bool take(const unsigned char* data, std::size_t size) override {
            if (size > limit - out.size()) return false;
            out.insert(out.end(), data, data + size);
            return true;
        }
    } memory;
    memory.in = compressed;
    memory.limit = limit;
    format::Inflater inflater(memory);
    std::string why;
    const format::InflateEnd end = inflater.run(memory, why);
    if (end == format::InflateEnd::stopped)
        throw PackError("the data inflates to more than " + std::to_string(limit) + " bytes");
    if (end == format::InflateEnd::damaged) throw PackError("damaged DEFLATE data: " + why);
    return std::move(memory.out);
}

// The CRC-32 (ISO 3309, as ZIP uses) of `data`.
inline std::uint32_t crc32(ByteView data) { return format::crc32(0, data.data, data.size); }

}  // namespace pack
