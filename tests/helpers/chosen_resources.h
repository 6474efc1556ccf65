// Test helper: the executable's resources "JAVA" 103 (configuration) and 102 (archive) as a test chooses them.
#pragma once

#include <optional>
#include <string>

#include "platform/resources.h"

// While it lives, platform::findResource answers with these resources only; nullopt means absent.
//     ChosenResources resources("mainclassname=Main\n", "archive bytes");
//     ResourceManager store("JAVA", 103, 102);
class ChosenResources {
public:
    explicit ChosenResources(std::optional<std::string> configuration, std::optional<std::string> archive = std::nullopt) {
        platform::setTestResource("JAVA", 103, std::move(configuration));
        platform::setTestResource("JAVA", 102, std::move(archive));
    }
    ~ChosenResources() { platform::resetTestResources(); }
    ChosenResources(const ChosenResources&) = delete;
    ChosenResources& operator=(const ChosenResources&) = delete;
};
