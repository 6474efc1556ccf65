// What a launch came to, and what the driver gives every launch: the console use and the started hook.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "launch/launch_kinds.h"

// Not started, or ran with an exit code: a child's, or in-process 0 (main returned) or 1 (it threw).
class LaunchOutcome {
public:
    static LaunchOutcome notStarted() { return LaunchOutcome(); }
    static LaunchOutcome ranWith(int exitCode) {
        LaunchOutcome outcome;
        outcome.code = exitCode;
        return outcome;
    }

    bool ran() const { return code.has_value(); }
    explicit operator bool() const { return ran(); }
    // The application's exit code; meaningful only when it ran.
    int exitCode() const { return code.value_or(0); }

private:
    std::optional<int> code;
};

// How every launch of one run starts the application.
struct LaunchSettings {
    // `none`: the window-less tools, children detached.
    ConsoleUse console = ConsoleUse::none;
    // Called once the application has started (its child created, or its VM created in-process just
    // before main runs) and before the launch waits for its end, with the process id of the VM (the
    // child's, or the launcher's own in-process); may be empty.
    std::function<void(std::uint32_t vmProcessId)> onStarted;

    void started(std::uint32_t vmProcessId) const {
        if (onStarted) {
            onStarted(vmProcessId);
        }
    }
};
