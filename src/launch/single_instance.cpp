// One running instance per name: the name's checks, the claim, the second start's way out.
#include "launch/single_instance.h"

#include "format/sha256.h"
#include "platform/process.h"
#include "platform/user_files.h"
#include "trace/trace_console.h"

// The rules are checked in order, so `why` names the first one broken: an empty name is reported
// as empty and nothing more.
bool SingleInstance::validName(const std::string& name, std::string& why) {
    if (name.empty()) {
        why = "the name is empty";
    } else if (name.size() > maxNameLength) {
        why = "the name is longer than " + std::to_string(maxNameLength) + " bytes";
    } else if (name.find('\\') != std::string::npos) {
        why = "the name contains a backslash";
    } else {
        return true;
    }
    return false;
}

// Uses the first 32 hex characters (128 bits) of the digest. `directory` is concatenated as is, so
// it must already end with a separator.
std::string SingleInstance::recordPath(const std::string& directory, const std::string& name) {
    // By digest: the name may hold characters no file name can.
    const std::string digest =
        format::sha256Hex(reinterpret_cast<const unsigned char*>(name.data()), name.size()).substr(0, 32);
    return directory + digest + ".instance";
}

// An empty name returns the default instance, with no lock held and `another` false, and is not
// traced, unlike a refused name.
SingleInstance SingleInstance::claim(const std::string& name) {
    SingleInstance instance;
    if (name.empty()) {
        return instance;
    }
    std::string why;
    if (!validName(name, why)) {
        trace("Single instance name refused (" + why + "): " + name);
        return instance;
    }
    std::string directoryReason;
    const std::optional<std::string> directory = platform::userDirectory("instances", directoryReason);
    // Without a user directory, the claim is still attempted with an empty record path. Bringing
    // the other instance to the front is then skipped.
    const std::string record = directory ? recordPath(*directory, name) : "";
    switch (platform::claimInstance(name, record, instance.lock, why)) {
    case platform::InstanceClaim::claimed:
        trace("Single instance: " + name);
        // Until a child VM runs, the launcher itself (in-process, the VM) is the instance.
        instance.recordVmProcess(platform::currentProcessId());
        break;
    case platform::InstanceClaim::heldElsewhere:
        instance.another = true;
        if (!record.empty() && platform::bringInstanceToFront(record)) {
            trace("Another instance of " + name + " is running; it was brought to the front");
        } else {
            trace("Another instance of " + name + " is running; it has no window to bring to the front");
        }
        break;
    case platform::InstanceClaim::failed:
        // The reason comes from claimInstance when there was a directory, and otherwise from the
        // failed directory lookup.
        trace("Single instance not checked: " + (directory ? why : directoryReason));
        break;
    }
    return instance;
}

// Without a held claim this does nothing, so calling it after a refused, failed or empty claim is
// harmless.
void SingleInstance::recordVmProcess(std::uint32_t processId) const {
    if (lock.held()) {
        lock.recordProcess(processId);
    }
}
