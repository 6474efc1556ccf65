// Test helper: an environment variable set (or removed) for as long as the owner lives.
#pragma once

#include <optional>
#include <string>

#include "platform/environment.h"

// Sets (or, with nullopt, removes) an environment variable while it lives.
class VariableOverride {
public:
    VariableOverride(std::string name, std::optional<std::string> value)
        : name(std::move(name)), saved(platform::getEnvironmentVariable(this->name)) {
        platform::setEnvironmentVariable(this->name, value);
    }
    ~VariableOverride() { platform::setEnvironmentVariable(name, saved); }
    VariableOverride(const VariableOverride&) = delete;
    VariableOverride& operator=(const VariableOverride&) = delete;

private:
    std::string name;
    std::optional<std::string> saved;
};
