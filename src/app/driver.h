// The launch driver: the order of a whole run, the exit handler and the process-wide objects.
#pragma once

#include <memory>

#include "config/configuration.h"
#include "config/resource_manager.h"

// The one configuration store of the process (and its archive copies); released by the exit handler.
extern std::unique_ptr<ResourceManager> globalResourceManager;
// The configuration the run uses, read once from the store, the command-line tail applied. The exit
// hook, which has no context, reads its exit-code rule here; released by the exit handler.
extern std::unique_ptr<Configuration> globalConfiguration;

namespace launcher {

// The driver behind the system entry point. `commandLine` is the command-line tail (may be empty).
// Returns 0 on every path; with skel_ExitCode not 0, the application's exit code instead (1 when no
// VM could be started). When the run left a VM in the process it does not return: it ends the process
// through endBesideTheVm with that code.
int launchApplication(const char* commandLine);

// Where the process goes when a VM ends it (System.exit, or a creation the VM gives up on), set for
// the VM's hooks during the search: a last console line and its key wait, then the end beside the VM,
// with the VM's code when skel_ExitCode asks for it, else 0.
void endProcessWithTheVm(int vmExitCode);

// Where the process goes when a VM ends it while it is being created (a heap too small, say): the VM
// could not start, and the user is told so with what it printed ("The Java VM could not start:", as
// after a creation that failed), then the console's last line and key wait as above, and the end
// beside the VM with 1.
[[noreturn]] void endProcessWithAVmThatGaveUp(int vmExitCode);

// The end of a process that holds a VM that was not destroyed: the exit handler's cleanup (console,
// configuration, the archive's copies and the run's directory), the C streams flushed, then the end
// with `exitCode` without the runtime's exit processing. The VM's threads still run, and static
// destructors and atexit handlers would free what they use (the VM's output hook writes into the
// launcher's own strings). On Windows the process ends through ExitProcess, which stops the other
// threads before any library's detach code runs.
[[noreturn]] void endBesideTheVm(int exitCode);

// Where the process goes when a VM aborts (a fatal error, or a creation given up): the temporary copies
// of the archive deleted, then the end at once, with no key wait, with 1 when skel_ExitCode asks for
// the application's code, else 0.
void abortProcessWithTheVm();

// Registered with atexit: releases the console, then the configuration and its store, whose
// destructor deletes the temporary copies of the archive.
void exitHandler();

}  // namespace launcher
