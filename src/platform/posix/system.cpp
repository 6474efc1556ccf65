// POSIX system values: /proc/self/exe, the host name, $TMPDIR and the current directory.
#include "platform/system.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

// No system command line is kept on POSIX, so every call gives nullopt.
std::optional<std::string> systemCommandLine() { return std::nullopt; }

std::string getModuleFileName() {
    std::vector<char> buffer(512);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return "";
        }
        // readlink writes no terminating NUL, so the returned length bounds the copy; only a
        // result shorter than the buffer is known to be whole, otherwise the buffer doubles (512,
        // 1024, ...) and the read is repeated.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        // It filled the buffer: it may have been cut.
        buffer.resize(buffer.size() * 2);
    }
}

std::string getComputerName() {
    std::vector<char> buffer(256);
    for (;;) {
        // Zeroing the whole buffer first gives any name shorter than the buffer a NUL after it for
        // memchr to find.
        buffer.assign(buffer.size(), '\0');
        // ENAMETOOLONG is treated like a cut name and retried with a larger buffer; any other
        // failure gives "".
        if (gethostname(buffer.data(), buffer.size()) != 0 && errno != ENAMETOOLONG) {
            return "";
        }
        // A cut name may come back without its NUL.
        const void* end = std::memchr(buffer.data(), '\0', buffer.size());
        if (end != nullptr) {
            return std::string(buffer.data(), static_cast<const char*>(end) - buffer.data());
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string getTemporaryDirectory() {
    const char* tmpdir = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp, so the string is never empty when back() is
    // read.
    std::string directory = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    // A trailing slash is ensured so a file name can be appended directly: "/tmp" becomes "/tmp/",
    // while "/var/tmp/" stays as it is.
    if (directory.back() != '/') {
        directory += '/';
    }
    return directory;
}

std::string getCurrentDirectory() {
    std::vector<char> buffer(512);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            return buffer.data();
        }
        // getcwd reports a buffer that is too small with ERANGE, which retries with a doubled
        // size; any other error gives "".
        if (errno != ERANGE) {
            return "";
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool setCurrentDirectory(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

std::string errorText(int error) {
    const char* text = std::strerror(error);
    // An empty or null text falls back to the number, for example "error 5".
    return text != nullptr && *text != '\0' ? std::string(text) : "error " + std::to_string(error);
}

}  // namespace platform
