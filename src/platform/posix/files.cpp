// POSIX files: open/write/close/unlink, lstat, and a directory read filtered by fnmatch.
#include "platform/files.h"

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/posix/directory_stream.h"

namespace platform {

// Not retried on EINTR: Linux has released the descriptor by then, and it may already be reused.
bool DescriptorTraits::close(Handle descriptor) noexcept { return ::close(descriptor) == 0; }

bool OutputFile::writeAll(const void* data, std::size_t size) {
    if (!isOpen()) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(handle.get(), bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

OutputFile createOrTruncateFile(const std::string& path) {
    return OutputFile(Descriptor(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)));
}

OutputFile createNewFile(const std::string& path) {
    // O_EXCL also refuses a symbolic link at `path`, wherever it leads.
    return OutputFile(Descriptor(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)));
}

bool deleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool isAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

bool pathExists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

std::optional<std::string> shortPathName(const std::string&) { return std::nullopt; }

std::optional<std::string> findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
    const std::string entries = path;
    if (entries.empty()) {
        return std::nullopt;
    }
    for (std::size_t start = 0; start <= entries.size();) {
        std::size_t end = entries.find(':', start);
        if (end == std::string::npos) {
            end = entries.size();
        }
        std::string directory = entries.substr(start, end - start);
        start = end + 1;
        if (directory.empty() || directory.front() != '/') {
            char current[PATH_MAX];
            if (getcwd(current, sizeof current) == nullptr) {
                continue;
            }
            directory = directory.empty() || directory == "." ? std::string(current) : current + ("/" + directory);
        }
        while (directory.size() > 1 && directory.back() == '/') {
            directory.pop_back();
        }
        const std::string candidate = (directory == "/" ? std::string() : directory) + "/" + name;
        struct stat status {};
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<DirectoryEntry> listDirectory(const std::string& directory, const std::string& pattern) {
    std::vector<DirectoryEntry> result;
    const DirectoryStream dir(opendir(directory.c_str()));
    if (!dir) {
        return result;
    }
    while (const dirent* found = readdir(dir.get())) {
        const std::string name = found->d_name;
        if (fnmatch(pattern.c_str(), name.c_str(), 0) != 0) {
            continue;
        }
        DirectoryEntry entry;
        entry.name = name;
        const std::string path = directory + name;
        struct stat status {};
        if (lstat(path.c_str(), &status) == 0) {
            entry.isLink = S_ISLNK(status.st_mode);
            // A link counts as a directory when it leads to one, as a Windows directory link does.
            entry.isDirectory =
                entry.isLink ? (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) : S_ISDIR(status.st_mode);
        }
        result.push_back(std::move(entry));
    }
    return result;
}

std::optional<std::string> readFileStart(const std::string& path, std::size_t maxBytes) {
    // Without blocking: a FIFO or a device opens at once and is then refused, as is all but a
    // regular file, whose reads O_NONBLOCK does not change.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    // Sized by the file, not by the cap: zero-filling megabytes for a file of a few lines was most of
    // a start's cost. The buffer grows when the file does while it is read.
    std::string text(std::min(maxBytes, static_cast<std::size_t>(info.st_size) + 1), '\0');
    std::size_t total = 0;
    while (total < maxBytes) {
        if (total == text.size()) {
            text.resize(std::min(maxBytes, text.size() * 2 + 4096));
        }
        const ssize_t got = ::read(file.get(), &text[total], text.size() - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    text.resize(total);
    return text;
}

}  // namespace platform
