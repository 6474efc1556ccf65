// Win32 registry, read only: RegOpenKeyExA, RegEnumKeyA, RegQueryValueExA with 1024-byte buffers.
#include "platform/registry.h"

#include <windows.h>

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
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ | viewAccess(view), &key) != ERROR_SUCCESS) {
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
    char buffer[bufferSize] = {};
    if (RegEnumKeyA(static_cast<HKEY>(key.get()), index, buffer, bufferSize) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    buffer[bufferSize - 1] = '\0';
    return std::string(buffer);
}

std::optional<std::string> RegistryKey::stringValue(const std::string& name) const {
    if (!key) {
        return std::nullopt;
    }
    char buffer[bufferSize + 1] = {};
    DWORD size = bufferSize;
    if (RegQueryValueExA(static_cast<HKEY>(key.get()), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                         &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // A value stored without its NUL still ends inside the buffer: one byte more was cleared.
    return std::string(buffer);
}

std::vector<InstalledVM> listInstalledVMs() { return {}; }

std::vector<InstalledVM> listInstalledVMs(const std::string&) { return {}; }

std::vector<InstalledVM> listInstalledVMs(const std::vector<std::string>&) { return {}; }

}  // namespace platform
