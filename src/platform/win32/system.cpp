// Win32 system values: GetModuleFileNameW, GetComputerNameW, GetTempPathW, the current directory.
#include "platform/system.h"

#include <windows.h>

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

}  // namespace platform
