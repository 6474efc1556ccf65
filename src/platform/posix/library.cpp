// POSIX dynamic libraries through dlopen and dlsym.
#include "platform/library.h"

#include <dlfcn.h>

#include <array>
#include <fstream>
#include <optional>

namespace platform {

namespace {

// The class, byte order and machine of an ELF file's header; absent for anything else.
std::optional<std::array<unsigned char, 4>> elfIdentity(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char header[20] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof(header)) || header[0] != 0x7F || header[1] != 'E' ||
        header[2] != 'L' || header[3] != 'F') {
        return std::nullopt;
    }
    // e_machine at 18, in the file's own byte order: compared as bytes together with that order.
    return std::array<unsigned char, 4>{header[4], header[5], header[18], header[19]};
}

}  // namespace

bool libraryFitsThisProcess(const std::string& path) {
    static const std::optional<std::array<unsigned char, 4>> own = elfIdentity("/proc/self/exe");
    const std::optional<std::array<unsigned char, 4>> library = elfIdentity(path);
    return !own || !library || *own == *library;
}

LibraryHandle loadLibrary(const std::string& path) {
    // dlopen of an empty name hands back the main program, which is no VM library.
    if (path.empty()) {
        return nullptr;
    }
    return dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
}

void forgetLibraryDirectory() {}

LibraryFunction findLibraryFunction(LibraryHandle library, const char* name) {
    if (library == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<LibraryFunction>(dlsym(library, name));
}

}  // namespace platform
