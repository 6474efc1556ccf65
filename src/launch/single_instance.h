// One running instance of the application per name (skel_SingleInstance): the claim made before the
// search and held until the application has ended.
#pragma once

#include <cstdint>
#include <string>

#include "platform/instance_lock.h"

class SingleInstance {
public:
    // Names longer than this are refused (a Windows object name has room for about 260 characters).
    static constexpr std::size_t maxNameLength = 200;

    // Whether `name` can name an instance: not empty, at most maxNameLength bytes, no backslash (a
    // mutex name cannot hold one); false with `why` set when not.
    [[nodiscard]] static bool validName(const std::string& name, std::string& why);

    // Claims `name` for this run; "" asks for nothing. A refused name, or a claim that cannot be
    // made, is traced and lets the launch go on as without the key. When another instance holds the
    // name, its window is brought to the front (Windows) and the trace says so.
    static SingleInstance claim(const std::string& name);

    // Another instance of the name is running: this start ends at once.
    bool anotherRunning() const { return another; }
    // Notes the VM's process id, for a later start to find its window; nothing when no claim is held.
    void recordVmProcess(std::uint32_t processId) const;

    // The file kept for `name` in `directory` (ending with its separator).
    static std::string recordPath(const std::string& directory, const std::string& name);

private:
    platform::InstanceLock lock;
    bool another = false;
};
