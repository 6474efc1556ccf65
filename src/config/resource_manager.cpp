// The configuration store: properties from the executable's own resources, and the dump.
#include "config/resource_manager.h"

#include "platform/files.h"
#include "platform/resources.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

// The properties are looked up first; when they are missing, the archive is not looked up at all.
// When only the archive is missing, the properties stay loaded. In both cases hasArchive is false,
// and lastError is set only on these failures.
ResourceManager::ResourceManager(const std::string& category, int propertiesId, int jarId)
    : category(category), propertiesResourceId(propertiesId), jarResourceId(jarId) {
    const std::optional<platform::ResourceBytes> text = platform::findResource(category, propertiesResourceId);
    if (!text) {
        lastError = "Can't find resource 'main name'";
        return;
    }
    properties.load(reinterpret_cast<const char*>(text->data), static_cast<std::int32_t>(text->size));

    const std::optional<platform::ResourceBytes> jar = platform::findResource(category, jarResourceId);
    if (!jar) {
        lastError = "Can't find JAR resource!";
        return;
    }
    archiveFound = true;
    // Only the pointer and the size are kept here; no archive bytes are copied.
    jarData = jar->data;
    jarSize = jar->size;
}

ResourceManager::~ResourceManager() = default;

std::string ResourceManager::getProperty(const std::string& key) const { return properties.get(key); }

void ResourceManager::setProperty(const std::string& key, const std::string& value) { properties.set(key, value); }

// Counts distinct keys after the last-wins merge, through a full copy of the map. This count is
// the bound on javapropertiescount.
std::size_t ResourceManager::propertyCount() const { return properties.getAll().size(); }

// Properties are listed in the byte order of their keys, because the map is ordered that way.
void ResourceManager::traceConfiguration(const std::string& baseDirectory) const {
    const std::map<std::string, std::string> all = properties.getAll();
    trace("ResourceManager resource configuration:");
    trace(" - Resource category: " + category);
    trace(" - Current directory: " + baseDirectory);
    trace(" - Property count: " + StringTools::toString(static_cast<std::int32_t>(all.size())));
    for (const auto& [key, value] : all) {
        trace(" - Property: " + key + "=" + value);
    }
}
