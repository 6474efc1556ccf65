// DEFLATE (RFC 1951) decompression, for the entries of a JAR read at pack time: its manifest and
// the splash image it names.
#pragma once

#include <cstdint>

#include "bytes.h"

namespace pack {

// The bytes `compressed` (a raw DEFLATE stream, as a ZIP entry of method 8 holds) inflates to.
// Throws PackError for a damaged stream, one that ends early, or one that inflates to more than
// `limit` bytes; never reads outside `compressed`.
Bytes inflate(ByteView compressed, std::size_t limit);

// The CRC-32 (ISO 3309, as ZIP uses) of `data`.
std::uint32_t crc32(ByteView data);

}  // namespace pack
