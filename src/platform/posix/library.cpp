// POSIX dynamic libraries through dlopen and dlsym.
#include "platform/library.h"

#include <dlfcn.h>

namespace platform {

LibraryHandle loadLibrary(const std::string& path) {
    // dlopen of an empty name hands back the main program, which is no VM library.
    if (path.empty()) {
        return nullptr;
    }
    return dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
}

LibraryFunction findLibraryFunction(LibraryHandle library, const char* name) {
    if (library == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<LibraryFunction>(dlsym(library, name));
}

}  // namespace platform
