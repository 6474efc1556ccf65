// Win32 user files: %LOCALAPPDATA% (or the known folder), GetFileAttributesExA, MoveFileExA, handles
// without delete sharing as the mark of a file or run directory in use.
// rand_s is declared only on request, and before any header brings <stdlib.h> in.
#define _CRT_RAND_S
#include "platform/user_files.h"
#include "platform/files.h"
#include "platform/win32/wide_text.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace platform {

namespace {

// FOLDERID_LocalAppData, spelled out so that no GUID library is needed.
const GUID localAppDataFolder = {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

// Example: 116444736000000000 ticks are 11644473600 seconds after 1601, which gives 0, the first
// second of 1970.
std::int64_t secondsSince1970(const FILETIME& time) {
    const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // FILETIME counts 100 ns from 1601.
    return static_cast<std::int64_t>(ticks / 10000000ull) - 11644473600ll;
}

// A reparse point counts as neither a directory nor a regular file, so callers that require either
// one refuse links. Device entries are not regular. The owner is always reported as the user.
FileFacts factsOf(DWORD attributes, std::uint64_t size, const FILETIME& modified) {
    FileFacts facts;
    facts.exists = true;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.directory = !link && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.regular = !link && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    facts.ownedByUser = true;
    facts.size = size;
    facts.modified = secondsSince1970(modified);
    return facts;
}

// Reads GetLastError, so it must come before any other call that could change it.
std::string errorText(const std::string& what) { return what + " (error " + std::to_string(GetLastError()) + ")"; }

// The environment variable comes first. The known folder is asked for only when the variable is
// empty or unset.
std::optional<std::string> localAppData(std::string& why) {
    const std::string value = win32::readGrowing(
        [](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, size); });
    if (!value.empty()) {
        return value;
    }
    PWSTR wide = nullptr;
    // CoTaskMemFree runs on both paths, since the folder text is the caller's to free.
    if (SHGetKnownFolderPath(localAppDataFolder, 0, nullptr, &wide) != S_OK) {
        CoTaskMemFree(wide);
        why = "LOCALAPPDATA is not set and the system names no local application-data folder";
        return std::nullopt;
    }
    const std::string folder = win32::narrow(wide);
    CoTaskMemFree(wide);
    if (folder.empty()) {
        why = "the system names no local application-data folder";
        return std::nullopt;
    }
    return folder;
}

bool ensureDirectory(const std::string& path, std::string& why) {
    // An existing name is accepted here, but it may be a file, so the attributes are checked
    // afterwards.
    if (!CreateDirectoryW(win32::widen(path).data(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        why = errorText("cannot create " + path);
        return false;
    }
    const DWORD attributes = GetFileAttributesW(win32::widen(path).data());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        why = path + " is not a directory";
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> userDirectory(const std::string& sub, std::string& why) {
    std::optional<std::string> base = localAppData(why);
    if (!base) {
        return std::nullopt;
    }
    while (base->size() > 3 && (base->back() == '\\' || base->back() == '/')) {
        base->pop_back();
    }
    const std::string karvelo = *base + "\\Karvelo";
    const std::string directory = karvelo + "\\" + sub;
    // Each level is made in turn, because CreateDirectoryW makes only the last component of a
    // path.
    if (!ensureDirectory(*base, why) || !ensureDirectory(karvelo, why) || !ensureDirectory(directory, why)) {
        return std::nullopt;
    }
    return directory + "\\";
}

bool makePrivateDirectory(const std::string& path, std::string& why) {
    std::string directory = path;
    while (directory.size() > 3 && (directory.back() == '\\' || directory.back() == '/')) {
        directory.pop_back();
    }
    if (!ensureDirectory(directory, why)) {
        return false;
    }
    // A directory reached through a link is refused even when it exists.
    if ((GetFileAttributesW(win32::widen(directory).data()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        why = directory + " is a link";
        return false;
    }
    return true;
}

FileFacts inspectPath(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A path that cannot be read gives default FileFacts.
    if (!GetFileAttributesExW(win32::widen(path).data(), GetFileExInfoStandard, &data)) {
        return {};
    }
    return factsOf(data.dwFileAttributes, (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                   data.ftLastWriteTime);
}

std::int64_t currentTime() { return static_cast<std::int64_t>(std::time(nullptr)); }

// With no flags MoveFileExW refuses an existing target. Both error codes it may give for that case
// map to targetExists.
RenameResult renameNoReplace(const std::string& from, const std::string& to) {
    if (MoveFileExW(win32::widen(from).data(), win32::widen(to).data(), 0)) {
        return RenameResult::renamed;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? RenameResult::targetExists : RenameResult::failed;
}

bool renameReplacing(const std::string& from, const std::string& to) {
    return MoveFileExW(win32::widen(from).data(), win32::widen(to).data(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool HeldPath::touch() {
    FILETIME now;
    // Sets the last write time to now through the held handle, which holdFile opened with
    // FILE_WRITE_ATTRIBUTES for this.
    GetSystemTimeAsFileTime(&now);
    return handle.valid() && SetFileTime(handle.get(), nullptr, nullptr, &now) != 0;
}

bool HeldPath::readAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    char* bytes = static_cast<char*>(buffer);
    // Reads in pieces of at most 256 MiB at explicit offsets, so the handle's file position is
    // neither used nor needed. A read of zero bytes means the file ended before size bytes were
    // read, which fails.
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD chunk = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
        DWORD read = 0;
        if (!ReadFile(handle.get(), bytes, chunk, &read, &at) || read == 0) {
            return false;
        }
        bytes += read;
        offset += read;
        size -= read;
    }
    return true;
}

HeldPath holdFile(const std::string& path) {
    // Without FILE_SHARE_DELETE nobody can delete or rename the file while it is held.
    KernelHandle handle(CreateFileW(win32::widen(path).data(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle || !GetFileInformationByHandle(handle.get(), &info)) {
        return {};
    }
    const FileFacts facts = factsOf(
        info.dwFileAttributes, (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow, info.ftLastWriteTime);
    // Directories, devices and links are refused, and the handle closes as it leaves scope.
    if (!facts.regular) {
        return {};
    }
    return HeldPath(std::move(handle), facts);
}

// Fails while any handle is open without delete sharing, as holdFile's and a run directory's are.
bool removeUnlessHeld(const std::string& path) { return DeleteFileW(win32::widen(path).data()) != 0; }

bool removeDirectory(const std::string& path) { return RemoveDirectoryW(win32::widen(path).data()) != 0; }

std::optional<RunDirectory> createRunDirectory(const std::string& parent, const std::string& prefix, std::string& why) {
    why = "no free name in " + parent;
    // Up to 16 random names are tried. A taken name, or a directory that cannot be opened, moves
    // on to the next name. Any other creation error ends the search with its reason.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string path = parent + prefix + randomName(runNameLength);
        if (!CreateDirectoryW(win32::widen(path).data(), nullptr)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS) {
                continue;
            }
            why = errorText("cannot create " + path);
            return {};
        }
        // Held without delete sharing for the run's life, so removeEndedRunDirectory's request for
        // delete access fails while this handle is open. FILE_FLAG_BACKUP_SEMANTICS is what lets
        // CreateFileW open a directory.
        KernelHandle handle(CreateFileW(win32::widen(path).data(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!handle) {
            continue;
        }
        // The mark comes while the directory is held: a sweep that finds the mark cannot take it.
        const KernelHandle mark(CreateFileW(win32::widen(path + "\\" + runDirectoryMark).data(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!mark) {
            why = errorText("cannot mark " + path);
            // The own handle shares no delete access, so it is closed before the empty directory
            // is removed.
            handle.reset();
            RemoveDirectoryW(win32::widen(path).data());
            return {};
        }
        return RunDirectory{path + "\\", HeldPath(std::move(handle), inspectPath(path))};
    }
    return {};
}

bool removeEndedRunDirectory(const std::string& path, const std::string& prefix) {
    const std::size_t slash = path.find_last_of("\\/");
    const FileFacts facts = inspectPath(path);
    // A name that isRunDirectoryName rejects for the prefix, or a path that is not a directory, is
    // left alone and counts as done.
    if (!isRunDirectoryName(path.substr(slash == std::string::npos ? 0 : slash + 1), prefix) || !facts.directory) {
        return true;
    }
    // A running launcher holds its directory without delete sharing: asking for delete access fails.
    if (!KernelHandle(CreateFileW(win32::widen(path).data(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr))) {
        // Still held by a running launcher. The probe handle above closes again at once.
        return false;
    }
    // Only a directory the launcher made: another program's that merely has such a name keeps all.
    const std::string inside = path + "\\";
    if (!inspectPath(inside + runDirectoryMark).regular) {
        return true;
    }
    // Only files are deleted. A subdirectory stays, which makes the final RemoveDirectoryW fail
    // and the result false.
    for (const DirectoryEntry& entry : listDirectory(inside, "*")) {
        if (!entry.isDirectory && entry.name != runDirectoryMark) {
            DeleteFileW(win32::widen(inside + entry.name).data());
        }
    }
    // The mark goes last: a directory left half-emptied is still known as a run's.
    DeleteFileW(win32::widen(inside + runDirectoryMark).data());
    return RemoveDirectoryW(win32::widen(path).data()) != 0;
}

void removeEndedRunDirectories(const std::string& parent, const std::string& prefix) {
    for (const DirectoryEntry& entry : listDirectory(parent, prefix + "*")) {
        // Links are skipped so the sweep never reaches outside the parent. Each directory's result
        // is ignored.
        if (entry.isDirectory && !entry.isLink) {
            removeEndedRunDirectory(parent + entry.name, prefix);
        }
    }
}

std::string randomName(std::size_t length) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name;
    for (std::size_t i = 0; i < length; ++i) {
        // The system's random numbers, which std::random_device reads too, without its pieces.
        unsigned int number = 0;
        // A failed draw ends the process rather than giving a name made without random numbers.
        if (rand_s(&number) != 0) {
            std::abort();
        }
        // Example: number 40 gives 40 % 36 = 4, the letter e.
        name += letters[number % (sizeof letters - 1)];
    }
    return name;
}

}  // namespace platform
