// A thread with a stack of a chosen size: the VM's main thread, as the java tool makes it.
#pragma once

#include <cstddef>

namespace platform {

// Runs `body(context)` on a new thread whose stack reserves `stackSize` bytes (rounded up to what the
// system takes; 0: the size this executable's threads get by default) and returns when it has ended.
// False when the system made no such thread; `body` then did not run.
[[nodiscard]] bool runOnThread(std::size_t stackSize, void (*body)(void* context), void* context);

// The same for a callable object.
template <typename Body>
[[nodiscard]] bool runOnThread(std::size_t stackSize, Body& body) {
    return runOnThread(
        stackSize, [](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

}  // namespace platform

namespace platform {

// A lock for what several threads of the process change. It needs no destruction, so one in static
// storage still holds while the exit processing runs and the VM's threads go on.
class Lock {
public:
    constexpr Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void acquire();
    void release();

private:
    void* state = nullptr;  // the system's lock, made at the first use and never freed
};

// Holds `lock` for its own life.
class LockHeld {
public:
    explicit LockHeld(Lock& lock) : lock(lock) { lock.acquire(); }
    ~LockHeld() { lock.release(); }
    LockHeld(const LockHeld&) = delete;
    LockHeld& operator=(const LockHeld&) = delete;

private:
    Lock& lock;
};

}  // namespace platform
