// One running instance of an application per user: a claim held for the length of the application's
// run, and the way a second start reaches the first.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scoped_handle.h"

namespace platform {

// What a claim came to.
enum class InstanceClaim {
    claimed,        // this process holds the name now
    heldElsewhere,  // another running process holds it
    failed,         // the claim could not be made (`why` says why)
};

// The claim on a name, held until the owner goes or the process ends (also when it is killed).
// Windows: the named mutex Local\Karvelo.<name> (one per logon session). POSIX: an exclusive flock on
// the lock file; the file stays, and a file nobody holds does not block a later claim.
class InstanceLock {
public:
    InstanceLock() = default;
    // Used by the implementation.
    InstanceLock(FileHandle handle, std::string recordPath) : handle(std::move(handle)), record(std::move(recordPath)) {}

    bool held() const { return handle.valid(); }
    // Windows: writes `processId` as the process whose window a second start brings to the front.
    // POSIX: nothing (no window is brought to the front there). False when it could not be written.
    bool recordProcess(std::uint32_t processId) const;

private:
    FileHandle handle;
    std::string record;
};

// The claim on `name` (checked by the caller: not empty, no backslash). `recordPath` is a file of the
// user's own directory kept for this name: the POSIX lock file, the Windows record of the process id.
// The handle is not inherited by child processes.
[[nodiscard]] InstanceClaim claimInstance(const std::string& name, const std::string& recordPath, InstanceLock& lock,
                                          std::string& why);

// Brings the visible top-level window of the process recorded at `recordPath` to the front (restored
// when it was minimized). Windows: true when there was such a window; POSIX: false, nothing is done.
bool bringInstanceToFront(const std::string& recordPath);

}  // namespace platform
