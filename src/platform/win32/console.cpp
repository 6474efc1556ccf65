// Win32 debug console: AllocConsole, or the console the process already has; written and read in UTF-16,
// so that every line reads the same whatever the console's code page.
#include "platform/console.h"

#include <windows.h>

#include "platform/test_seams.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

ConsoleHandle toConsoleHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return noConsoleHandle;
    }
    return reinterpret_cast<ConsoleHandle>(handle);
}
}  // namespace

ConsoleHandles openConsole() {
    if (detail::consoleSeamSet()) {
        return {0, 0};
    }
    // When the process already has a console AllocConsole fails; its standard handles still
    // lead to that console, so they are taken either way.
    AllocConsole();
    return {toConsoleHandle(GetStdHandle(STD_OUTPUT_HANDLE)), toConsoleHandle(GetStdHandle(STD_INPUT_HANDLE))};
}

void consoleWrite(ConsoleHandle output, const char* data, std::size_t size) {
    if (detail::consoleSeamWrite(data, size)) {
        return;
    }
    if (output == noConsoleHandle) {
        return;
    }
    HANDLE handle = reinterpret_cast<HANDLE>(output);
    DWORD written = 0;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // The launcher's text is UTF-8; the console's code page is the system's OEM one.
        const win32::WideText text = win32::widen(std::string(data, size));
        WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size() - 1), &written, nullptr);
    } else {
        // A redirected standard output is a file or a pipe, not a console: it gets the UTF-8 bytes.
        WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr);
    }
}

void consoleReadKey(ConsoleHandle input) {
    if (detail::consoleSeamReadKey()) {
        return;
    }
    if (input == noConsoleHandle) {
        return;
    }
    HANDLE handle = reinterpret_cast<HANDLE>(input);
    DWORD read = 0;
    DWORD saved = 0;
    if (GetConsoleMode(handle, &saved) && SetConsoleMode(handle, ENABLE_PROCESSED_INPUT)) {
        wchar_t key = 0;
        ReadConsoleW(handle, &key, 1, &read, nullptr);
        // The console may be the user's own (a launcher started from a command prompt): give back its
        // line input and echo.
        SetConsoleMode(handle, saved);
    } else {
        char key = 0;
        ReadFile(handle, &key, 1, &read, nullptr);
    }
}

}  // namespace platform
