// Win32 files: CreateFileW/WriteFile/CloseHandle/DeleteFileW, GetFileAttributesW, FindFirstFileW.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace platform {

// CloseHandle answers nonzero on success.
bool KernelHandleTraits::close(Handle handle) noexcept { return CloseHandle(handle) != 0; }

namespace {

// FILE_SHARE_WRITE lets other handles write to the file while this one is open; on failure
// CreateFileW's failure value is what gets wrapped.
OutputFile openForWriting(const std::string& path, DWORD disposition) {
    return OutputFile(KernelHandle(CreateFileW(win32::widen(path).data(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                               disposition, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

// A search of FindFirstFileW, ended by FindClose.
struct FindTraits {
    using Handle = HANDLE;
    // FindFirstFileW fails with INVALID_HANDLE_VALUE rather than null, and its handle is closed by
    // FindClose, not CloseHandle.
    static Handle invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool isValid(Handle handle) noexcept { return handle != INVALID_HANDLE_VALUE; }
    static bool close(Handle handle) noexcept { return FindClose(handle) != 0; }
};
using FindHandle = ScopedHandle<FindTraits>;

}  // namespace

// Loops because WriteFile may write fewer bytes than asked, and a zero-byte write counts as
// failure so the loop cannot spin forever.
bool OutputFile::writeAll(const void* data, std::size_t size) {
    if (!isOpen()) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // Each call takes at most 2^30 bytes so the count fits a DWORD: 3 GiB goes out as three 1
        // GiB writes.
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

// CREATE_ALWAYS empties an existing file; createNewFile's CREATE_NEW instead fails when the file
// exists.
OutputFile createOrTruncateFile(const std::string& path) { return openForWriting(path, CREATE_ALWAYS); }

OutputFile createNewFile(const std::string& path) { return openForWriting(path, CREATE_NEW); }

bool deleteFile(const std::string& path) { return DeleteFileW(win32::widen(path).data()) != 0; }

// Looser than the test in findOnPath: a single leading separator ("\tools") and a bare drive
// prefix ("C:tools") both count as absolute here, while "tools" does not.
bool isAbsolutePath(const std::string& path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!path.empty() && separator(path.front())) {
        return true;
    }
    return path.size() >= 2 && letter(path[0]) && path[1] == ':';
}

bool pathExists(const std::string& path) {
    return GetFileAttributesW(win32::widen(path).data()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> shortPathName(const std::string& path) {
    const win32::WideText wide = win32::widen(path);
    const std::string shortName = win32::readGrowing(
        [&wide](wchar_t* buffer, DWORD size) { return GetShortPathNameW(wide.data(), buffer, size); });
    // An empty answer (the call failed) or one equal to the input (no shorter form exists) both
    // yield nullopt.
    if (shortName.empty() || shortName == path) {
        return std::nullopt;
    }
    return shortName;
}

std::optional<std::string> findOnPath(const std::string& name) {
    const std::string entries =
        win32::readGrowing([](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(L"PATH", buffer, size); });
    if (entries.empty()) {
        return std::nullopt;
    }
    // The `<=` bound lets the entry after the last ';' be read; for "C:\a;;bin" the entries are
    // "C:\a", "", "bin", and after the last one `start` passes the size and the loop ends.
    for (std::size_t start = 0; start <= entries.size();) {
        std::size_t end = entries.find(';', start);
        if (end == std::string::npos) {
            end = entries.size();
        }
        std::string directory = entries.substr(start, end - start);
        start = end + 1;
        // Not the current directory: Windows itself skips empty entries, and a stray ";;" or a
        // trailing ';' is common in PATHs that installers extended.
        if (directory.empty()) {
            continue;
        }
        // An entry may be quoted, so that it can hold a ';'.
        if (directory.size() >= 2 && directory.front() == '"' && directory.back() == '"') {
            directory = directory.substr(1, directory.size() - 2);
        }
        // Only "X:\" or "X:/" and the two-separator forms count as absolute here; "\tools" and
        // "C:tools" go through GetFullPathNameW below.
        const bool absolute =
            (directory.size() >= 3 && directory[1] == ':' && (directory[2] == '\\' || directory[2] == '/')) ||
            (directory.size() >= 2 && (directory[0] == '\\' || directory[0] == '/') &&
             (directory[1] == '\\' || directory[1] == '/'));
        if (!absolute) {
            // A relative entry (".", "bin", "\tools") is taken from the current directory;
            // GetFullPathNameW also resolves the drive-relative forms.
            const win32::WideText relative = win32::widen(directory);
            directory = win32::readGrowing([&relative](wchar_t* buffer, DWORD size) {
                return GetFullPathNameW(relative.data(), size, buffer, nullptr);
            });
            if (directory.empty()) {
                continue;
            }
        }
        // Trailing separators are dropped so the join below adds exactly one: "C:\bin\" gives
        // "C:\bin\name".
        while (!directory.empty() && (directory.back() == '\\' || directory.back() == '/')) {
            directory.pop_back();
        }
        const std::string candidate = directory + "\\" + name;
        const DWORD attributes = GetFileAttributesW(win32::widen(candidate).data());
        // A directory that happens to carry the searched name is skipped, and the search goes on
        // to the next entry.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

// The pattern is appended to the directory as given, so the caller supplies the separator; entries
// are not filtered, so "." and ".." come back as FindFirstFileW reports them.
std::vector<DirectoryEntry> listDirectory(const std::string& directory, const std::string& pattern) {
    std::vector<DirectoryEntry> result;
    WIN32_FIND_DATAW found;
    const FindHandle find(FindFirstFileW(win32::widen(directory + pattern).data(), &found));
    if (!find) {
        return result;
    }
    // A do-while, because FindFirstFileW has already filled `found` with the first entry.
    do {
        DirectoryEntry entry;
        entry.name = win32::narrow(found.cFileName);
        entry.isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        result.push_back(std::move(entry));
    } while (FindNextFileW(find.get(), &found));
    return result;
}

std::optional<std::string> readFileStart(const std::string& path, std::size_t maxBytes) {
    // Others may still hold the file open for writing (see ChildOutputFile::createNew).
    KernelHandle file(CreateFileW(win32::widen(path).data(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    // Only a file on disk: a pipe, the console or another device could keep the read waiting.
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    // Sized by the file, not by the cap, as zero-filling megabytes for a file of a few lines costs a
    // start more than reading it; grown when the file grows while it is read.
    const unsigned long long size =
        (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    // The extra byte lets the loop see the end without growing: a 100-byte file under a 1 MB cap
    // gets 101 bytes, reads 100, then a read of 1 byte returns 0 and the loop stops.
    std::string text(static_cast<std::size_t>(std::min<unsigned long long>(maxBytes, size + 1)), '\0');
    std::size_t total = 0;
    while (total < maxBytes) {
        if (total == text.size()) {
            // Reached only when the file outgrew its measured size; the buffer roughly doubles but
            // never passes maxBytes.
            text.resize(std::min(maxBytes, text.size() * 2 + 4096));
        }
        // Capped at 2^30 so the count fits a DWORD.
        const std::size_t wanted = std::min<std::size_t>(text.size() - total, 1u << 30);
        DWORD read = 0;
        if (!ReadFile(file.get(), &text[total], static_cast<DWORD>(wanted), &read, nullptr)) {
            return std::nullopt;
        }
        if (read == 0) {
            break;
        }
        total += read;
    }
    // Trims the unread tail; a maxBytes of zero skips the loop and answers an empty string.
    text.resize(total);
    return text;
}

}  // namespace platform
