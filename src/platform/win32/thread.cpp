// A thread with a stack of a chosen size: the C runtime's thread, its size a reservation as the
// executable's own header gives one.
#include "platform/thread.h"

#include <process.h>
#include <windows.h>

#include <algorithm>

#include "platform/scoped_handle.h"

namespace platform {

namespace {

struct Call {
    void (*body)(void*);
    void* context;
};

unsigned __stdcall runBody(void* call) {
    const Call& what = *static_cast<Call*>(call);
    what.body(what.context);
    return 0;
}

}  // namespace

bool runOnThread(std::size_t stackSize, void (*body)(void*), void* context) {
    Call call{body, context};
    // Through the C runtime, which the code on the thread uses (and which frees its data with the thread).
    const KernelHandle thread(reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, static_cast<unsigned>(std::min<std::size_t>(stackSize, 0x7FFFFFFF)), runBody,
                       &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)));
    if (!thread) {
        return false;
    }
    WaitForSingleObject(thread.get(), INFINITE);
    return true;
}

// A slim reader/writer lock is one pointer, all zero when free: the state itself, nothing to make.
void Lock::acquire() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state)); }

void Lock::release() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state)); }

}  // namespace platform
