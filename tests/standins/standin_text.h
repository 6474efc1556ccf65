// What the stand-in VMs share: text between code pages and UTF-8, files by their UTF-8 names, and
// class path archives opened as the JDK opens them.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace standin {

inline std::wstring decode(const std::string& bytes, UINT codePage) {
    if (bytes.empty()) {
        return std::wstring();
    }
    const int length = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0) {
        MultiByteToWideChar(codePage, 0, bytes.data(), length, &wide[0], units);
    }
    return wide;
}

inline std::string utf8(const std::wstring& wide) {
    if (wide.empty()) {
        return std::string();
    }
    const int length = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &bytes[0], size, nullptr, nullptr);
    }
    return bytes;
}

inline std::wstring wide(const std::string& utf8Text) { return decode(utf8Text, CP_UTF8); }

// The code page a VM before 19 decodes its option strings and file names in: the system locale's
// ANSI code page, whatever the process's manifest asks for.
inline UINT systemCodePage() {
    wchar_t number[8] = {};
    if (GetLocaleInfoW(GetSystemDefaultLCID(), LOCALE_IDEFAULTANSICODEPAGE, number, 8) == 0) {
        return CP_ACP;
    }
    const UINT codePage = static_cast<UINT>(_wtoi(number));
    return codePage == 0 ? CP_ACP : codePage;
}

inline std::string ownModulePath(HMODULE module) {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            return utf8(std::wstring(path.data(), length));
        }
        path.resize(path.size() * 2);
    }
}

inline FILE* openFile(const std::string& utf8Path, const wchar_t* mode) {
    return _wfopen(wide(utf8Path).c_str(), mode);
}

inline bool readFile(const std::string& utf8Path, std::string& text) {
    FILE* file = openFile(utf8Path, L"rb");
    if (file == nullptr) {
        return false;
    }
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return true;
}

inline void appendFile(const std::string& utf8Path, const std::string& text) {
    FILE* file = openFile(utf8Path, L"ab");
    if (file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

// Opens a class path entry as the JDK's archive reader does: read access, others may read too but
// neither write nor delete it, and the handle stays open until the process ends. A directory counts
// as found without being held. False when the entry cannot be opened.
inline bool holdClassPathEntry(const std::wstring& entry) {
    const DWORD attributes = GetFileAttributesW(entry.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return true;
    }
    const HANDLE file = CreateFileW(entry.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // Never closed: the system closes it when the process ends.
    return file != INVALID_HANDLE_VALUE;
}

// The entries of a class path text (";"-separated, empty entries skipped).
inline std::vector<std::wstring> classPathEntries(const std::wstring& classPath) {
    std::vector<std::wstring> entries;
    std::size_t start = 0;
    while (start <= classPath.size()) {
        std::size_t end = classPath.find(L';', start);
        if (end == std::wstring::npos) {
            end = classPath.size();
        }
        if (end > start) {
            entries.push_back(classPath.substr(start, end - start));
        }
        start = end + 1;
    }
    return entries;
}

}  // namespace standin
