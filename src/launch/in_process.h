// The in-process launch: the application's main run inside the launcher's process through the VM's
// runtime library and the JNI invocation interface.
#pragma once

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "launch/launch_kinds.h"
#include "launch/launch_outcome.h"
#include "launch/vm_candidate.h"

namespace InProcess {

// Checks the candidate's version (never probes) and the bounds, then launches it by its generation;
// a 1.0 VM is never started.
LaunchOutcome run(const VmCandidate& candidate, const Configuration& configuration, ResourceManager& archive,
                  const LaunchSettings& settings);

// Loads the runtime library, creates the VM with the init args of `generation` (JavaVMInitArgs for
// 1.2 and later, JDK1_1InitArgs for 1.1), calls the main class's main and destroys the VM when it
// has returned. Ran: 0 when main returned, 1 when it ended with an exception.
LaunchOutcome runInProcess(const VmCandidate& candidate, const Configuration& configuration, ResourceManager& archive,
                           const LaunchSettings& settings, VmGeneration generation);

// True once this process has called a VM library's JNI_CreateJavaVM and has not destroyed the VM
// since: the main class was missing, main could not be called, or the creation failed. That VM's
// threads then run until the process ends, and the process must end without the C++ runtime's exit
// processing (static destructors, atexit handlers), which would free what those threads may still use.
bool vmLeftInThisProcess();

}  // namespace InProcess
