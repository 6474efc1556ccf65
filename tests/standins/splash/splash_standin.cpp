// Stand-in for a VM's splash screen library: SplashInit, SplashLoadMemory and SplashClose, each call
// appended as a line ("init", "load <size>", "close") to the file KARVELO_SPLASH_RECORD names.
// SplashLoadMemory answers 0 (the image could not be read) when KARVELO_SPLASH_LOAD is "fail", else 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#define SPLASH_EXPORT extern "C" __declspec(dllexport)
#else
#define SPLASH_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Read at each call from the process's environment (a statically linked C library in a DLL keeps a
// copy of its own taken at load).
std::string setting(const char* name) {
#if defined(_WIN32)
    char value[1024] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
#else
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
#endif
}

void record(const std::string& line) {
    const std::string path = setting("KARVELO_SPLASH_RECORD");
    if (path.empty()) {
        return;
    }
    if (FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

}  // namespace

SPLASH_EXPORT void SplashInit() { record("init"); }

SPLASH_EXPORT int SplashLoadMemory(void*, int size) {
    record("load " + std::to_string(size));
    return setting("KARVELO_SPLASH_LOAD") == "fail" ? 0 : 1;
}

SPLASH_EXPORT void SplashClose() { record("close"); }
