// Win32 registry, read only: RegOpenKeyExA, RegEnumKeyA, RegQueryValueExA with 1024-byte buffers.
#include "platform/registry.h"

#include <windows.h>

namespace platform {

// Owns one open key and closes it.
struct RegistryKey::Owner {
    explicit Owner(HKEY key) : key(key) {}
    ~Owner() { RegCloseKey(key); }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    HKEY key;
};

namespace {

constexpr DWORD bufferSize = 1024;

HKEY predefined(RegistryRoot root) {
    return root == RegistryRoot::currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

std::unique_ptr<RegistryKey::Owner> openKey(HKEY parent, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    return std::make_unique<RegistryKey::Owner>(key);
}

}  // namespace

RegistryKey::RegistryKey() = default;
RegistryKey::~RegistryKey() = default;
RegistryKey::RegistryKey(RegistryKey&& other) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept = default;

RegistryKey RegistryKey::open(RegistryRoot root, const std::string& path) {
    RegistryKey result;
    result.owner = openKey(predefined(root), path);
    return result;
}

bool RegistryKey::isOpen() const { return owner != nullptr; }

RegistryKey RegistryKey::openSubKey(const std::string& name) const {
    RegistryKey result;
    if (owner) {
        result.owner = openKey(owner->key, name);
    }
    return result;
}

std::optional<std::string> RegistryKey::subKeyName(std::uint32_t index) const {
    if (!owner) {
        return std::nullopt;
    }
    char buffer[bufferSize] = {};
    if (RegEnumKeyA(owner->key, index, buffer, bufferSize) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    buffer[bufferSize - 1] = '\0';
    return std::string(buffer);
}

std::optional<std::string> RegistryKey::stringValue(const std::string& name) const {
    if (!owner) {
        return std::nullopt;
    }
    char buffer[bufferSize + 1] = {};
    DWORD size = bufferSize;
    if (RegQueryValueExA(owner->key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // A value stored without its NUL still ends inside the buffer: one byte more was cleared.
    return std::string(buffer);
}

std::vector<InstalledVM> listInstalledVMs() { return {}; }

std::vector<InstalledVM> listInstalledVMs(const std::string&) { return {}; }

}  // namespace platform
