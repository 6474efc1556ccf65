// Stand-in for a Java VM executable: answers " -version" with a chosen text and records every start.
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
// standin-record.txt receives one record per start, appended:
//   program: <own module path>
//   command line: <GetCommandLineA, exactly>
//   working directory: <current directory>
//   standard input: <none|console|file|pipe|unknown>
//   standard output: <...>
//   standard error: <...>
//   window: <title>               (when it shows one)
//   activated: <title>            (each time that window becomes the active one)
//   ended: <exit code>            (written last, after the delay)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string ownModule() {
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, length);
}

bool readFile(const std::string& path, std::string& text) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return true;
}

// The setting for this tool: <directory><name>.<setting>, else <directory>standin-<setting>.
bool readSetting(const std::string& directory, const std::string& name, const char* setting, std::string& text) {
    return readFile(directory + name + "." + setting, text) || readFile(directory + "standin-" + setting, text);
}

void appendFile(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "ab");
    if (file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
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
        appendFile(recordPath, "activated: " + windowTitle + "\n");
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
    appendFile(recordPath, "window: " + title + "\n");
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

}  // namespace

int main(int argc, char** argv) {
    const std::string module = ownModule();
    const std::size_t slash = module.find_last_of("\\/");
    const std::string directory = slash == std::string::npos ? std::string() : module.substr(0, slash + 1);
    std::string name = module.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    const std::string record = directory + "standin-record.txt";
    recordPath = record;

    char cwd[MAX_PATH * 4];
    const DWORD cwdLength = GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string started;
    started += "program: " + module + "\n";
    started += "command line: " + std::string(GetCommandLineA()) + "\n";
    started += "working directory: " + std::string(cwd, cwdLength) + "\n";
    started += "standard input: " + handleKind(STD_INPUT_HANDLE) + "\n";
    started += "standard output: " + handleKind(STD_OUTPUT_HANDLE) + "\n";
    started += "standard error: " + handleKind(STD_ERROR_HANDLE) + "\n";
    appendFile(record, started);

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
    appendFile(record, "ended: " + std::to_string(exitCode) + "\n");
    return exitCode;
}
