// Win32 child processes: CreateProcessW from the launcher's own startup information, WaitForSingleObject.
#include "platform/process.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "platform/library.h"
#include "platform/system.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// Owns the argument list CommandLineToArgvW allocates.
struct LocalFreeDeleter {
    void operator()(LPWSTR* list) const { LocalFree(list); }
};
using ArgumentList = std::unique_ptr<LPWSTR, LocalFreeDeleter>;

// The launcher's own startup information as the base of a child's; the reserved fields describe
// the launcher's own start and must not be handed on.
STARTUPINFOW ownStartupInfo() {
    STARTUPINFOW info;
    ZeroMemory(&info, sizeof info);
    info.cb = sizeof info;
    GetStartupInfoW(&info);
    info.cb = sizeof info;
    info.lpReserved = nullptr;
    info.cbReserved2 = 0;
    info.lpReserved2 = nullptr;
    return info;
}

// The show command is handed on only as the launcher got it: a parent that set none (a zeroed
// STARTUPINFO, as Java's ProcessBuilder or Python's subprocess pass) leaves the child's first window
// to its own default, where wShowWindow would be 0, SW_HIDE. So is the shortcut the launcher was
// started from (its path in lpTitle): the shell then ties the VM's windows to the shortcut, and a
// pinned application's windows are grouped under it rather than under javaw.exe.
DWORD ownShowFlag(const STARTUPINFOW& own) { return own.dwFlags & (STARTF_USESHOWWINDOW | STARTF_TITLEISLINKNAME); }

// While a child shares the launcher's console, Ctrl+C, Ctrl+Break and closing the console are the
// child's to act on; the launcher lets them pass so that it outlives the child, cleans up and passes
// its exit code on.
BOOL WINAPI leaveInterruptToChild(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            return TRUE;
        case CTRL_CLOSE_EVENT:
            // The system ends the process as soon as this returns: hold on, so that the waiting
            // thread sees the child end and leaves through the normal exit (the system's own time
            // limit still applies).
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

// Registered before the first child that shares the console exists, and kept for the rest of the
// launcher's life: the system runs each process's handler on a thread of its own, so the launcher's
// may come only after the child has ended of the same Ctrl+C, while the launcher cleans up.
void leaveInterruptsToChildren() {
    static const bool registered = SetConsoleCtrlHandler(leaveInterruptToChild, TRUE) != 0;
    static_cast<void>(registered);
}

}  // namespace

struct ChildProcess::State {
    KernelHandle process;
    KernelHandle thread;
    bool created = false;
    int error = 0;
    int jobError = 0;
    bool waited = false;
    std::int32_t exitCode = -1;
};

namespace {

// The job every child is put in: the system ends them all when the launcher's handle to it closes,
// which is when the launcher ends in whatever way (also from the task manager). Processes a child
// starts leave the job silently, so that an updater the application starts outlives it. Held for the
// launcher's whole life; null when the system gives none.
DWORD jobCreationError = 0;

HANDLE childJob() {
    static const KernelHandle job = [] {
        KernelHandle made(CreateJobObjectW(nullptr, nullptr));
        jobCreationError = made ? 0 : GetLastError();
        if (made) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
            ZeroMemory(&limits, sizeof limits);
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
            if (!SetInformationJobObject(made.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
                jobCreationError = GetLastError();
                made.reset();
            }
        }
        return made;
    }();
    return job.get();
}

std::unique_ptr<ChildProcess::State> create(const std::string& commandLine, STARTUPINFOW& startup, bool inherit,
                                            DWORD creationFlags) {
    auto state = std::make_unique<ChildProcess::State>();
    // The child would inherit a VM's directory on the DLL search path.
    forgetLibraryDirectory();
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    win32::WideText buffer = win32::widen(commandLine);
    PROCESS_INFORMATION created;
    ZeroMemory(&created, sizeof created);
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    const BOOL result = CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, inherit, creationFlags | CREATE_SUSPENDED,
                                       nullptr, nullptr, &startup, &created);
    state->created = result != 0;
    if (result) {
        const HANDLE job = childJob();
        // A launcher inside a job that refuses nested jobs (Windows 7) runs its child without one.
        if (job == nullptr) {
            state->jobError = static_cast<int>(jobCreationError);
        } else if (!AssignProcessToJobObject(job, created.hProcess)) {
            state->jobError = static_cast<int>(GetLastError());
        }
        ResumeThread(created.hThread);
        state->process.reset(created.hProcess);
        state->thread.reset(created.hThread);
    } else {
        state->error = static_cast<int>(GetLastError());
    }
    return state;
}

}  // namespace

ChildOutputFile ChildOutputFile::createNew(const std::string& path) {
    SECURITY_ATTRIBUTES inheritable;
    inheritable.nLength = sizeof inheritable;
    inheritable.lpSecurityDescriptor = nullptr;
    inheritable.bInheritHandle = TRUE;
    // The child's own children may inherit the handle and outlive it (Wine's console host for a
    // console child does, for seconds under emulation): the file stays readable and deletable then.
    ChildOutputFile file;
    file.handle.reset(CreateFileW(win32::widen(path).data(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    return file;
}

ChildProcess::ChildProcess() : state(std::make_unique<State>()) {}
ChildProcess::ChildProcess(std::unique_ptr<State> state) : state(std::move(state)) {}
ChildProcess::~ChildProcess() = default;
ChildProcess::ChildProcess(ChildProcess&& other) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept = default;

// Beyond this the system cuts a command line (Wine) or refuses it; with the terminating null.
constexpr std::size_t longestCommandLine = 32767;

const char* const commandLineLimitText = "32767";

std::size_t commandLineLength(const std::vector<std::string>& argv, const LaunchOptions& options) {
    return win32::widen(options.commandLine.empty() ? commandLineText(argv) : options.commandLine).size();
}

std::string argumentFileBytes(const std::string& text) {
    // The system locale's code page, not the process's: the manifest makes this one's UTF-8.
    DWORD codePage = 0;
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&codePage), sizeof(codePage) / sizeof(wchar_t)) == 0) {
        codePage = CP_ACP;
    }
    const win32::WideText wide = win32::widen(text);
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return std::string();
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), -1, bytes.data(), size, nullptr, nullptr);
    bytes.pop_back();
    return bytes;
}

ChildProcess ChildProcess::start(const std::vector<std::string>& argv, const LaunchOptions& options) {
    const std::string commandLine = options.commandLine.empty() ? commandLineText(argv) : options.commandLine;
    if (win32::widen(commandLine).size() > longestCommandLine) {
        auto refused = std::make_unique<State>();
        refused->error = ERROR_FILENAME_EXCED_RANGE;
        return ChildProcess(std::move(refused));
    }
    STARTUPINFOW startup = ownStartupInfo();
    const DWORD showFlag = ownShowFlag(startup);
    switch (options.streams) {
        case ChildStreams::detached:
            // The show-window value stays the one the launcher itself was started with.
            startup.dwFlags = showFlag;
            return ChildProcess(create(commandLine, startup, FALSE, NORMAL_PRIORITY_CLASS | DETACHED_PROCESS));
        case ChildStreams::launcher: {
            startup.dwFlags = STARTF_USESTDHANDLES | showFlag;
            startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
            startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            // Before the child exists, so that no interrupt ends the launcher alone.
            leaveInterruptsToChildren();
            return ChildProcess(create(commandLine, startup, TRUE, NORMAL_PRIORITY_CLASS));
        }
        case ChildStreams::outputFile:
            break;
    }
    // A file that is not open leaves the child's output nowhere.
    const HANDLE output =
        options.output != nullptr && options.output->isOpen() ? options.output->nativeHandle() : INVALID_HANDLE_VALUE;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.wShowWindow = SW_SHOWNORMAL;
    return ChildProcess(create(commandLine, startup, TRUE, NORMAL_PRIORITY_CLASS));
}

bool ChildProcess::created() const { return state && state->created; }

std::uint32_t currentProcessId() { return GetCurrentProcessId(); }

void watchForEnd() {}
int stopWatchingForEnd() { return 0; }
int endRequested() { return 0; }
bool watchingForEnd() { return false; }

std::uint32_t ChildProcess::processId() const { return created() ? GetProcessId(state->process.get()) : 0; }

StartFailure ChildProcess::failure() const {
    const int error = state ? state->error : 0;
    return error == 0                            ? StartFailure::none
           : error == ERROR_FILENAME_EXCED_RANGE ? StartFailure::commandLineTooLong
                                                 : StartFailure::other;
}

std::string ChildProcess::failureText() const {
    return state && state->error != 0 ? errorText(state->error) : std::string();
}

namespace {

// One copy of the number's writing, which the launcher's size feels.
std::string decimal(int value) { return std::to_string(value); }

}  // namespace

std::string ChildProcess::failureCode() const { return decimal(state ? state->error : 0); }

bool ChildProcess::inLauncherJob(std::string& why) const {
    if (!state || state->jobError == 0) {
        return true;
    }
    why = "error " + decimal(state->jobError);
    return false;
}

std::int32_t ChildProcess::wait() {
    if (!created()) {
        return -1;
    }
    if (!state->waited) {
        WaitForSingleObject(state->process.get(), INFINITE);
        state->waited = true;
        DWORD code = 0;
        if (GetExitCodeProcess(state->process.get(), &code)) {
            state->exitCode = static_cast<std::int32_t>(code);
        }
        // Nothing uses the child's handles once it has ended.
        state->process.reset();
        state->thread.reset();
    }
    return state->exitCode;
}

std::optional<std::int32_t> ChildProcess::waitFor(std::uint32_t milliseconds) {
    if (!created()) {
        return std::nullopt;
    }
    if (!state->waited && WaitForSingleObject(state->process.get(), milliseconds) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    return wait();
}

void ChildProcess::terminate() {
    if (created() && !state->waited) {
        TerminateProcess(state->process.get(), 1);
        wait();
    }
}

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
    std::vector<std::string> arguments;
    win32::WideText wide = win32::widen(commandLine);
    int count = 0;
    const ArgumentList list(CommandLineToArgvW(wide.data(), &count));
    if (!list) {
        return arguments;
    }
    for (int i = 0; i < count; ++i) {
        arguments.push_back(win32::narrow(list.get()[i]));
    }
    return arguments;
}

}  // namespace platform
