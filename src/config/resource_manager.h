// The configuration store: properties and archive from the executable's own resources, and the
// archive's copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/archive_copy.h"
#include "config/property_set.h"

// One Java system property handed to a VM as -D<name>=<value>.
class JavaProperty {
public:
    JavaProperty() = default;
    JavaProperty(std::string name, std::string value) : name(std::move(name)), value(std::move(value)) {}
    const std::string& getName() const { return name; }
    const std::string& getValue() const { return value; }

private:
    std::string name;
    std::string value;
};

class ResourceManager {
public:
    ResourceManager(const std::string& category, int propertiesId, int jarId);
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The raw value of `key` (exact bytes), "" when absent: for the configuration's one reader
    // (config/configuration.h), which everything else goes through.
    std::string getProperty(const std::string& key) const;
    void setProperty(const std::string& key, const std::string& value);
    std::size_t propertyCount() const;
    // The dump of the debug console; `baseDirectory` is the configuration's.
    void traceConfiguration(const std::string& baseDirectory) const;
    const std::string& getLastError() const { return lastError; }
    // Both resources were found (the archive may be empty).
    bool hasArchive() const { return archiveFound; }

    // Makes the archive's one copy of this run (config/archive_copy.h), before any VM is tried;
    // false, with `why` set, when none could be made. Whether the archive is embedded at all is
    // the configuration's `embedsArchive`.
    [[nodiscard]] bool makeArchiveCopy(std::string& why);
    // The copy's path; "" until one was made.
    const std::string& archiveCopyPath() const { return archiveCopy.path(); }

private:
    std::string category;
    PropertySet properties;
    std::int32_t propertiesResourceId;
    std::int32_t jarResourceId;
    std::string lastError;
    bool archiveFound = false;
    const unsigned char* jarData = nullptr;
    std::uint32_t jarSize = 0;
    ArchiveCopy archiveCopy;
};
