// The application's exit code and the process's end through a VM.
#include "launchers/application_exit.h"

namespace ApplicationExit {

namespace {
std::optional<int> code;
ProcessEnd processEnd = nullptr;
ProcessAbort processAbort = nullptr;
}  // namespace

void record(int value) { code = value; }

std::optional<int> recorded() { return code; }

void forget() { code.reset(); }

void setProcessEnd(ProcessEnd end) { processEnd = end; }

void vmEndsProcess(int vmExitCode) {
    if (processEnd != nullptr) {
        processEnd(vmExitCode);
    }
}

void setProcessAbort(ProcessAbort abort) { processAbort = abort; }

void vmAborts() {
    if (processAbort != nullptr) {
        processAbort();
    }
}

}  // namespace ApplicationExit
