// Win32 runtime files: CreateFileW for appending and as a lock (no sharing), MoveFileExW.
#include "platform/runtime_files.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

OutputFile appendToFile(const std::string& path) {
    return OutputFile(KernelHandle(CreateFileW(win32::widen(path).data(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
}

bool makeExecutable(const std::string&) { return true; }

bool makeLink(const std::string&, const std::string&) { return false; }

bool renameDirectory(const std::string& from, const std::string& to) {
    return MoveFileExW(win32::widen(from).data(), win32::widen(to).data(), 0) != 0;
}

FileHandle tryLockFile(const std::string& path) {
    // Shared with no one: the next launcher's open fails until this handle is closed.
    const HANDLE file = CreateFileW(win32::widen(path).data(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return KernelHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

void pause(unsigned milliseconds) { Sleep(milliseconds); }

}  // namespace platform
