// Win32 system values: GetModuleFileNameA, GetComputerNameA, GetTempPathA, the current directory.
#include "platform/system.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

namespace {

// Calls `get(buffer, size)` of a Get...A function that returns the length written, or the size
// needed (terminating NUL included) when the buffer is too small, or 0 on failure.
template <typename Get>
std::string readGrowing(Get get) {
    std::vector<char> buffer(512);
    for (;;) {
        const DWORD length = get(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return "";
        }
        if (length < buffer.size()) {
            return std::string(buffer.data(), length);
        }
        buffer.resize(length + 1 > buffer.size() * 2 ? length + 1 : buffer.size() * 2);
    }
}

}  // namespace

std::optional<std::string> systemCommandLine() { return std::string(GetCommandLineA()); }

std::string getModuleFileName() {
    // GetModuleFileNameA returns the buffer's size when it cut the path.
    return readGrowing([](char* buffer, DWORD size) { return GetModuleFileNameA(nullptr, buffer, size); });
}

std::string getComputerName() {
    std::vector<char> buffer(MAX_COMPUTERNAME_LENGTH + 1);
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        if (GetComputerNameA(buffer.data(), &size)) {
            return std::string(buffer.data(), size);
        }
        // On ERROR_BUFFER_OVERFLOW `size` holds the size needed.
        if (GetLastError() != ERROR_BUFFER_OVERFLOW || size <= buffer.size()) {
            return "";
        }
        buffer.resize(size);
    }
}

std::string getTemporaryDirectory() {
    std::string directory = readGrowing([](char* buffer, DWORD size) { return GetTempPathA(size, buffer); });
    if (directory.empty()) {
        directory = getCurrentDirectory();
    }
    if (!directory.empty() && directory.back() != '\\') {
        directory += '\\';
    }
    return directory;
}

std::string getCurrentDirectory() {
    return readGrowing([](char* buffer, DWORD size) { return GetCurrentDirectoryA(size, buffer); });
}

bool setCurrentDirectory(const std::string& path) {
    return SetCurrentDirectoryA(path.c_str()) != 0;
}

std::string errorText(const std::error_code& error) {
    char buffer[512];
    DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(error.value()), 0, buffer, sizeof buffer, nullptr);
    // The system's texts end with a line end (and some with a blank before it).
    while (size > 0 && (buffer[size - 1] == '\n' || buffer[size - 1] == '\r' || buffer[size - 1] == ' ')) {
        --size;
    }
    return size > 0 ? std::string(buffer, size) : "error " + std::to_string(error.value());
}

}  // namespace platform
