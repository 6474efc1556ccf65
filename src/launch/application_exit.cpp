// The process's end through a VM.
#include "launch/application_exit.h"

namespace ApplicationExit {

namespace {
// These hold nullptr until their setters run. Each call reads whatever was last set.
ProcessEnd processEnd = nullptr;
ProcessEnd startGivenUp = nullptr;
ProcessAbort processAbort = nullptr;
}  // namespace

void setProcessEnd(ProcessEnd end) { processEnd = end; }

void vmEndsProcess(int vmExitCode) {
    if (processEnd != nullptr) {
        processEnd(vmExitCode);
    }
}

void setStartGivenUp(ProcessEnd end) { startGivenUp = end; }

void vmGivesUpItsStart(int vmExitCode) {
    if (startGivenUp != nullptr) {
        startGivenUp(vmExitCode);
    }
    // After the start-failure end returns, or when it is unset, the ordinary process end still
    // runs.
    vmEndsProcess(vmExitCode);
}

void setProcessAbort(ProcessAbort abort) { processAbort = abort; }

// There is no fallback here: with no abort set, this returns at once.
void vmAborts() {
    if (processAbort != nullptr) {
        processAbort();
    }
}

}  // namespace ApplicationExit
