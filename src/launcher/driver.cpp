// The launch driver: the order of a whole run, the exit handler and the process-wide objects.
#include "launcher/driver.h"

#include <cstdlib>

#include "discovery/jvm_search_manager.h"
#include "format/resource_ids.h"
#include "launchers/application_exit.h"
#include "launchers/vm_output.h"
#include "platform/desktop.h"
#include "platform/system.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

std::unique_ptr<ResourceManager> globalResourceManager;

namespace launcher {

namespace {

bool consoleApplication(const ResourceManager& resources) {
    return StringTools::parseInt(resources.getProperty("skel_Console")) != 0;
}

// skel_ExitCode: the launcher ends with the application's exit code instead of 0. A console
// application does so unless skel_ExitCode says otherwise: scripts look at the code.
bool passesApplicationExitCode(const ResourceManager& resources) {
    const std::string exitCode = resources.getProperty("skel_ExitCode");
    return exitCode.empty() ? consoleApplication(resources) : StringTools::parseInt(exitCode) != 0;
}

}  // namespace

void endProcessWithTheVm(int vmExitCode) {
    trace("The VM ended the process with exit code " + StringTools::toString(vmExitCode));
    traceWaitForKey();
    const bool pass = globalResourceManager != nullptr && passesApplicationExitCode(*globalResourceManager);
    std::exit(pass ? vmExitCode : 0);
}

void abortProcessWithTheVm() {
    trace("The VM aborted the process");
    const bool pass = globalResourceManager != nullptr && passesApplicationExitCode(*globalResourceManager);
    // Only the archive copies are the launcher's to clean up; the VM is in no state for more.
    globalResourceManager.reset();
    std::_Exit(pass ? 1 : 0);
}

void exitHandler() {
    globalTraceConsole.reset();
    globalResourceManager.reset();
}

int WinMain(void*, void*, const char* commandLine, int) {
    std::atexit(exitHandler);

    globalResourceManager =
        std::make_unique<ResourceManager>(format::resourceType, format::configurationId, format::archiveId);
    ResourceManager& resources = *globalResourceManager;

    if (StringTools::parseInt(resources.getProperty("skel_Debug")) != 0) {
        globalTraceConsole = std::make_unique<TraceConsole>();
        resources.traceConfiguration();
    }

    trace("Main class: " + resources.getMainClass());

    if (commandLine != nullptr && commandLine[0] != '\0') {
        trace(std::string("Setting arguments: ") + commandLine);
        resources.setProperty("arguments", commandLine);
    }

    // Only traced; read whole, however long.
    trace("Currentdir: " + platform::getCurrentDirectory());
    // Relative to where the process was started; a failure leaves the directory as it is.
    platform::setCurrentDirectory(resources.getProperty("currentdir"));

    ApplicationExit::forget();
    ApplicationExit::setProcessEnd(endProcessWithTheVm);
    ApplicationExit::setProcessAbort(abortProcessWithTheVm);
    VmOutput::forget();
    bool started = false;
    {
        JVMSearchManager search(&resources);
        SearchOptions options;
        // A console application shares the launcher's terminal; otherwise child VMs get none.
        if (consoleApplication(resources)) {
            options.console = ConsoleUse::launcherConsole;
        }
        options.singleProcess = StringTools::parseInt(resources.getProperty("skel_SingleProcess")) > 0;
        started = search.run(options);
        if (!started) {
            trace("Displaying error message to user...");
            // A VM that said why it could not start is told about in its own words: another VM
            // would not help.
            std::string vmText = VmOutput::text();
            while (!vmText.empty() && vmText.back() == '\n') {
                vmText.pop_back();
            }
            if (!vmText.empty()) {
                const std::string message = "The Java VM could not start:\n" + vmText;
                if (consoleApplication(resources)) {
                    platform::writeStandardError(message + "\n");
                } else {
                    platform::showError(message, "Java VM error");
                }
            } else {
                const std::string message = resources.getProperty("skel_Message");
                const std::string url = resources.getProperty("skel_URL");
                if (platform::askOkCancel(message, "No Java?")) {
                    platform::shellOpen(url);
                }
            }
        }
        trace("NORMAL EXIT");
        traceWaitForKey();
    }
    ApplicationExit::setProcessEnd(nullptr);
    ApplicationExit::setProcessAbort(nullptr);
    if (!passesApplicationExitCode(resources)) {
        return 0;
    }
    return started ? ApplicationExit::recorded().value_or(0) : 1;
}

}  // namespace launcher
