// Stand-in for a Java VM executable: answers " -version" with a chosen text and records every start.
//
// As the JDK's java.exe and javaw.exe, it carries no manifest that would make UTF-8 its code page:
// it reads its command line with GetCommandLineA, in the system's ANSI code page, and looks for the
// files of its class path by those bytes, so a character that code page cannot hold never reaches
// it. Its first window would be shown the way its start asked for.
//
// Copied into a fake VM home under the names of a VM's tools (bin\java.exe, bin\javaw.exe, bin\jre.exe,
// bin\jrew.exe, jview.exe). Everything it reads or writes lies beside its own executable. Each setting
// is read from <name>.<setting> (name = its own file name without ".exe", so java and jre in one bin
// directory can answer differently), else from standin-<setting>:
//   version.txt          printed to standard error when the arguments are exactly -version
//   version-stdout.txt   printed to standard output in that case
//   output.txt           printed to standard output by any other start
//   delay-ms.txt         milliseconds to wait before ending
//   exit-code.txt        the exit code (0 when absent)
//   window.txt           the title of a visible top-level window shown while the delay runs (as an
//                        application's first window); its activations are recorded
//   spawn.txt            a command line (UTF-8) started, not waited for, by any start but -version,
//                        before the delay: as an application's ProcessBuilder starts an updater
// standin-record.txt receives one record per start, appended, every text in UTF-8:
//   program: <own module path>
//   command line: <GetCommandLineA, exactly, read in the ANSI code page>
//   working directory: <current directory>
//   standard input: <none|console|file|pipe|unknown>
//   standard output: <...>
//   standard error: <...>
//   process id: <n>
//   in a job: yes|no
//   show window: <n>              the show command of its first window: STARTUPINFO's wShowWindow
//                                 when STARTF_USESHOWWINDOW is set, else SW_SHOWDEFAULT's, 1
//   link name: <path>|none        the shortcut it was started from: STARTUPINFO's lpTitle when
//                                 STARTF_TITLEISLINKNAME is set
//   class path file: <entry> found|missing
//                                 each entry of the -classpath (or -cp) argument, as the VM reads
//                                 it; a found archive is held open, without delete sharing, until
//                                 the process ends
//   argument file line: <line>    each line of an argument file "@<file>" among the options
//   spawned: <process id>         (with spawn.txt; "spawn failed: error <n>" when it could not)
//   window: <title>               (when it shows one)
//   activated: <title>            (each time that window becomes the active one)
//   ended: <exit code>            (written last, after the delay)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../standin_text.h"

namespace {

// The setting for this tool: <directory><name>.<setting>, else <directory>standin-<setting>.
bool readSetting(const std::string& directory, const std::string& name, const char* setting, std::string& text) {
    return standin::readFile(directory + name + "." + setting, text) ||
           standin::readFile(directory + "standin-" + setting, text);
}

std::string handleKind(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return "none";
    }
    switch (GetFileType(handle)) {
        case FILE_TYPE_CHAR:
            return "console";
        case FILE_TYPE_DISK:
            return "file";
        case FILE_TYPE_PIPE:
            return "pipe";
        default:
            return "unknown";
    }
}

void writeHandle(DWORD which, const std::string& text) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) {
        return;
    }
    DWORD written = 0;
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string recordPath;
std::string windowTitle;

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
        standin::appendFile(recordPath, "activated: " + windowTitle + "\n");
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Shows the window, then keeps it answering until `milliseconds` have passed.
void showWindowFor(const std::string& title, DWORD milliseconds) {
    windowTitle = title;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "KarveloStandinWindow";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                  320, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    standin::appendFile(recordPath, window != nullptr ? "window: " + title + "\n"
                                                      : "no window: error " + std::to_string(GetLastError()) + "\n");
    const DWORD end = GetTickCount() + milliseconds;
    for (DWORD now = GetTickCount(); window != nullptr && static_cast<LONG>(end - now) > 0; now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

int showCommand() {
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWNORMAL;
}

std::string linkName() {
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_TITLEISLINKNAME) != 0 && startup.lpTitle != nullptr
               ? standin::utf8(startup.lpTitle)
               : "none";
}

std::string inJob() {
    BOOL in = FALSE;
    return IsProcessInJob(GetCurrentProcess(), nullptr, &in) && in ? "yes" : "no";
}

// Starts <commandLine> the way the JDK's ProcessBuilder does: CreateProcessW without a window and
// without asking to leave a job, so that whether the new process stays in this one's job is the job's
// own setting.
std::string spawn(const std::string& commandLine) {
    std::wstring line = standin::wide(commandLine);
    line.push_back(L'\0');
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created;
    ZeroMemory(&created, sizeof created);
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, nullptr, &startup, &created)) {
        return "spawn failed: error " + std::to_string(GetLastError()) + "\n";
    }
    CloseHandle(created.hThread);
    CloseHandle(created.hProcess);
    return "spawned: " + std::to_string(created.dwProcessId) + "\n";
}

std::string currentDirectory() {
    wchar_t directory[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, directory);
    return standin::utf8(std::wstring(directory, length < MAX_PATH * 4 ? length : 0));
}

// The class path files as the VM looks for them: the bytes of its ANSI arguments, in that code page.
std::string classPathRecord(int argc, char** argv) {
    std::string lines;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-classpath") != 0 && std::strcmp(argv[i], "-cp") != 0) {
            continue;
        }
        for (const std::wstring& entry : standin::classPathEntries(standin::decode(argv[i + 1], CP_ACP))) {
            lines += "class path file: " + standin::utf8(entry) +
                     (standin::holdClassPathEntry(entry) ? " found" : " missing") + "\n";
        }
        break;
    }
    return lines;
}

// The java tool's argument files (an argument "@<file>" before the main class, as VMs of 9 and later
// read them): each line of the file, in the ANSI code page the tool reads it in.
std::string argumentFileRecord(int argc, char** argv) {
    std::string lines;
    for (int i = 1; i < argc && (argv[i][0] == '-' || argv[i][0] == '@'); ++i) {
        if (std::strcmp(argv[i], "-classpath") == 0 || std::strcmp(argv[i], "-cp") == 0) {
            ++i;
            continue;
        }
        if (argv[i][0] != '@') {
            continue;
        }
        HANDLE file = CreateFileA(argv[i] + 1, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            lines += "argument file missing: " + standin::utf8(standin::decode(argv[i] + 1, CP_ACP)) + "\n";
            continue;
        }
        std::string bytes;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            bytes.append(buffer, got);
        }
        CloseHandle(file);
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string::npos) {
                end = bytes.size();
            }
            lines += "argument file line: " + standin::utf8(standin::decode(bytes.substr(start, end - start).c_str(), CP_ACP)) + "\n";
            start = end + 1;
        }
    }
    return lines;
}

}  // namespace

// The C runtime splits GetCommandLineA into argv, as the JDK's launcher does.
int main(int argc, char** argv) {
    const std::string module = standin::ownModulePath(nullptr);
    const std::size_t slash = module.find_last_of("\\/");
    const std::string directory = slash == std::string::npos ? std::string() : module.substr(0, slash + 1);
    std::string name = module.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    const std::string record = directory + "standin-record.txt";
    recordPath = record;

    std::string started;
    started += "program: " + module + "\n";
    started += "command line: " + standin::utf8(standin::decode(GetCommandLineA(), CP_ACP)) + "\n";
    started += "working directory: " + currentDirectory() + "\n";
    started += "standard input: " + handleKind(STD_INPUT_HANDLE) + "\n";
    started += "standard output: " + handleKind(STD_OUTPUT_HANDLE) + "\n";
    started += "standard error: " + handleKind(STD_ERROR_HANDLE) + "\n";
    started += "process id: " + std::to_string(GetCurrentProcessId()) + "\n";
    started += "in a job: " + inJob() + "\n";
    started += "show window: " + std::to_string(showCommand()) + "\n";
    started += "link name: " + linkName() + "\n";
    started += classPathRecord(argc, argv);
    started += argumentFileRecord(argc, argv);
    standin::appendFile(record, started);

    if (argc == 2 && std::strcmp(argv[1], "-version") == 0) {
        std::string text;
        if (readSetting(directory, name, "version-stdout.txt", text)) {
            writeHandle(STD_OUTPUT_HANDLE, text);
        }
        text.clear();
        if (readSetting(directory, name, "version.txt", text)) {
            writeHandle(STD_ERROR_HANDLE, text);
        }
    } else {
        std::string text;
        if (readSetting(directory, name, "output.txt", text)) {
            writeHandle(STD_OUTPUT_HANDLE, text);
        }
    }

    std::string value;
    if (!(argc == 2 && std::strcmp(argv[1], "-version") == 0) && readSetting(directory, name, "spawn.txt", value)) {
        standin::appendFile(record, spawn(value));
    }
    value.clear();
    std::string title;
    if (readSetting(directory, name, "delay-ms.txt", value)) {
        const DWORD delay = static_cast<DWORD>(std::atoi(value.c_str()));
        if (!(argc == 2 && std::strcmp(argv[1], "-version") == 0) && readSetting(directory, name, "window.txt", title)) {
            showWindowFor(title, delay);
        } else {
            Sleep(delay);
        }
    }
    int exitCode = 0;
    value.clear();
    if (readSetting(directory, name, "exit-code.txt", value)) {
        exitCode = std::atoi(value.c_str());
    }
    standin::appendFile(record, "ended: " + std::to_string(exitCode) + "\n");
    return exitCode;
}
