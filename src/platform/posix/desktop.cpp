// POSIX desktop: the question and the error on the terminal or through zenity; xdg-open (macOS: open)
// for addresses.
#include "platform/desktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/scoped_handle.h"
#include "platform/test_seams.h"

extern char** environ;

namespace platform {

namespace {

#ifdef __APPLE__
const char* const openCommand = "open";
#else
const char* const openCommand = "xdg-open";
#endif

// Starts `arguments[0]`, found on the PATH, with these arguments (no shell); the child's id, or
// 0 when it could not be started. With `ownSession` the child leaves the launcher's terminal, so
// that the terminal's hang-up when the launcher ends does not take it along.
pid_t spawn(const std::vector<std::string>& arguments, bool ownSession = false) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownSession) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    }
    const int result = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return result == 0 ? child : 0;
}

// Runs `arguments[0]` as spawn does and waits for it; its exit status, or -1 when it could not be
// started.
int runAndWait(const std::vector<std::string>& arguments) {
    const pid_t child = spawn(arguments);
    if (child == 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

void writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) {
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// The question on the terminal the user typed the command in; only "y" or "yes" mean OK.
bool askOnTerminal(const std::string& text, const std::string& caption) {
    {
        const Descriptor terminal(open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY));
        writeAll(terminal ? terminal.get() : STDERR_FILENO, caption + "\n" + text + "\n[y/N] ");
    }
    std::string answer;
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') {
        answer += byte;
    }
    while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) {
        answer.pop_back();
    }
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

}  // namespace

bool askOkCancel(const std::string& text, const std::string& caption) {
    if (const std::optional<bool> answer = detail::questionSeamAnswer(text, caption)) {
        return *answer;
    }
    if (isatty(STDIN_FILENO)) {
        return askOnTerminal(text, caption);
    }
    if (hasDisplay()) {
        return runAndWait({"zenity", "--question", "--no-markup", "--title=" + caption, "--text=" + text}) == 0;
    }
    // Nobody to ask: the question is at least told where a log or a service manager keeps it.
    writeAll(STDERR_FILENO, caption + ": " + text + "\n");
    return false;
}

bool askYesNo(const std::string& text, const std::string& caption) { return askOkCancel(text, caption); }

namespace {
std::string progressLine;  // the line last written; "" when none is open
}  // namespace

bool showProgress(const std::string&, const std::string& text, std::uint64_t done, std::uint64_t total, bool) {
    std::string line = text;
    if (total > 0) {
        line += " " + std::to_string(done * 100 / total) + "% of " + std::to_string((total + (1 << 20) - 1) >> 20) + " MB";
    } else if (done > 0) {
        line += " " + std::to_string(done >> 20) + " MB";
    }
    if (line != progressLine) {
        // Over the previous line: back to its start, the new text, the rest of the old one blanked.
        const std::size_t blank = progressLine.size() > line.size() ? progressLine.size() - line.size() : 0;
        writeAll(STDERR_FILENO, "\r" + line + std::string(blank, ' '));
        progressLine = line;
    }
    return true;
}

void endProgress() {
    if (!progressLine.empty()) {
        writeAll(STDERR_FILENO, "\n");
    }
    progressLine.clear();
}

void showError(const std::string& text, const std::string& caption, bool console) {
    if (detail::errorSeamShown(text, caption)) {
        return;
    }
    writeAll(STDERR_FILENO, caption + ": " + text + "\n");
    if (!console && !isatty(STDIN_FILENO) && !isatty(STDERR_FILENO) && hasDisplay()) {
        runAndWait({"zenity", "--error", "--no-markup", "--title=" + caption, "--text=" + text});
    }
}

void writeStandardError(const std::string& text) { writeAll(STDERR_FILENO, text); }

void shellOpen(const std::string& address) {
    // The shell cannot open an empty address either; asking xdg-open would only print its usage.
    if (address.empty()) {
        return;
    }
    // Not waited for: xdg-open may run the browser in the foreground until it is closed, and the
    // launcher would wait that long before its cleanup. The launcher ends right after the box, and
    // the system reaps the opener once it is no longer the launcher's child.
    spawn({openCommand, address}, true);
}

bool setAppUserModelId(const std::string&, std::string& why) {
    why = "the system has no application ids";
    return false;
}

}  // namespace platform
