// The launch driver: the order of a whole run, the exit handler and the process-wide objects.
#include "app/driver.h"

#include <cstdio>
#include <cstdlib>

#include "discovery/vm_search_manager.h"
#include "format/resource_ids.h"
#include "launch/application_exit.h"
#include "launch/in_process.h"
#include "launch/launch_plan.h"
#include "launch/single_instance.h"
#include "launch/splash_screen.h"
#include "launch/vm_output.h"
#include "platform/conventions.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "platform/system.h"
#include "runtime/downloaded_runtime.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

std::unique_ptr<ResourceManager> globalResourceManager;
std::unique_ptr<Configuration> globalConfiguration;

namespace launcher {

void endBesideTheVm(int exitCode) {
    exitHandler();
    // What the launcher (or a VM through the C streams) wrote and the library still holds.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void endProcessWithTheVm(int vmExitCode) {
    trace("The VM ended the process with exit code " + StringTools::toString(vmExitCode));
    traceWaitForKey();
    const bool pass = globalConfiguration != nullptr && globalConfiguration->passesExitCode;
    endBesideTheVm(pass ? vmExitCode : 0);
}

namespace {

// A VM that said why it could not start is told about in its own words: another VM would not help.
void reportVmCouldNotStart(std::string vmText, bool console) {
    while (!vmText.empty() && vmText.back() == '\n') {
        vmText.pop_back();
    }
    const std::string message = "The Java VM could not start:\n" + vmText;
    if (console) {
        platform::writeStandardError(message + "\n");
    } else {
        platform::showError(message, "Java VM error", false);
    }
}

}  // namespace

void endProcessWithAVmThatGaveUp(int vmExitCode) {
    const std::string ended = "The VM ended the process with exit code " + StringTools::toString(vmExitCode);
    const std::string vmText = VmOutput::text();
    reportVmCouldNotStart(vmText.empty() ? ended : vmText, globalConfiguration != nullptr && globalConfiguration->console);
    trace(ended);
    traceWaitForKey();
    endBesideTheVm(1);
}

void abortProcessWithTheVm() {
    trace("The VM aborted the process");
    const bool pass = globalConfiguration != nullptr && globalConfiguration->passesExitCode;
    // Only the archive copies are the launcher's to clean up; the VM is in no state for more.
    globalResourceManager.reset();
    std::_Exit(pass ? 1 : 0);
}

namespace {

// What the user is told when no VM could be started: skel_Message, else which version is needed.
std::string noVmMessage(const Configuration& configuration) {
    if (!configuration.message.empty()) {
        return configuration.message;
    }
    return configuration.minVersion.isValid() ? "This application needs a Java runtime of version " +
                                                    configuration.minVersion.toString() + " or later."
                                              : "This application needs a Java runtime.";
}

// The runtime downloaded for the application, when the search found no VM: the one already unpacked,
// else one fetched now. `failed` when fetching it failed (the user has been told).
LaunchOutcome tryDownloadedRuntime(const Configuration& configuration, VmSearchManager& search,
                                   const SearchOptions& options, bool& failed) {
    std::string home = DownloadedRuntime::existingHome(configuration);
    if (home.empty()) {
        const DownloadedRuntime::Result result = DownloadedRuntime::fetch(configuration, home);
        failed = result == DownloadedRuntime::Result::failed;
        if (result != DownloadedRuntime::Result::ready) {
            return LaunchOutcome::notStarted();
        }
    }
    return search.runDownloaded(home, options);
}

// What a console application says on its standard error when no VM could be started: a script or
// a job reads it there, where a box would wait for a user who is not there. Written as the other
// texts are (a Windows console gets it in UTF-16).
void reportNoVmOnStandardError(const Configuration& configuration) {
    std::string text = noVmMessage(configuration) + "\n";
    if (!configuration.url.empty()) {
        text += "Download: " + configuration.url + "\n";
    }
    platform::writeStandardError(text);
}

// The report when no VM could be started: what a VM that gave up said, else that a Java runtime is
// needed, on the standard error of a console application, in a box otherwise (which offers the
// download when there is a URL to open).
void reportNoVmStarted(const Configuration& configuration) {
    trace(configuration.console ? "Writing error message to standard error" : "Displaying error message to user...");
    const std::string vmText = VmOutput::text();
    if (!vmText.empty()) {
        reportVmCouldNotStart(vmText, configuration.console);
    } else if (configuration.console) {
        reportNoVmOnStandardError(configuration);
    } else if (configuration.url.empty()) {
        // Nothing to download from: the user is told, not asked.
        platform::showError(noVmMessage(configuration), "No Java?", false);
    } else if (platform::askOkCancel(configuration.message.empty()
                                         ? noVmMessage(configuration) + " Do you want to download it?"
                                         : configuration.message,
                                     "No Java?")) {
        platform::shellOpen(configuration.url);
    }
}

}  // namespace

void exitHandler() {
    globalTraceConsole.reset();
    globalConfiguration.reset();
    globalResourceManager.reset();
}

namespace {

// The whole run; its locals (the instance claim, the splash image's file) are released on return.
int runLauncher(const char* commandLine) {
    std::atexit(exitHandler);
    // Until the application starts, a signal to end ends the launch (and its version probes).
    platform::watchForEnd();

    globalResourceManager =
        std::make_unique<ResourceManager>(format::resourceType, format::configurationId, format::archiveId);
    ResourceManager& resources = *globalResourceManager;
    globalConfiguration = std::make_unique<Configuration>(readConfiguration(resources));
    Configuration& configuration = *globalConfiguration;

    if (configuration.debug) {
        globalTraceConsole = std::make_unique<TraceConsole>();
        resources.traceConfiguration(configuration.baseDirectory);
    }

    trace("Main class: " + configuration.mainClass);

    if (commandLine != nullptr && commandLine[0] != '\0') {
        trace(std::string("Setting arguments: ") + commandLine);
        configuration.arguments = commandLine;
    }

    // Only traced; read whole, however long.
    trace("Currentdir: " + platform::getCurrentDirectory());
    // Relative to where the process was started; a failure leaves the directory as it is.
    platform::setCurrentDirectory(configuration.currentDirectory);

    // Before any window: an in-process VM's windows are then the shortcut's that carries the same id.
    if (!configuration.appUserModelId.empty()) {
        std::string why;
        trace(platform::setAppUserModelId(configuration.appUserModelId, why)
                  ? "AppUserModelID: " + configuration.appUserModelId
                  : "AppUserModelID not set (" + why + "): " + configuration.appUserModelId);
    }

    // Held until the application has ended: by this launcher while it waits for a child VM, by the
    // process when the VM runs in it.
    const SingleInstance instance = SingleInstance::claim(configuration.singleInstance);
    if (instance.anotherRunning()) {
        traceWaitForKey();
        return 0;
    }

    // One copy of the embedded archive for every VM that is tried; without one no VM may start, as a
    // class path would then lead to a file that is not the application's.
    if (configuration.embedsArchive) {
        std::string why;
        if (!resources.makeArchiveCopy(why)) {
            trace("Can't make the archive copy: " + why);
            platform::showError("The application could not be prepared: " + why, FileTools::getExecutableFileName(),
                                configuration.console);
            traceWaitForKey();
            return 1;
        }
    }

    // A VM would read an empty class path as the current directory, whatever is planted there.
    const std::string lack = whatTheApplicationLacks(configuration, resources.archiveCopyPath());
    if (!lack.empty()) {
        trace(lack);
        platform::showError(lack, FileTools::getExecutableFileName(), configuration.console);
        traceWaitForKey();
        return 1;
    }

    // Beside the archive's copies, by the same rules; held for the run.
    const SplashImage splash = SplashImage::fromResources();
    configuration.splashImage = splash.path();

    ApplicationExit::setProcessEnd(endProcessWithTheVm);
    ApplicationExit::setStartGivenUp(endProcessWithAVmThatGaveUp);
    ApplicationExit::setProcessAbort(abortProcessWithTheVm);
    VmOutput::forget();
    LaunchOutcome outcome;
    int endedBy = 0;
    bool runtimeFailed = false;
    {
        VmSearchManager search(configuration, resources);
        SearchOptions options;
        // A console application shares the launcher's terminal; otherwise child VMs get none.
        if (configuration.console) {
            options.console = ConsoleUse::launcherConsole;
        }
        options.singleProcess = configuration.singleProcess;
        // A second start brings the VM's window to the front.
        options.onStarted = [&instance](std::uint32_t vmProcessId) { instance.recordVmProcess(vmProcessId); };
        outcome = search.run(options);
        // A VM that said why it could not start is not replaced by a download.
        if (!outcome.ran() && platform::endRequested() == 0 &&
            VmOutput::text().empty() && DownloadedRuntime::configured(configuration)) {
            outcome = tryDownloadedRuntime(configuration, search, options, runtimeFailed);
        }
        endedBy = outcome.ran() ? 0 : platform::stopWatchingForEnd();
        if (endedBy != 0) {
            trace("The launch was ended by a signal");
        } else if (runtimeFailed) {
            trace("No Java runtime could be had");
        } else if (!outcome.ran()) {
            reportNoVmStarted(configuration);
        }
        if (endedBy == 0) {
            // Kept as traces have always read it, shouted as it is: those who read traces match on it.
            trace("NORMAL EXIT");
            traceWaitForKey();
        }
    }
    ApplicationExit::setProcessEnd(nullptr);
    ApplicationExit::setStartGivenUp(nullptr);
    ApplicationExit::setProcessAbort(nullptr);
    platform::stopWatchingForEnd();
    if (endedBy != 0) {
        return endedBy;
    }
    if (runtimeFailed || (!outcome.ran() && configuration.console)) {
        return 1;
    }
    if (!configuration.passesExitCode) {
        return 0;
    }
    return outcome.ran() ? outcome.exitCode() : 1;
}

}  // namespace

int launchApplication(const char* commandLine) {
    const int exitCode = runLauncher(commandLine);
    // A VM left in the process (its main class was missing, say, and a child VM ran the application)
    // still runs its threads, which the exit processing after main would race.
    if (InProcess::vmLeftInThisProcess()) {
        endBesideTheVm(exitCode);
    }
    return exitCode;
}

}  // namespace launcher
