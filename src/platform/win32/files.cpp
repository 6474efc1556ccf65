// Win32 files: CreateFileA/WriteFile/CloseHandle/DeleteFileA, GetFileAttributesA, FindFirstFileA.
#include "platform/files.h"

#include <windows.h>

namespace platform {

namespace {

HANDLE toHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

OutputFile openForWriting(const std::string& path, DWORD disposition) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return OutputFile();
    }
    return OutputFile(reinterpret_cast<std::intptr_t>(handle));
}

// Owns a find handle of FindFirstFileA.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle(handle) {}
    ~FindHandle() {
        if (handle != INVALID_HANDLE_VALUE) {
            FindClose(handle);
        }
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE get() const { return handle; }

private:
    HANDLE handle;
};

}  // namespace

bool OutputFile::writeAll(const void* data, std::size_t size) {
    if (!isOpen()) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(toHandle(handle), bytes, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

bool OutputFile::close() {
    if (!isOpen()) {
        return false;
    }
    HANDLE owned = toHandle(handle);
    handle = invalidHandle;
    return CloseHandle(owned) != 0;
}

OutputFile createOrTruncateFile(const std::string& path) {
    return openForWriting(path, CREATE_ALWAYS);
}

OutputFile createNewFile(const std::string& path) {
    return openForWriting(path, CREATE_NEW);
}

bool deleteFile(const std::string& path) {
    return DeleteFileA(path.c_str()) != 0;
}

bool pathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<DirectoryEntry> listDirectory(const std::string& directory, const std::string& pattern) {
    std::vector<DirectoryEntry> result;
    WIN32_FIND_DATAA found;
    FindHandle find(FindFirstFileA((directory + pattern).c_str(), &found));
    if (find.get() == INVALID_HANDLE_VALUE) {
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
