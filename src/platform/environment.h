// The process environment: variables read and set by name.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The whole value of the variable, however long; nullopt when it is not set.
std::optional<std::string> getEnvironmentVariable(const std::string& name);

// Sets the variable, or removes it when `value` is nullopt (used by the launcher's tests).
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);

}  // namespace platform
