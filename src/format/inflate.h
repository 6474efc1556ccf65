// DEFLATE (RFC 1951) decompression as a stream, and the CRC-32 of ZIP and gzip: the JAR entries the
// packer reads and the Java runtime archives the launcher unpacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace format {

// Hands out up to `size` further compressed bytes into `buffer`; 0 at the end of the input.
class InflateInput {
public:
    virtual std::size_t read(unsigned char* buffer, std::size_t size) = 0;
};
// Takes the next inflated bytes; false stops the inflation (the taker knows why).
class InflateOutput {
public:
    virtual bool take(const unsigned char* data, std::size_t size) = 0;
};

// How an inflation ended.
enum class InflateEnd { whole, stopped, damaged };

// One raw DEFLATE stream pulled from an input, with a 32 KiB window: memory stays small however
// large the output. Never reads past what the input hands out.
class Inflater {
public:
    explicit Inflater(InflateInput& input) : input(input) {}

    // Inflates one stream to its end, or until `output` says false (stopped); `why` says what is
    // damaged when it is.
    [[nodiscard]] InflateEnd run(InflateOutput& output, std::string& why);
    // The next `size` bytes of the input outside a stream (a gzip header before it, the trailer after
    // it: a stream's last bits are not taken for them); false when the input ends first.
    bool readBytes(unsigned char* buffer, std::size_t size);

    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

private:
    struct State;
    bool byte(unsigned char& value);

    InflateInput& input;
    unsigned char buffer[4096];
    std::size_t have = 0;
    std::size_t next = 0;
};

// The CRC-32 (ISO 3309) of `size` bytes, continuing `crc` (0 to start).
std::uint32_t crc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

}  // namespace format
