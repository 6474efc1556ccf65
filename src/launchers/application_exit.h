// The application's exit code as the launch that ran it saw it, for the driver to pass on, and the
// end of the process when the VM itself ends it.
#pragma once

#include <optional>

namespace ApplicationExit {

// Noted by a launch once the application has ended: a child's exit code; 0 or 1 in-process.
void record(int code);
// The code noted since the last forget(); absent when no launch noted one.
std::optional<int> recorded();
void forget();

// What the process does when a VM ends it (System.exit, or a VM that gives up during its creation):
// set by the driver, which traces, waits for the console's key and runs its cleanup there.
using ProcessEnd = void (*)(int vmExitCode);
void setProcessEnd(ProcessEnd end);
// Called from the VM's exit hook with the VM's code; returns only when no end is set.
void vmEndsProcess(int vmExitCode);

// What the process does when a VM aborts (a fatal error, or a creation given up): set by the driver,
// which ends the process at once after the least cleanup.
using ProcessAbort = void (*)();
void setProcessAbort(ProcessAbort abort);
// Called from the VM's abort hook; returns only when no abort is set (the VM then aborts itself).
void vmAborts();

}  // namespace ApplicationExit
