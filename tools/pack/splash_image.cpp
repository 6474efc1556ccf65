// Image signatures: PNG (RFC 2083), GIF (87a and 89a) and JPEG (a start-of-image marker and another).
#include "splash_image.h"

#include <cstring>

namespace pack {

std::string imageKind(ByteView image) {
    auto startsWith = [&](const char* signature, std::size_t length) {
        return image.size >= length && std::memcmp(image.data, signature, length) == 0;
    };
    if (startsWith("\x89PNG\r\n\x1a\n", 8)) return "PNG";
    if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6)) return "GIF";
    if (startsWith("\xff\xd8\xff", 3)) return "JPEG";
    return "";
}

}  // namespace pack
