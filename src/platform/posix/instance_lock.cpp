// POSIX single instance: an exclusive flock on a lock file of the user's directory.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

InstanceClaim claimInstance(const std::string&, const std::string& recordPath, InstanceLock& lock, std::string& why) {
    // No link followed: the file is the user's own, in a directory only the user may write.
    FileHandle file(open(recordPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.valid()) {
        why = "cannot open " + recordPath + ": " + std::strerror(errno);
        return InstanceClaim::failed;
    }
    int result;
    do {
        result = flock(file.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno == EWOULDBLOCK) {
            return InstanceClaim::heldElsewhere;
        }
        why = "cannot lock " + recordPath + ": " + std::strerror(errno);
        return InstanceClaim::failed;
    }
    lock = InstanceLock(std::move(file), recordPath);
    return InstanceClaim::claimed;
}

bool InstanceLock::recordProcess(std::uint32_t) const { return true; }

bool bringInstanceToFront(const std::string&) { return false; }

}  // namespace platform
