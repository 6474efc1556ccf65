// SHA-256 (FIPS 180-4): the digest of the embedded archive, written by karvelo-pack beside the archive
// and printed by --show, and computed by whoever must check or name an archive without it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace format {

class Sha256 {
public:
    Sha256();
    void add(const unsigned char* data, std::size_t size);
    // The digest of everything added, as 64 lower-case hex digits; ends the computation.
    std::string hex();

private:
    void block(const unsigned char* p);

    std::array<std::uint32_t, 8> state;
    unsigned char pending[64];
    std::size_t pendingSize = 0;
    std::uint64_t totalBytes = 0;
};

// The digest of `size` bytes as 64 lower-case hex digits.
std::string sha256Hex(const unsigned char* data, std::size_t size);

}  // namespace format
