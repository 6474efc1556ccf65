// The splash screen image a launcher carries: a PNG, GIF or JPEG file, told by its signature.
#pragma once

#include <cstdint>
#include <string>

#include "bytes.h"

namespace pack {

// The largest splash image packed.
inline constexpr std::uint64_t kMaxSplashImage = 16u << 20;

// "PNG", "GIF" or "JPEG" from the image's first bytes; "" for anything else.
std::string imageKind(ByteView image);

}  // namespace pack
