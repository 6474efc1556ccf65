// POSIX environment variables.
#include "platform/environment.h"

#include <cstdlib>

namespace platform {

// Reads and writes this process's environment through getenv, setenv and unsetenv; an unset
// variable reads as absent.
std::optional<std::string> getEnvironmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// A value replaces any existing one; no value removes the variable.
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

}  // namespace platform
