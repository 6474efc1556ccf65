// GoogleTest's Notification for the Windows builds: their win32 thread model has no std::mutex or
// std::condition_variable, which GoogleTest's own one needs. Included before GoogleTest's headers.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

// Lets threads that wait for it go on once notified. Only GoogleTest's own thread helpers use it.
class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { notified = true; }
    void WaitForNotification() {
        while (!notified) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    std::atomic<bool> notified{false};
};

}  // namespace internal
}  // namespace testing
