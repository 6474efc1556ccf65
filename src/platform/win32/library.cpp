// Win32 dynamic libraries: LoadLibraryExA with the VM's own directory on the DLL search path.
#include "platform/library.h"

#include <windows.h>

#include <cctype>

namespace platform {

namespace {

bool isAbsolute(const std::string& path) {
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       (path[2] == '\\' || path[2] == '/');
    const bool unc = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
    return drive || unc;
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

std::string::size_type lastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// The directory that holds a VM's own DLLs: a runtime library in bin\server or bin\client
// depends on DLLs in bin, any other one on DLLs beside itself.
std::string dependencyDirectory(const std::string& libraryPath) {
    const auto end = lastSeparator(libraryPath);
    if (end == std::string::npos) {
        return std::string();
    }
    const std::string directory = libraryPath.substr(0, end);
    const auto parentEnd = lastSeparator(directory);
    if (parentEnd != std::string::npos) {
        const std::string name = directory.substr(parentEnd + 1);
        if (equalsIgnoringCase(name, "server") || equalsIgnoringCase(name, "client")) {
            return directory.substr(0, parentEnd);
        }
    }
    return directory;
}

}  // namespace

LibraryHandle loadLibrary(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    // The altered search order is defined for absolute paths only.
    if (!isAbsolute(path)) {
        return LoadLibraryA(path.c_str());
    }
    const std::string dependencies = dependencyDirectory(path);
    const bool searchSet = SetDllDirectoryA(dependencies.c_str()) != 0;
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr && searchSet) {
        SetDllDirectoryA(nullptr);
    }
    return module;
}

LibraryFunction findLibraryFunction(LibraryHandle library, const char* name) {
    if (library == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<LibraryFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace platform
