// The test resources behind platform::setTestResource, shared by both implementations of resources.h.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/resources.h"

namespace platform::detail {

struct TestResources {
    bool active = false;
    std::map<std::pair<std::string, int>, ResourceBytes> entries;
    // Every byte string ever chosen, kept to the end of the process (see resources.h).
    std::vector<std::unique_ptr<std::string>> kept;
};

inline TestResources& testResources() {
    static TestResources resources;
    return resources;
}

// nullopt when the seam is off; otherwise the test's answer (an inner nullopt for "absent").
inline std::optional<std::optional<ResourceBytes>> findTestResource(const std::string& type, int id) {
    const TestResources& resources = testResources();
    if (!resources.active) {
        return std::nullopt;
    }
    const auto found = resources.entries.find({type, id});
    if (found == resources.entries.end()) {
        return std::optional<ResourceBytes>();
    }
    return std::optional<ResourceBytes>(found->second);
}

inline void setTestResource(const std::string& type, int id, std::optional<std::string> bytes) {
    TestResources& resources = testResources();
    resources.active = true;
    if (!bytes) {
        resources.entries.erase({type, id});
        return;
    }
    resources.kept.push_back(std::make_unique<std::string>(std::move(*bytes)));
    const std::string& kept = *resources.kept.back();
    resources.entries[{type, id}] =
        ResourceBytes{reinterpret_cast<const unsigned char*>(kept.data()), static_cast<std::uint32_t>(kept.size())};
}

inline void resetTestResources() {
    TestResources& resources = testResources();
    resources.active = false;
    resources.entries.clear();
}

}  // namespace platform::detail
