// One owner for every handle of the operating system: it closes what it holds when it goes, and
// is moved, never copied. Each kind of handle brings its traits; the owner is the same for all.
#pragma once

#include <utility>

namespace platform {

// Traits give:
//   using Handle = ...;               the system's handle type
//   static Handle invalid();          the value an owner holds when it holds nothing
//   static bool isValid(Handle);      whether a value is a handle to close (some systems have two
//                                     "no handle" values)
//   static bool close(Handle);        closes a valid handle; false when the system reports an error
template <typename Traits>
class ScopedHandle {
public:
    using Handle = typename Traits::Handle;

    ScopedHandle() noexcept : handle(Traits::invalid()) {}
    explicit ScopedHandle(Handle handle) noexcept : handle(handle) {}
    ~ScopedHandle() { reset(); }
    ScopedHandle(ScopedHandle&& other) noexcept : handle(other.release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    Handle get() const noexcept { return handle; }
    bool valid() const noexcept { return Traits::isValid(handle); }
    explicit operator bool() const noexcept { return valid(); }

    // Gives the handle up without closing it; the owner then holds nothing.
    Handle release() noexcept { return std::exchange(handle, Traits::invalid()); }

    // Closes the handle held, if any, and takes `replacement`. False when there was nothing to
    // close or the system reported an error on closing (the handle is given up all the same).
    bool reset(Handle replacement = Traits::invalid()) noexcept {
        const Handle old = std::exchange(handle, replacement);
        return Traits::isValid(old) && Traits::close(old);
    }

private:
    Handle handle;
};

// The handle of an open file, the one kind the public headers hold: a kernel handle on Windows
// (which every file, process and thread is), a file descriptor on POSIX. Typed here, without the
// system's headers; closed in the backend.
#ifdef _WIN32
struct KernelHandleTraits {
    using Handle = void*;  // HANDLE
    static Handle invalid() noexcept { return nullptr; }
    // Functions that open files answer INVALID_HANDLE_VALUE on failure, others null.
    static bool isValid(Handle handle) noexcept { return handle != nullptr && handle != reinterpret_cast<Handle>(-1); }
    static bool close(Handle handle) noexcept;
};
using KernelHandle = ScopedHandle<KernelHandleTraits>;
using FileHandle = KernelHandle;
#else
struct DescriptorTraits {
    using Handle = int;
    static Handle invalid() noexcept { return -1; }
    static bool isValid(Handle descriptor) noexcept { return descriptor >= 0; }
    static bool close(Handle descriptor) noexcept;
};
using Descriptor = ScopedHandle<DescriptorTraits>;
using FileHandle = Descriptor;
#endif

}  // namespace platform
