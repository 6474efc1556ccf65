// Win32 system values: GetModuleFileNameW, GetComputerNameW, GetTempPathW, the current directory.
#include "platform/system.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/wide_text.h"

namespace platform {

using win32::readGrowing;

// Read in UTF-16, which holds every character whatever the ANSI code page.
std::optional<std::string> systemCommandLine() { return win32::narrow(GetCommandLineW()); }

std::string getModuleFileName() {
    // GetModuleFileNameW returns the buffer's size when it cut the path.
    return readGrowing([](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
}

std::string getComputerName() {
    std::vector<wchar_t> buffer(MAX_COMPUTERNAME_LENGTH + 1);
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        if (GetComputerNameW(buffer.data(), &size)) {
            return win32::narrow(buffer.data(), size);
        }
        // On ERROR_BUFFER_OVERFLOW `size` holds the size needed.
        if (GetLastError() != ERROR_BUFFER_OVERFLOW || size <= buffer.size()) {
            return "";
        }
        buffer.resize(size);
    }
}

std::string getTemporaryDirectory() {
    std::string directory = readGrowing([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); });
    if (directory.empty()) {
        directory = getCurrentDirectory();
    }
    if (!directory.empty() && directory.back() != '\\') {
        directory += '\\';
    }
    return directory;
}

std::string getCurrentDirectory() {
    return readGrowing([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
}

bool setCurrentDirectory(const std::string& path) { return SetCurrentDirectoryW(win32::widen(path).data()) != 0; }

std::string errorText(int error) {
    wchar_t buffer[512];
    DWORD size = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(error), 0, buffer, sizeof buffer / sizeof buffer[0], nullptr);
    // The system's texts end with a line end (and some with a blank before it).
    while (size > 0 && (buffer[size - 1] == L'\n' || buffer[size - 1] == L'\r' || buffer[size - 1] == L' ')) {
        --size;
    }
    return size > 0 ? win32::narrow(buffer, size) : "error " + std::to_string(error);
}

}  // namespace platform
