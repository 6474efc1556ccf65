// POSIX debug console: the controlling terminal, or standard error when there is none.
#include "platform/console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/test_seams.h"

namespace platform {

ConsoleHandles openConsole() {
    if (detail::consoleSeamSet()) {
        return {0, 0};
    }
    // Kept open for the life of the process, like a Win32 console; never inherited by children.
    static const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (terminal >= 0) {
        return {terminal, terminal};
    }
    return {STDERR_FILENO, STDIN_FILENO};
}

void consoleWrite(ConsoleHandle output, const char* data, std::size_t size) {
    if (detail::consoleSeamWrite(data, size)) {
        return;
    }
    if (output == noConsoleHandle) {
        return;
    }
    const int fd = static_cast<int>(output);
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) {
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void consoleReadKey(ConsoleHandle input) {
    if (detail::consoleSeamReadKey()) {
        return;
    }
    if (input == noConsoleHandle) {
        return;
    }
    const int fd = static_cast<int>(input);
    char key = 0;
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        // Not a terminal: take one byte as it comes.
        (void)::read(fd, &key, 1);
        return;
    }
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);
    (void)::read(fd, &key, 1);
    tcsetattr(fd, TCSANOW, &saved);
}

}  // namespace platform
