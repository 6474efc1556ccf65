// Win32 resources of the own module: FindResourceW, SizeofResource, LoadResource.
#include "platform/resources.h"

#include <windows.h>

#include "platform/resource_seam.h"
#include "platform/win32/wide_text.h"

namespace platform {

std::optional<ResourceBytes> findResource(const std::string& type, int id) {
    if (const auto chosen = detail::findTestResource(type, id)) {
        return *chosen;
    }
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(id), win32::widen(type).data());
    if (resource == nullptr) {
        return std::nullopt;
    }
    const DWORD size = SizeofResource(nullptr, resource);
    // The loaded resource is part of the module's image: it stays mapped until the process ends.
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr && size != 0) {
        return std::nullopt;
    }
    return ResourceBytes{static_cast<const unsigned char*>(data), static_cast<std::uint32_t>(size)};
}

void setTestResource(const std::string& type, int id, std::optional<std::string> bytes) {
    detail::setTestResource(type, id, std::move(bytes));
}

void resetTestResources() { detail::resetTestResources(); }

bool writeResourceBytes(OutputFile& file, const unsigned char* data, std::size_t size) {
    return file.writeAll(data, size);
}

}  // namespace platform
