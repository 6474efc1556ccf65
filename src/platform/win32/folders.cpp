// Win32 folders: the sub-directories of a directory (FindFirstFileW), a path's junctions resolved
// (GetFinalPathNameByHandleW). Paths are UTF-8 on the launcher's side.
#include <windows.h>

#include <cwchar>

#include "format/utf8.h"
#include "platform/files.h"

namespace platform {

namespace {

// UTF-16 kept as std::u16string: std::wstring would link the library's whole wide-string instance.
std::u16string wide(const std::string& text) {
    std::u16string units;
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        std::size_t length = 0;
        if (!format::decodeUtf8(text, at, code, length)) {
            code = 0xFFFD;
            length = 1;
        }
        format::appendUtf16(units, code);
        at += length;
    }
    return units;
}

const wchar_t* systemText(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::string narrow(const wchar_t* units, int length) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, units, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, units, length, &text[0], bytes, nullptr, nullptr);
    return text;
}

struct FolderSearchTraits {
    using Handle = HANDLE;
    static Handle invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool isValid(Handle handle) noexcept { return handle != INVALID_HANDLE_VALUE; }
    static bool close(Handle handle) noexcept { return FindClose(handle) != 0; }
};

}  // namespace

std::vector<std::string> listSubdirectories(const std::string& directory, std::size_t maxEntries) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const ScopedHandle<FolderSearchTraits> search(FindFirstFileW(systemText(wide(directory + "\\*")), &found));
    if (!search) {
        return names;
    }
    std::size_t read = 0;
    do {
        const wchar_t* name = found.cFileName;
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) {
            continue;
        }
        ++read;
        // A junction or a directory link carries the directory attribute as well.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            names.push_back(narrow(name, static_cast<int>(wcslen(name))));
        }
    } while (read < maxEntries && FindNextFileW(search.get(), &found));
    return names;
}

std::string resolvedPath(const std::string& path) {
    // Opening a directory takes FILE_FLAG_BACKUP_SEMANTICS; no access right is needed to ask its name.
    const KernelHandle file(CreateFileW(systemText(wide(path)), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        return path;
    }
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetFinalPathNameByHandleW(file.get(), buffer, MAX_PATH * 4, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= MAX_PATH * 4) {
        return path;
    }
    std::string resolved = narrow(buffer, static_cast<int>(length));
    // The final name comes in the \\?\ form: \\?\C:\x for C:\x, \\?\UNC\server\x for \\server\x.
    if (resolved.compare(0, 8, "\\\\?\\UNC\\") == 0) {
        return "\\\\" + resolved.substr(8);
    }
    if (resolved.compare(0, 4, "\\\\?\\") == 0) {
        return resolved.substr(4);
    }
    return resolved;
}

}  // namespace platform
