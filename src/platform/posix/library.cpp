// POSIX dynamic libraries through dlopen and dlsym.
#include "platform/library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <optional>

#include "platform/files.h"

namespace platform {

namespace {

// The class, byte order and machine of an ELF file's header; absent for anything else.
std::optional<std::array<unsigned char, 4>> elfIdentity(const std::string& path) {
    // Only from a regular file, without waiting: a FIFO named libjvm.so in a directory others can
    // write would otherwise hold the launcher for good.
    const std::optional<std::string> read = platform::readFileStart(path, 20);
    if (!read || read->size() < 20) {
        return std::nullopt;
    }
    const auto* header = reinterpret_cast<const unsigned char*>(read->data());
    if (header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') {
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
    // The loader opens the file as it is and reads it: a FIFO would keep it waiting for a writer, a
    // device reading for ever. Only a regular file (or a link to one) is a library.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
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
