// Carries the launcher's own manifest and says what the system made of it: the code page of the
// ANSI functions and its own path as they give it, in hexadecimal so that no conversion hides a byte.
#include <windows.h>

#include <cstdio>

int main() {
    char path[4 * MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::printf("ACP=%u\n", GetACP());
    std::printf("module=");
    for (DWORD i = 0; i < length; ++i) {
        std::printf("%02x", static_cast<unsigned char>(path[i]));
    }
    std::printf("\n");
    return 0;
}
