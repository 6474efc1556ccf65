// The configuration store: properties and archive from the executable's own resources.
#pragma once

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

    std::string getProperty(const std::string& key) const;
    void setProperty(const std::string& key, const std::string& value);
    std::string getMainClass() const;
    std::string getCurrentDirectory() const;
    const std::vector<JavaProperty>& getJavaProperties() const;
    void traceConfiguration() const;
    const std::string& getLastError() const { return lastError; }

    // The embedded archive and the class path.
    bool isJarEmbedded() const;
    // Makes the archive's one copy of this run (config/archive_copy.h), before any VM is tried;
    // false, with `reason` set, when none could be made.
    bool makeArchiveCopy(std::string& reason);
    // The copy's path; "" until one was made.
    const std::string& archiveCopyPath() const { return archiveCopy.path(); }
    std::vector<std::string> getClassPathElements() const;
    // The class path entries, each followed by the class path separator.
    std::string getClassPathText() const;

private:
    std::string category;
    PropertySet properties;
    std::string currentDirectory;
    std::int32_t propertiesResourceId;
    std::int32_t jarResourceId;
    std::string lastError;
    const unsigned char* jarData = nullptr;
    std::uint32_t jarSize = 0;
    ArchiveCopy archiveCopy;
    std::vector<JavaProperty> javaProperties;
};
