// Win32 environment variables, read whole however long.
#include "platform/environment.h"

#include <windows.h>

#include <vector>

namespace platform {

std::optional<std::string> getEnvironmentVariable(const std::string& name) {
    std::vector<char> buffer(512);
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        if (length < buffer.size()) {
            return std::string(buffer.data(), length);
        }
        // Too small: `length` is the size needed, terminating NUL included.
        buffer.resize(length + 1);
    }
}

void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
    SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace platform
