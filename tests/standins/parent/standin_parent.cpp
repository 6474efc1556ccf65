// Stand-in for a program that starts the launcher: as Java's ProcessBuilder, an updater or Python's
// subprocess do, with a STARTUPINFO of its own rather than the one it was started with.
//
//   standin_parent.exe <show> <command line>
// <show> is "zeroed" (a STARTUPINFO with nothing but its size set, as those programs pass), a
// number (STARTF_USESHOWWINDOW with that wShowWindow, as Explorer's shortcuts pass), or
// "link=<path of a shortcut>" (STARTF_TITLEISLINKNAME with that title and SW_SHOWNORMAL, as Explorer
// starts a shortcut's target; the path without blanks). The rest of its
// own command line, after the one blank that ends <show>, is the child's command line, exactly.
// Waits for the child and ends with its exit code; 120 when the child cannot be started.
#include <windows.h>

#include <cwchar>
#include <vector>

#include "../../helpers/command_line_words.h"

int main() {
    std::vector<wchar_t> show;
    const wchar_t* rest = afterTwoWords(GetCommandLineW(), show);
    std::vector<wchar_t> commandLine(rest, rest + std::wcslen(rest) + 1);

    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    std::vector<wchar_t> title;
    if (std::wcsncmp(show.data(), L"link=", 5) == 0) {
        title.assign(show.begin() + 5, show.end());
        startup.dwFlags = STARTF_TITLEISLINKNAME | STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNORMAL;
        startup.lpTitle = title.data();
    } else if (std::wcscmp(show.data(), L"zeroed") != 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(std::wcstol(show.data(), nullptr, 10));
    }
    PROCESS_INFORMATION child;
    ZeroMemory(&child, sizeof child);
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
        return 120;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 120;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return static_cast<int>(code);
}
