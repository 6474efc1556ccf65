// The native (ELF) launcher: its resources live in a trailer appended to the executable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "resources.h"

namespace pack {

class NativeImage {
public:
    // Checks the ELF headers and any trailer already present; throws PackError when unsound.
    explicit NativeImage(ByteView file);

    static bool looksLikeElf(ByteView file);
    // The executable proper, without any resources appended to it.
    std::uint64_t imageSize() const { return image; }
    std::vector<Resource> readResources() const;
    bool codeContains(const std::string& needle) const;
    // The executable followed by a trailer holding `resources`; only numbered names of named
    // types can be stored in the trailer.
    void rebuild(const std::vector<Resource>& resources, Pieces& out) const;

private:
    ByteView file;
    std::uint64_t image = 0;
    std::vector<Resource> existing;
};

}  // namespace pack
