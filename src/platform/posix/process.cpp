// POSIX child processes: the argument vector to exec, posix_spawn (or fork/exec with a report pipe
// where the C library cannot close descriptors for a spawned child), waitpid.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/system.h"

extern char** environ;

namespace platform {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

#if !defined(KARVELO_HAVE_SPAWN_CLOSEFROM)
// Closes descriptors 3 and up except `keep`, in the forked child: with one call per range where the
// system has one, else one by one below `highestFd`.
void closeDescriptorsAbove2(int keep, int highestFd) {
#if defined(KARVELO_HAVE_CLOSE_RANGE)
    if ((keep <= 3 || ::close_range(3, static_cast<unsigned>(keep) - 1, 0) == 0) &&
        ::close_range(static_cast<unsigned>(keep) + 1, ~0U, 0) == 0) {
        return;
    }
#elif defined(KARVELO_HAVE_CLOSEFROM)
    for (int fd = 3; fd < keep; ++fd) {
        ::close(fd);
    }
    ::closefrom(keep + 1);
    return;
#endif
    // Also where close_range exists but the kernel predates it.
    for (int fd = 3; fd < highestFd; ++fd) {
        if (fd != keep) {
            ::close(fd);
        }
    }
}
#endif

// A regular file this process may execute.
bool isExecutableFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file a program name stands for: a name with a slash as it is, a bare name looked up on the
// PATH like a shell does (an empty PATH entry is the current directory). "" when there is none.
std::string resolveProgram(const std::string& name, int& error) {
    error = ENOENT;
    if (name.empty()) {
        return "";
    }
    if (name.find('/') != std::string::npos) {
        if (isExecutableFile(name)) {
            return name;
        }
        error = ::access(name.c_str(), F_OK) == 0 ? EACCES : ENOENT;
        return "";
    }
    const char* path = std::getenv("PATH");
    const std::string directories = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = directories.find(':', start);
        std::string directory = directories.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (directory.empty()) {
            directory = ".";
        }
        const std::string candidate = directory + "/" + name;
        if (isExecutableFile(candidate)) {
            return candidate;
        }
        if (end == std::string::npos) {
            return "";
        }
        start = end + 1;
    }
}

// While a child shares the launcher's terminal, the terminal's quit goes to the child, which decides
// what it means; the launcher ignores it (as a shell does while it waits) so that it outlives the
// child, cleans up and passes its exit code on. (The terminal's interrupt is told apart from a sent
// one by SignalsPassedOn.) Nested children share one saving.
class InterruptsLeftToChild {
public:
    InterruptsLeftToChild() {
        if (depth++ == 0) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGQUIT, &ignore, &savedQuit);
        }
    }
    ~InterruptsLeftToChild() {
        if (--depth == 0) {
            ::sigaction(SIGQUIT, &savedQuit, nullptr);
        }
    }
    InterruptsLeftToChild(const InterruptsLeftToChild&) = delete;
    InterruptsLeftToChild& operator=(const InterruptsLeftToChild&) = delete;

#if defined(KARVELO_HAVE_SPAWN_CLOSEFROM)
    // For a spawned child, which keeps what is ignored and loses what is caught: the signals that the
    // child must have back at their default.
    static void addDefaultsForChild(sigset_t& defaults) {
        if (depth > 0 && savedQuit.sa_handler != SIG_IGN) {
            sigaddset(&defaults, SIGQUIT);
        }
    }
#else
    // In the child, between fork and exec: the disposition the launcher had before it ignored it.
    static void restoreInChild() {
        if (depth > 0) {
            ::sigaction(SIGQUIT, &savedQuit, nullptr);
        }
    }
#endif

private:
    static inline int depth = 0;
    static inline struct sigaction savedQuit {};
};

// Before the application has started, SIGTERM, SIGHUP and SIGINT end the launch: the version probe
// that runs is ended with every process it started (its process group), and the signal is kept for
// the launcher's exit code. Ignored signals stay ignored.
namespace endWatch {

constexpr int signals[] = {SIGTERM, SIGHUP, SIGINT};
volatile sig_atomic_t endSignal = 0;
// The process group of the probe that runs; 0 when none does.
volatile sig_atomic_t probeGroup = 0;
bool watching = false;
struct sigaction saved[3];

void onEnd(int signal) {
    endSignal = signal;
    const pid_t group = probeGroup;
    if (group > 0) {
        ::kill(-group, SIGKILL);
    }
}

}  // namespace endWatch

// While a child runs, the signals that ask the launcher to end are passed on to the child, so that
// the application ends as it would on its own and the launcher, after waiting for it, cleans up as
// usual: SIGTERM and SIGHUP, and SIGINT for a child without the launcher's terminal (which the
// terminal's interrupt does not reach; for a child with the launcher's terminal, a SIGINT that a
// process sent, such as a process manager's stop, while the terminal's own reaches the child
// itself). A signal that comes before the child exists is passed on as soon as it does.
class SignalsPassedOn {
public:
    SignalsPassedOn(bool withInterrupt, bool sharesTerminal) : interrupt(withInterrupt) {
        target = 0;
        pending = 0;
        terminalShared = sharesTerminal;
        passOn(SIGTERM, savedTerminate);
        passOn(SIGHUP, savedHangUp);
        if (interrupt) {
            passOn(SIGINT, savedInterrupt);
        }
    }
    ~SignalsPassedOn() {
        target = 0;
        const int unanswered = handedOn ? 0 : pending;
        ::sigaction(SIGTERM, &savedTerminate, nullptr);
        ::sigaction(SIGHUP, &savedHangUp, nullptr);
        if (interrupt) {
            ::sigaction(SIGINT, &savedInterrupt, nullptr);
        }
        // No child took it: the launcher answers it as it would have without a child.
        if (unanswered != 0) {
            ::raise(unanswered);
        }
    }
    SignalsPassedOn(const SignalsPassedOn&) = delete;
    SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

    void childIs(pid_t pid) {
        handedOn = true;
        target = pid;
        const int signal = pending;
        if (signal != 0) {
            ::kill(pid, signal);
        }
    }

#if !defined(KARVELO_HAVE_SPAWN_CLOSEFROM)
    // In the child, between fork and exec: the launcher's own dispositions.
    void restoreInChild() const {
        ::sigaction(SIGTERM, &savedTerminate, nullptr);
        ::sigaction(SIGHUP, &savedHangUp, nullptr);
        if (interrupt) {
            ::sigaction(SIGINT, &savedInterrupt, nullptr);
        }
    }
#endif

private:
    // A signal the launcher ignores (started under nohup, say) stays ignored, and so the child
    // inherits it ignored; any other is caught and passed on, and a new program starts with a caught
    // signal at its default.
    static void passOn(int signal, struct sigaction& saved) {
        ::sigaction(signal, nullptr, &saved);
        if (saved.sa_handler == SIG_IGN) {
            return;
        }
        struct sigaction pass {};
        pass.sa_sigaction = &SignalsPassedOn::handle;
        sigemptyset(&pass.sa_mask);
        pass.sa_flags = SA_RESTART | SA_SIGINFO;
        ::sigaction(signal, &pass, nullptr);
    }

    // Sent by a process (kill, sigqueue, raise) rather than by the kernel for a terminal's key.
    static bool sentByProcess(const siginfo_t* info) {
        if (info == nullptr) {
            return false;
        }
        const int code = info->si_code;
#if defined(SI_TKILL)
        if (code == SI_TKILL) {
            return true;
        }
#endif
        return code == SI_USER || code == SI_QUEUE;
    }

    static void handle(int signal, siginfo_t* info, void*) {
        const pid_t pid = target;
        // The terminal's interrupt reached the child as well: passed on it would come twice.
        if (signal == SIGINT && terminalShared && pid > 0 && !sentByProcess(info)) {
            return;
        }
        if (pid > 0) {
            ::kill(pid, signal);
        } else {
            pending = signal;
        }
    }

    bool interrupt;
    bool handedOn = false;
    struct sigaction savedTerminate {};
    struct sigaction savedHangUp {};
    struct sigaction savedInterrupt {};
    static inline volatile sig_atomic_t target = 0;
    static inline volatile sig_atomic_t pending = 0;
    static inline volatile sig_atomic_t terminalShared = 0;
};

}  // namespace

struct ChildProcess::State {
    pid_t pid = -1;
    // Held from before the child exists until it has been waited for.
    std::unique_ptr<InterruptsLeftToChild> interrupts;
    std::unique_ptr<SignalsPassedOn> signals;
    // A version probe, in a process group of its own that is ended with it.
    bool ownGroup = false;
    int error = 0;
    bool waited = false;
    std::int32_t exitCode = -1;
};

ChildOutputFile ChildOutputFile::createNew(const std::string& path) {
    ChildOutputFile file;
    // Close-on-exec: the child gets the file as its standard output through dup2, so no other child
    // started meanwhile inherits it.
    file.handle.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return file;
}

namespace {

#if defined(KARVELO_HAVE_SPAWN_CLOSEFROM)

// Starts the program with the C library's posix_spawn, which neither copies the launcher's address
// space (a fork of it was about 2 ms of every child start) nor runs any of the launcher's code in the
// child, and which reports a failed exec itself. 0, or the reason the child was not created.
int startChild(const std::string& program, std::vector<char*>& argv, ChildStreams streams, int outputFd,
               const SignalsPassedOn*, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        return ENOMEM;
    }
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
    }
    Descriptor null;
    int error = 0;
    short flags = 0;
    // The caught signals go back to their default by themselves; the ignored interrupts of a console
    // child must be given back.
    sigset_t defaults;
    sigemptyset(&defaults);
    InterruptsLeftToChild::addDefaultsForChild(defaults);
    if (sigismember(&defaults, SIGINT) == 1 || sigismember(&defaults, SIGQUIT) == 1) {
        flags |= POSIX_SPAWN_SETSIGDEF;
        error = ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    }
    if (streams == ChildStreams::outputFile) {
        // A group of its own (the child's id), which the launcher can end with all it started.
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    if (streams == ChildStreams::detached) {
        // Nothing of the launcher's is inherited but the standard streams.
        flags |= POSIX_SPAWN_SETSID;
        if (error == 0) {
            error = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        }
    }
    if (streams == ChildStreams::outputFile && error == 0) {
        int target = outputFd;
        if (target < 0) {
            null.reset(::open("/dev/null", O_RDWR | O_CLOEXEC));
            target = null.get();
        }
        if (target >= 0) {
            error = ::posix_spawn_file_actions_adddup2(&actions, target, 1);
            if (error == 0) {
                error = ::posix_spawn_file_actions_adddup2(&actions, target, 2);
            }
        }
    }
    if (error == 0) {
        error = ::posix_spawnattr_setflags(&attributes, flags);
    }
    if (error == 0) {
        error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    }
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return error;
}

#else

// Starts the program with fork and exec; the child reports a failed exec through a pipe, which a
// successful exec closes silently. 0, or the reason the child was not created.
int startChild(const std::string& program, std::vector<char*>& argv, ChildStreams streams, int outputFd,
               const SignalsPassedOn* signals, pid_t& pid) {
    // Everything the child needs is prepared here: after fork it may only make system calls.
    const long openMax = ::sysconf(_SC_OPEN_MAX);
    const int highestFd = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return errno;
    }
    Descriptor reportRead(report[0]);
    Descriptor reportWrite(report[1]);
    Descriptor null(streams == ChildStreams::outputFile && outputFd < 0 ? ::open("/dev/null", O_RDWR | O_CLOEXEC)
                                                                         : -1);
    const int nullFd = null.get();

    pid = ::fork();
    if (pid == 0) {
        // A probe under the launch's end watch has none: exec resets the watch's handlers.
        if (signals != nullptr) {
            signals->restoreInChild();
        }
        InterruptsLeftToChild::restoreInChild();
        if (streams == ChildStreams::detached) {
            ::setsid();
        }
        if (streams == ChildStreams::outputFile) {
            ::setpgid(0, 0);
            const int target = outputFd >= 0 ? outputFd : nullFd;
            if (target >= 0) {
                ::dup2(target, 1);
                ::dup2(target, 2);
            }
        }
        if (streams == ChildStreams::detached) {
            // Nothing of the launcher's is inherited but the standard streams and the report pipe,
            // which closes on exec.
            closeDescriptorsAbove2(report[1], highestFd);
        }
        ::execve(program.c_str(), argv.data(), environ);
        const int failure = errno;
        ssize_t ignored = ::write(report[1], &failure, sizeof failure);
        (void)ignored;
        ::_exit(127);
    }
    const int forkError = errno;
    // Only the child writes reports: with the launcher's end closed, a successful exec ends the read.
    null.reset();
    reportWrite.reset();
    if (pid < 0) {
        return forkError;
    }
    int failure = 0;
    ssize_t got;
    do {
        got = ::read(reportRead.get(), &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return failure;
    }
    return 0;
}

#endif

std::unique_ptr<ChildProcess::State> spawn(const std::vector<std::string>& words, const LaunchOptions& options) {
    const ChildStreams streams = options.streams;
    const int outputFd = streams == ChildStreams::outputFile && options.output != nullptr && options.output->isOpen()
                             ? options.output->nativeHandle()
                             : -1;
    auto state = std::make_unique<ChildProcess::State>();
    std::vector<std::string> arguments = words;
    int notFound = 0;
    const std::string program = resolveProgram(arguments.empty() ? std::string() : arguments[0], notFound);
    if (program.empty()) {
        state->error = notFound;
        return state;
    }
    // The launch is ending: nothing more starts.
    if (endWatch::endSignal != 0) {
        state->error = EINTR;
        return state;
    }
    state->ownGroup = streams == ChildStreams::outputFile;

    // Taken before the start, so that no interrupt between the child's start and the wait ends the
    // launcher alone.
    if (streams == ChildStreams::launcher) {
        state->interrupts = std::make_unique<InterruptsLeftToChild>();
    }
    // A probe is ended by the launch's end watch while there is one.
    if (!(state->ownGroup && endWatch::watching)) {
        state->signals = std::make_unique<SignalsPassedOn>(true, streams == ChildStreams::launcher);
    }

    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = startChild(program, argv, streams, outputFd, state->signals.get(), pid);
    if (error != 0) {
        state->error = error;
        state->interrupts.reset();
        state->signals.reset();
        return state;
    }
    state->pid = pid;
    if (state->signals) {
        state->signals->childIs(pid);
    }
    if (state->ownGroup) {
        endWatch::probeGroup = pid;
        // A signal that came before the group was known.
        if (endWatch::endSignal != 0) {
            ::kill(-pid, SIGKILL);
        }
    }
    return state;
}

}  // namespace

ChildProcess::ChildProcess() : state(std::make_unique<State>()) {}
ChildProcess::ChildProcess(std::unique_ptr<State> state) : state(std::move(state)) {}
ChildProcess::~ChildProcess() = default;
ChildProcess::ChildProcess(ChildProcess&& other) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept = default;

ChildProcess ChildProcess::start(const std::vector<std::string>& argv, const LaunchOptions& options) {
    return ChildProcess(spawn(argv, options));
}

const char* const commandLineLimitText = "the system";

std::size_t commandLineLength(const std::vector<std::string>& argv, const LaunchOptions&) {
    std::size_t length = 0;
    for (const std::string& word : argv) {
        length += word.size() + 1;
    }
    return length;
}

std::string argumentFileBytes(const std::string& text) { return text; }

bool ChildProcess::created() const { return state && state->pid > 0; }

std::uint32_t currentProcessId() { return static_cast<std::uint32_t>(getpid()); }

std::uint32_t ChildProcess::processId() const { return created() ? static_cast<std::uint32_t>(state->pid) : 0; }

StartFailure ChildProcess::failure() const {
    const int error = state ? state->error : 0;
    return error == 0 ? StartFailure::none : error == E2BIG ? StartFailure::commandLineTooLong : StartFailure::other;
}

std::string ChildProcess::failureText() const {
    return state && state->error != 0 ? errorText(state->error) : std::string();
}

std::string ChildProcess::failureCode() const { return std::to_string(state ? state->error : 0); }

bool ChildProcess::inLauncherJob(std::string&) const { return true; }

namespace {

// Collects the child once it has ended; with `block`, waits for that. A probe's group is ended first,
// while the unreaped child still holds the group's id: whatever it started and left goes with it.
bool collect(ChildProcess::State& state, bool block) {
    siginfo_t info{};
    int result;
    do {
        info.si_pid = 0;
        result = ::waitid(P_PID, static_cast<id_t>(state.pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    } while (result < 0 && errno == EINTR);
    if (result == 0 && info.si_pid != state.pid) {
        return false;
    }
    if (state.ownGroup) {
        ::kill(-state.pid, SIGKILL);
        endWatch::probeGroup = 0;
    }
    int status = 0;
    pid_t ended;
    do {
        ended = ::waitpid(state.pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    state.waited = true;
    state.interrupts.reset();
    state.signals.reset();
    if (ended == state.pid) {
        state.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return true;
}

}  // namespace

std::int32_t ChildProcess::wait() {
    if (!created()) {
        return -1;
    }
    if (!state->waited) {
        collect(*state, true);
    }
    return state->exitCode;
}

std::optional<std::int32_t> ChildProcess::waitFor(std::uint32_t milliseconds) {
    if (!created()) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!state->waited && !collect(*state, false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        // Short enough that a quick child costs no noticeable delay.
        ::usleep(5000);
    }
    return state->exitCode;
}

void ChildProcess::terminate() {
    if (created() && !state->waited) {
        ::kill(state->ownGroup ? -state->pid : state->pid, SIGKILL);
        wait();
    }
}

void watchForEnd() {
    if (endWatch::watching) {
        return;
    }
    endWatch::watching = true;
    for (std::size_t i = 0; i < 3; ++i) {
        const int signal = endWatch::signals[i];
        ::sigaction(signal, nullptr, &endWatch::saved[i]);
        if (endWatch::saved[i].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction end {};
        end.sa_handler = &endWatch::onEnd;
        sigemptyset(&end.sa_mask);
        end.sa_flags = SA_RESTART;
        ::sigaction(signal, &end, nullptr);
    }
}

int stopWatchingForEnd() {
    if (endWatch::watching) {
        // Blocked meanwhile, so that none comes between the check and the earlier disposition.
        sigset_t block;
        sigset_t before;
        sigemptyset(&block);
        for (const int signal : endWatch::signals) {
            sigaddset(&block, signal);
        }
        ::sigprocmask(SIG_BLOCK, &block, &before);
        sigset_t waiting;
        sigemptyset(&waiting);
        ::sigpending(&waiting);
        const bool arrived = endWatch::endSignal != 0 || sigismember(&waiting, SIGTERM) == 1 ||
                             sigismember(&waiting, SIGHUP) == 1 || sigismember(&waiting, SIGINT) == 1;
        if (!arrived) {
            for (std::size_t i = 0; i < 3; ++i) {
                ::sigaction(endWatch::signals[i], &endWatch::saved[i], nullptr);
            }
            endWatch::watching = false;
        }
        // A blocked one now reaches the watch's handler.
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        if (!arrived) {
            return 0;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            ::sigaction(endWatch::signals[i], &endWatch::saved[i], nullptr);
        }
        endWatch::watching = false;
    }
    return endRequested();
}

bool watchingForEnd() { return endWatch::watching; }

int endRequested() {
    const int signal = endWatch::endSignal;
    return signal != 0 ? 128 + signal : 0;
}

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
    std::vector<std::string> arguments;
    const std::size_t size = commandLine.size();
    std::size_t i = 0;

    // The program name: no escapes, quotes only around the whole of it.
    std::string program;
    if (i < size && commandLine[i] == '"') {
        ++i;
        while (i < size && commandLine[i] != '"') {
            program += commandLine[i++];
        }
        if (i < size) {
            ++i;
        }
    } else {
        while (i < size && !isBlank(commandLine[i])) {
            program += commandLine[i++];
        }
    }
    arguments.push_back(program);

    std::string current;
    bool started = false;
    // 0 outside quotes, 1 inside; a run of quotes counts up, and every third one is a literal quote.
    int quotes = 0;
    while (i < size && isBlank(commandLine[i])) {
        ++i;
    }
    while (i < size) {
        const char c = commandLine[i];
        if (isBlank(c) && quotes == 0) {
            arguments.push_back(current);
            current.clear();
            started = false;
            while (i < size && isBlank(commandLine[i])) {
                ++i;
            }
            continue;
        }
        started = true;
        if (c == '\\') {
            std::size_t count = 0;
            while (i < size && commandLine[i] == '\\') {
                ++count;
                ++i;
            }
            if (i < size && commandLine[i] == '"') {
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current += '"';
                    ++i;
                }
                // An even count leaves the quote to open or close below.
            } else {
                current.append(count, '\\');
            }
            continue;
        }
        if (c == '"') {
            ++quotes;
            ++i;
            while (i < size && commandLine[i] == '"') {
                if (++quotes == 3) {
                    current += '"';
                    quotes = 0;
                }
                ++i;
            }
            if (quotes == 2) {
                quotes = 0;
            }
            continue;
        }
        current += c;
        ++i;
    }
    if (started) {
        arguments.push_back(current);
    }
    return arguments;
}

}  // namespace platform
