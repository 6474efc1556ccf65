// Keeps the library's exception objects out of the Windows launcher. The launcher is built without
// exceptions and catches none, so an error that the library reports by throwing (a string too long,
// an index out of range, memory exhausted) ends the program through std::terminate and abort
// anyway. These definitions abort at once, and with them the exception classes, their what()
// strings (copy-on-write strings, std::random_device and other pieces that come with them) stay in
// the library: a third of the 32-bit launcher.
//
// The library's own definitions of the same names are in the archive members these replace; should
// anything still pull one of those members in, the link fails on the duplicate name instead of
// silently taking the other.
#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace std {

[[noreturn]] void __throw_bad_exception() { std::abort(); }
[[noreturn]] void __throw_bad_alloc() { std::abort(); }
[[noreturn]] void __throw_bad_array_new_length() { std::abort(); }
[[noreturn]] void __throw_bad_cast() { std::abort(); }
[[noreturn]] void __throw_bad_typeid() { std::abort(); }
[[noreturn]] void __throw_logic_error(const char*) { std::abort(); }
[[noreturn]] void __throw_domain_error(const char*) { std::abort(); }
[[noreturn]] void __throw_invalid_argument(const char*) { std::abort(); }
[[noreturn]] void __throw_length_error(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
[[noreturn]] void __throw_runtime_error(const char*) { std::abort(); }
[[noreturn]] void __throw_range_error(const char*) { std::abort(); }
[[noreturn]] void __throw_overflow_error(const char*) { std::abort(); }
[[noreturn]] void __throw_underflow_error(const char*) { std::abort(); }
[[noreturn]] void __throw_bad_function_call() { std::abort(); }

}  // namespace std

// The replaceable allocation functions. The library's throwing operator new would raise bad_alloc
// (and bring the whole unwinding machinery along); its nothrow form catches that exception to
// answer null, which an aborting operator new would turn into an abort: both are replaced, and
// delete with them so that every pair uses malloc and free.
void* operator new(std::size_t size) {
    void* memory = std::malloc(size != 0 ? size : 1);
    if (memory == nullptr) {
        std::abort();
    }
    return memory;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

// The guards of function-local statics. The library's would report a static whose initialiser
// reaches itself again by throwing (and bring the unwinding machinery along); these abort instead,
// which is where that exception ends too. A guard is 64 bits: its first byte tells that the static is
// initialised (the compiler's inline check reads it), the next four hold the thread that initialises
// it meanwhile, so that another thread waits and the same thread is caught.
namespace {

struct Guard {
    volatile char initialised;
    char padding[3];
    volatile LONG owner;
};
static_assert(sizeof(Guard) == 8, "the guard of a static is 64 bits");

}  // namespace

extern "C" int __cxa_guard_acquire(Guard* guard) {
    const LONG self = static_cast<LONG>(GetCurrentThreadId());
    while (__atomic_load_n(&guard->initialised, __ATOMIC_ACQUIRE) == 0) {
        const LONG owner = InterlockedCompareExchange(&guard->owner, self, 0);
        if (owner == 0) {
            return 1;
        }
        if (owner == self) {
            std::abort();
        }
        Sleep(0);
    }
    return 0;
}

extern "C" void __cxa_guard_release(Guard* guard) { __atomic_store_n(&guard->initialised, 1, __ATOMIC_RELEASE); }

// The initialiser did not finish: the next one to reach the static tries again.
extern "C" void __cxa_guard_abort(Guard* guard) { InterlockedExchange(&guard->owner, 0); }

// The library's ready-made string code (and a few other members) has handlers that catch and throw
// again; the link drops those functions as unused, but only after their references have brought the
// whole exception runtime into it, whose static constructors then keep it alive (8 KB; 19 KB of
// DWARF unwinder in the 32-bit launcher, where such a function stays in use). With nothing ever
// thrown here (see above), these take the references instead and go with the functions that named
// them: no code that the launcher runs reaches them.
#if defined(__SEH__)
extern "C" EXCEPTION_DISPOSITION __gxx_personality_seh0(EXCEPTION_RECORD*, void*, CONTEXT*, void*) {
    // A system exception passing through (none of the launcher's own): nothing here handles it.
    return ExceptionContinueSearch;
}
#else
// 32-bit frames carry no unwind tables here (see the build), so no unwinder ever calls this.
extern "C" int __gxx_personality_v0(int, int, unsigned long long, void*, void*) { std::abort(); }
#endif
extern "C" void* __cxa_begin_catch(void*) noexcept { std::abort(); }
extern "C" void __cxa_end_catch() { std::abort(); }
extern "C" [[noreturn]] void __cxa_rethrow() { std::abort(); }
extern "C" [[noreturn]] void _Unwind_Resume(void*) { std::abort(); }
