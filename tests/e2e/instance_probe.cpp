// Looks at a single-instance run from another process: `mutex <name>` prints whether the mutex
// Local\Karvelo.<name> exists, `foreground` the title of the foreground window.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "mutex") == 0) {
        const std::string name = std::string("Local\\Karvelo.") + argv[2];
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        std::printf("%s\n", mutex != nullptr ? "present" : "absent");
        if (mutex != nullptr) {
            CloseHandle(mutex);
        }
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "foreground") == 0) {
        char title[256] = {};
        HWND window = GetForegroundWindow();
        if (window != nullptr) {
            GetWindowTextA(window, title, sizeof title);
        }
        std::printf("%s\n", title);
        return 0;
    }
    std::fprintf(stderr, "usage: instance_probe mutex <name> | foreground\n");
    return 2;
}
