// Starts a launcher and moves it into a job of its own while its first child runs. The launcher's
// job has then held a process without being nested in any job, and it cannot become nested in the
// new one, in which the launcher's next child is born: the system refuses to put that child in the
// launcher's job (ERROR_ACCESS_DENIED), as a system without nested jobs refuses every child of a
// launcher that runs in a job.
//
//   job_parent.exe <mark file> <command line>
// The launcher's first child makes <mark> when it starts (a stand-in VM's record, written by its
// version probe, which then lingers). The launcher gets this program's standard handles. Ends with
// the launcher's exit code; 120 when it cannot be started, 121 when <mark> has not appeared within
// 30 s, 122 when it cannot be put in a job.
#include <windows.h>

#include <cwchar>
#include <vector>

#include "../helpers/command_line_words.h"

namespace {

int finish(const PROCESS_INFORMATION& launcher, int failure) {
    DWORD code = 120;
    if (failure != 0) {
        TerminateProcess(launcher.hProcess, static_cast<UINT>(failure));
        code = static_cast<DWORD>(failure);
    } else {
        WaitForSingleObject(launcher.hProcess, INFINITE);
        GetExitCodeProcess(launcher.hProcess, &code);
    }
    CloseHandle(launcher.hThread);
    CloseHandle(launcher.hProcess);
    return static_cast<int>(code);
}

}  // namespace

int main() {
    std::vector<wchar_t> mark;
    const wchar_t* rest = afterTwoWords(GetCommandLineW(), mark);
    std::vector<wchar_t> commandLine(rest, rest + std::wcslen(rest) + 1);

    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION launcher;
    ZeroMemory(&launcher, sizeof launcher);
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &launcher)) {
        return 120;
    }
    bool marked = false;
    for (int tries = 0; tries < 3000 && !marked; ++tries) {
        marked = GetFileAttributesW(mark.data()) != INVALID_FILE_ATTRIBUTES;
        if (!marked) {
            Sleep(10);
        }
    }
    if (!marked) {
        return finish(launcher, 121);
    }
    // Held until the launcher has ended; the job ends nothing when it closes.
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr || !AssignProcessToJobObject(job, launcher.hProcess)) {
        return finish(launcher, 122);
    }
    const int code = finish(launcher, 0);
    CloseHandle(job);
    return code;
}
