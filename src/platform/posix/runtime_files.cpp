// POSIX runtime files: open with O_APPEND, chmod, symlink, rename, flock.
#include "platform/runtime_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform {

OutputFile appendToFile(const std::string& path) {
    return OutputFile(
        Descriptor(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)));
}

bool makeExecutable(const std::string& path) { return chmod(path.c_str(), 0700) == 0; }

bool makeLink(const std::string& target, const std::string& path) { return symlink(target.c_str(), path.c_str()) == 0; }

bool renameDirectory(const std::string& from, const std::string& to) {
    // rename() would put `from` in place of an empty directory at `to`: only a free name is taken.
    struct stat status {};
    return lstat(to.c_str(), &status) != 0 && errno == ENOENT && rename(from.c_str(), to.c_str()) == 0;
}

FileHandle tryLockFile(const std::string& path) {
    FileHandle file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    int result = -1;
    while (file.valid() && (result = flock(file.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return result == 0 ? std::move(file) : FileHandle();
}

void pause(unsigned milliseconds) {
    const timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
}

}  // namespace platform
