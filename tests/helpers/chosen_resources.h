// Test helper: the executable's resources "JAVA" 103 (configuration) and 102 (archive) as a test chooses them.
#pragma once

#include <optional>
#include <string>

#include "config/resource_manager.h"
#include "format/resource_ids.h"
#include "platform/resources.h"

// While it lives, platform::findResource answers with these resources only; nullopt means absent.
//     ChosenResources resources("mainclassname=Main\n", "archive bytes");
//     ChosenStore store;
class ChosenResources {
public:
    explicit ChosenResources(std::optional<std::string> configuration, std::optional<std::string> archive = std::nullopt) {
        platform::setTestResource(format::resourceType, format::configurationId, std::move(configuration));
        platform::setTestResource(format::resourceType, format::archiveId, std::move(archive));
    }
    ~ChosenResources() { platform::resetTestResources(); }
    ChosenResources(const ChosenResources&) = delete;
    ChosenResources& operator=(const ChosenResources&) = delete;
};

// The configuration store of the chosen resources, opened with the launcher's own type and ids.
class ChosenStore : public ResourceManager {
public:
    ChosenStore() : ResourceManager(format::resourceType, format::configurationId, format::archiveId) {}
};
