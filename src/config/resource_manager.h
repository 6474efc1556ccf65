// The configuration store: properties and archive from the executable's own resources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/property_set.h"

namespace platform {
class OutputFile;
}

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
    // A fresh copy of the archive in the temporary directory, created exclusively under a new name
    // temp<N>.jar; "" when the archive is not embedded. The name is returned also when no copy
    // could be written.
    std::string saveJarInTempFile();
    // Writes the archive to `path` (created or truncated) and records it for deletion.
    void saveJarInFile(const std::string& path);
    std::vector<std::string> getClassPathElements() const;
    // The class path entries, each followed by the class path separator.
    std::string getClassPathText() const;

private:
    // Writes the archive into the open file and records `path`; an incomplete copy is deleted.
    void writeJarCopy(platform::OutputFile& file, const std::string& path);

    std::string category;
    PropertySet properties;
    std::string currentDirectory;
    std::int32_t propertiesResourceId;
    std::int32_t jarResourceId;
    std::string lastError;
    const unsigned char* jarData = nullptr;
    std::uint32_t jarSize = 0;
    std::vector<std::string> temporaryFiles;
    std::vector<JavaProperty> javaProperties;
};
