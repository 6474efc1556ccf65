// Win32 dynamic libraries: LoadLibraryExW with the VM's own directory on the DLL search path.
#include "platform/library.h"

#include <windows.h>

#include <cctype>
#include <cstdint>

#include "platform/scoped_handle.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// Only "X:\" or "X:/" and the two-separator forms count; "\x" and "C:x" do not, so they take the
// plain load in loadLibrary.
bool isAbsolute(const std::string& path) {
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       (path[2] == '\\' || path[2] == '/');
    const bool unc = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
    return drive || unc;
}

// Whole-string match, ASCII case folded: "Server" matches "server", "servers" does not.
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

// Answers true whenever it cannot tell (an unknown build machine, an unreadable file, no MZ or PE
// signature), leaving the verdict to the loader; false only when the PE machine field names
// another machine.
bool libraryFitsThisProcess(const std::string& path) {
#if defined(__x86_64__) || defined(_M_X64)
    const std::uint16_t ownMachine = IMAGE_FILE_MACHINE_AMD64;
#elif defined(__i386__) || defined(_M_IX86)
    const std::uint16_t ownMachine = IMAGE_FILE_MACHINE_I386;
#elif defined(__aarch64__) || defined(_M_ARM64)
    const std::uint16_t ownMachine = IMAGE_FILE_MACHINE_ARM64;
#else
    return true;
#endif
    // Read through the system rather than a file stream, which would bring the stream library's
    // locale machinery into the launcher.
    KernelHandle file(CreateFileW(win32::widen(path).data(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return true;
    }
    // The OVERLAPPED offset places each read on a synchronous handle; only its low 32 bits are
    // set, which reaches any header offset a 32-bit field can hold.
    const auto readAt = [&file](std::uint32_t offset, unsigned char* buffer, DWORD size) {
        OVERLAPPED at{};
        at.Offset = offset;
        DWORD got = 0;
        return ReadFile(file.get(), buffer, size, &got, &at) && got == size;
    };
    unsigned char dos[64] = {};
    if (!readAt(0, dos, sizeof(dos)) || dos[0] != 'M' || dos[1] != 'Z') {
        return true;
    }
    // The little-endian 32-bit offset of the PE header, at 0x3C of the DOS header.
    const std::uint32_t peOffset = static_cast<std::uint32_t>(dos[0x3C]) | static_cast<std::uint32_t>(dos[0x3D]) << 8 |
                                   static_cast<std::uint32_t>(dos[0x3E]) << 16 |
                                   static_cast<std::uint32_t>(dos[0x3F]) << 24;
    unsigned char pe[6] = {};
    if (!readAt(peOffset, pe, sizeof(pe)) || pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) {
        return true;
    }
    // The machine field follows the "PE\0\0" signature directly: a 32-bit DLL (I386) under a
    // 64-bit launcher (AMD64) yields false.
    const std::uint16_t machine = static_cast<std::uint16_t>(pe[4] | pe[5] << 8);
    return machine == ownMachine;
}

LibraryHandle loadLibrary(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    // The altered search order is defined for absolute paths only.
    const win32::WideText widePath = win32::widen(path);
    if (!isAbsolute(path)) {
        return LoadLibraryW(widePath.data());
    }
    const std::string dependencies = dependencyDirectory(path);
    // Adds the VM's directory to the DLL search, so DLLs that the library itself loads are found
    // there too.
    SetDllDirectoryW(win32::widen(dependencies).data());
    HMODULE module = LoadLibraryExW(widePath.data(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // On success the directory stays set until forgetLibraryDirectory is called; on failure it is
    // cleared here.
    if (module == nullptr) {
        forgetLibraryDirectory();
    }
    return module;
}

// Null restores the default DLL search order.
void forgetLibraryDirectory() { SetDllDirectoryW(nullptr); }

// A null library answers null without asking the system.
LibraryFunction findLibraryFunction(LibraryHandle library, const char* name) {
    if (library == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<LibraryFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace platform
