// The end of the process when the VM itself ends it: the VM's exit and abort hooks have no context,
// so what the process then does is set here, once for the process.
#pragma once

namespace ApplicationExit {

// What the process does when a VM ends it (System.exit): set by the driver, which traces, waits for
// the console's key and runs its cleanup there.
using ProcessEnd = void (*)(int vmExitCode);
void setProcessEnd(ProcessEnd end);
// Called from the VM's exit hook with the VM's code; returns only when no end is set.
void vmEndsProcess(int vmExitCode);

// What the process does when a VM ends it, through its exit or abort hook, while it is still being
// created (a heap too small, say): a VM that could not start, told as the driver tells one. Set by
// the driver; without it, the process end above.
void setStartGivenUp(ProcessEnd end);
// Called from the VM's hooks during its creation; returns only when neither end is set.
void vmGivesUpItsStart(int vmExitCode);

// What the process does when a VM aborts after its creation (a fatal error): set by the driver,
// which ends the process at once after the least cleanup.
using ProcessAbort = void (*)();
void setProcessAbort(ProcessAbort abort);
// Called from the VM's abort hook; returns only when no abort is set (the VM then aborts itself).
void vmAborts();

}  // namespace ApplicationExit
