// Win32 files: CreateFileA/WriteFile/CloseHandle/DeleteFileA, GetFileAttributesA, FindFirstFileA.
#include "platform/files.h"

#include <windows.h>

namespace platform {

bool KernelHandleTraits::close(Handle handle) noexcept { return CloseHandle(handle) != 0; }

namespace {

OutputFile openForWriting(const std::string& path, DWORD disposition) {
    return OutputFile(KernelHandle(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, disposition,
                                               FILE_ATTRIBUTE_NORMAL, nullptr)));
}

// A search of FindFirstFileA, ended by FindClose.
struct FindTraits {
    using Handle = HANDLE;
    static Handle invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool isValid(Handle handle) noexcept { return handle != INVALID_HANDLE_VALUE; }
    static bool close(Handle handle) noexcept { return FindClose(handle) != 0; }
};
using FindHandle = ScopedHandle<FindTraits>;

}  // namespace

bool OutputFile::writeAll(const void* data, std::size_t size) {
    if (!isOpen()) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handle.get(), bytes, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

OutputFile createOrTruncateFile(const std::string& path) { return openForWriting(path, CREATE_ALWAYS); }

OutputFile createNewFile(const std::string& path) { return openForWriting(path, CREATE_NEW); }

bool deleteFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool pathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<DirectoryEntry> listDirectory(const std::string& directory, const std::string& pattern) {
    std::vector<DirectoryEntry> result;
    WIN32_FIND_DATAA found;
    const FindHandle find(FindFirstFileA((directory + pattern).c_str(), &found));
    if (!find) {
        return result;
    }
    do {
        DirectoryEntry entry;
        entry.name = found.cFileName;
        entry.isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        result.push_back(std::move(entry));
    } while (FindNextFileA(find.get(), &found));
    return result;
}

}  // namespace platform
