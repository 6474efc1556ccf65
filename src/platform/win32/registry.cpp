// Win32 registry, read only: RegOpenKeyExW, RegEnumKeyW, RegQueryValueExW, texts of up to 1023 characters.
#include "platform/registry.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

bool RegistryKeyTraits::close(Handle key) noexcept { return RegCloseKey(static_cast<HKEY>(key)) == ERROR_SUCCESS; }

namespace {

constexpr DWORD bufferSize = 1024;

HKEY predefined(RegistryRoot root) {
    return root == RegistryRoot::currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// The access flag that selects a view; a 32-bit launcher on 32-bit Windows, where there is no
// other view, reads its only one with it as well.
REGSAM viewAccess(RegistryView view) {
    if (view == RegistryView::own) {
        return 0;
    }
    return sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

// Null when the key cannot be opened.
HKEY openKey(HKEY parent, const std::string& path, RegistryView view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, win32::widen(path).data(), 0, KEY_READ | viewAccess(view), &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

}  // namespace

RegistryKey RegistryKey::open(RegistryRoot root, const std::string& path, RegistryView view) {
    RegistryKey result;
    result.key.reset(openKey(predefined(root), path, view));
    result.view = view;
    return result;
}

bool RegistryKey::isOpen() const { return key.valid(); }

RegistryKey RegistryKey::openSubKey(const std::string& name) const {
    RegistryKey result;
    if (key) {
        result.key.reset(openKey(static_cast<HKEY>(key.get()), name, view));
        result.view = view;
    }
    return result;
}

std::optional<std::string> RegistryKey::subKeyName(std::uint32_t index) const {
    if (!key) {
        return std::nullopt;
    }
    wchar_t buffer[bufferSize] = {};
    if (RegEnumKeyW(static_cast<HKEY>(key.get()), index, buffer, bufferSize) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    buffer[bufferSize - 1] = L'\0';
    return win32::narrow(buffer);
}

std::optional<std::string> RegistryKey::stringValue(const std::string& name) const {
    if (!key) {
        return std::nullopt;
    }
    // Room for 1023 characters and a NUL, and one unit more that stays cleared, so that a text stored
    // without its NUL still ends inside the buffer.
    wchar_t buffer[bufferSize + 1] = {};
    DWORD size = bufferSize * sizeof(wchar_t);
    DWORD type = REG_NONE;
    if (RegQueryValueExW(static_cast<HKEY>(key.get()), win32::widen(name).data(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
        return win32::narrow(buffer);
    }
    // Any other type is read as the bytes it holds, up to the first NUL byte, as at most 1024 bytes.
    if (size > bufferSize) {
        return std::nullopt;
    }
    const char* bytes = reinterpret_cast<const char*>(buffer);
    return std::string(bytes, strnlen(bytes, size));
}

std::vector<InstalledVm> listInstalledVms() { return {}; }

std::vector<InstalledVm> listInstalledVms(const std::string&) { return {}; }

std::vector<InstalledVm> listInstalledVms(const std::vector<std::string>&) { return {}; }

}  // namespace platform
