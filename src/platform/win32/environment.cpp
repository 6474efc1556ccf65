// Win32 environment variables, read whole however long.
#include "platform/environment.h"

#include <windows.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace platform {

// Clearing the last error first tells the two zero answers apart: a missing variable sets
// ERROR_ENVVAR_NOT_FOUND, while a variable set to an empty value returns zero and leaves the
// cleared error as it is.
std::optional<std::string> getEnvironmentVariable(const std::string& name) {
    const win32::WideText wideName = win32::widen(name);
    win32::WideText buffer(512);
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wideName.data(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        // On success `length` counts the characters without the NUL, so it is below the buffer
        // size; otherwise the loop asks again, which also covers a value that grew between calls.
        if (length < buffer.size()) {
            return win32::narrow(buffer.data(), length);
        }
        // Too small: `length` is the size needed, terminating NUL included.
        buffer.resize(length + 1);
    }
}

void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
    // An empty optional passes null, which removes the variable.
    SetEnvironmentVariableW(win32::widen(name).data(), value ? win32::widen(*value).data() : nullptr);
}

}  // namespace platform
