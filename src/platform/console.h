// The debug console: allocating it, writing bytes to it, reading one key without Enter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// An operating-system console stream (a Win32 HANDLE or a POSIX file descriptor).
using ConsoleHandle = std::intptr_t;
inline constexpr ConsoleHandle noConsoleHandle = -1;

struct ConsoleHandles {
    ConsoleHandle output = noConsoleHandle;
    ConsoleHandle input = noConsoleHandle;
};

// Allocates a console for the process (or, when the process already has one, takes the one it
// has) and returns its output and input streams; both are noConsoleHandle when there is none.
ConsoleHandles openConsole();

// Writes all bytes, NUL bytes included, in one call; failures are ignored.
void consoleWrite(ConsoleHandle output, const char* data, std::size_t size);

// Blocks until one key producing a character is read, with line input and echo off; the byte is
// discarded. Returns at once when the handle is not a console.
void consoleReadKey(ConsoleHandle input);

// Test seam: while set, openConsole opens nothing, consoleWrite hands its bytes to `write` and
// consoleReadKey calls `readKey`. Pass empty functions to restore the real console.
void setConsoleTestSeam(std::function<void(const std::string&)> write, std::function<void()> readKey);

}  // namespace platform
