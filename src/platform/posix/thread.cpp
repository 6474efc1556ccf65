// A thread with a stack of a chosen size: a joined pthread.
#include "platform/thread.h"

#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

// Carries the body and its context through pthread's single void* argument.
struct Call {
    void (*body)(void*);
    void* context;
};

// The Call lives on runOnThread's stack; that is sound only because runOnThread joins the thread
// before returning.
void* runBody(void* call) {
    const Call& what = *static_cast<Call*>(call);
    what.body(what.context);
    return nullptr;
}

}  // namespace

bool runOnThread(std::size_t stackSize, void (*body)(void*), void* context) {
    Call call{body, context};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    bool sized = true;
    if (stackSize > 0) {
        // Whole pages, and never below the system's least.
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages, for example 10000 bytes with 4096-byte pages gives (10000 +
        // 4095) / 4096 * 4096 = 12288.
        std::size_t size = (stackSize + page - 1) / page * page;
        const long least = sysconf(_SC_THREAD_STACK_MIN);
        if (least > 0 && size < static_cast<std::size_t>(least)) {
            size = static_cast<std::size_t>(least);
        }
        sized = pthread_attr_setstacksize(&attributes, size) == 0;
    }
    // A stackSize of 0 leaves the default stack; if the size is refused, no thread is created and
    // false is returned without running body.
    pthread_t thread;
    const bool created =
        sized && pthread_create(&thread, &attributes, runBody, &call) == 0;
    pthread_attr_destroy(&attributes);
    if (created) {
        // Joining makes the call synchronous: body has finished when this returns true.
        pthread_join(thread, nullptr);
    }
    return created;
}

void Lock::acquire() {
    // state starts null and later holds the one mutex for this Lock; the acquire load sees it
    // fully initialised.
    auto* mutex = static_cast<pthread_mutex_t*>(__atomic_load_n(&state, __ATOMIC_ACQUIRE));
    if (mutex == nullptr) {
        // The first user makes it; a thread that loses the race uses the winner's.
        auto* made = new pthread_mutex_t(PTHREAD_MUTEX_INITIALIZER);
        void* expected = nullptr;
        if (__atomic_compare_exchange_n(&state, &expected, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
            mutex = made;
        } else {
            // On a lost race, expected now holds the winner's pointer and the unused mutex is
            // freed.
            delete made;
            mutex = static_cast<pthread_mutex_t*>(expected);
        }
    }
    pthread_mutex_lock(mutex);
}

// Must follow acquire on the same Lock, which guarantees state is no longer null.
void Lock::release() { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(__atomic_load_n(&state, __ATOMIC_ACQUIRE))); }

}  // namespace platform
