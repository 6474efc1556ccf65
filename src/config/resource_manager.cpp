// The configuration store: properties from the executable's own resources, Java system properties, the dump.
#include "config/resource_manager.h"

#include "platform/files.h"
#include "platform/resources.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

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
    jarData = jar->data;
    jarSize = jar->size;

    std::int32_t count = StringTools::parseInt(getProperty("javapropertiescount"));
    // No more records than the configuration has entries: a huge count would otherwise allocate
    // until the process dies.
    const auto entries = static_cast<std::int32_t>(properties.getAll().size());
    if (count > entries) {
        trace("javapropertiescount " + StringTools::toString(count) + " is more than the configuration holds; using " +
              StringTools::toString(entries));
        count = entries;
    }
    const std::string executableDirectory = FileTools::getExecutableDirectory();
    const std::string executableName = FileTools::getExecutableFileName();
    const std::string computerName = FileTools::getComputerName();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string index = StringTools::toString(i);
        const std::string name = getProperty("javaproperty_name_" + index);
        std::string value = StringTools::expandEnvironmentVariables(getProperty("javaproperty_value_" + index));
        value = StringTools::replaceAll(value, "${EXECUTABLEPATH}", executableDirectory);
        value = StringTools::replaceAll(value, "${EXECUTABLENAME}", executableName);
        value = StringTools::replaceAll(value, "${COMPUTERNAME}", computerName);
        javaProperties.emplace_back(name, value);
        trace("Setting up java properties: " + name + "=" + value);
    }

    const std::string currentdir = getProperty("currentdir");
    currentDirectory = currentdir.empty() ? executableDirectory : FileTools::concPath(executableDirectory, currentdir);
}

ResourceManager::~ResourceManager() = default;

std::string ResourceManager::getProperty(const std::string& key) const {
    return properties.get(key);
}

void ResourceManager::setProperty(const std::string& key, const std::string& value) {
    properties.set(key, value);
}

std::string ResourceManager::getMainClass() const {
    return getProperty("mainclassname");
}

std::string ResourceManager::getCurrentDirectory() const {
    return currentDirectory;
}

const std::vector<JavaProperty>& ResourceManager::getJavaProperties() const {
    return javaProperties;
}

void ResourceManager::traceConfiguration() const {
    const std::map<std::string, std::string> all = properties.getAll();
    trace("ResourceManager resource configuration:");
    trace(" - Resource category: " + category);
    trace(" - Current directory: " + currentDirectory);
    trace(" - Property count: " + StringTools::toString(static_cast<std::int32_t>(all.size())));
    for (const auto& [key, value] : all) {
        trace(" - Property: " + key + "=" + value);
    }
}
