// The Microsoft VM: the jview command line from the configuration, started as a child process.
#include "launch/microsoft_vm_launcher.h"

#include "launch/launch_plan.h"
#include "launch/vm_version.h"
#include "platform/conventions.h"
#include "platform/files.h"
#include "trace/trace_console.h"

LaunchOutcome MicrosoftVmLauncher::runAsChild(const Configuration& configuration, ResourceManager& archive,
                                              const LaunchSettings& settings) {
    trace("Running JVIEW new process");
    // The Microsoft VM is never probed: it counts as 1.1.99.
    const VersionNumber jviewVersion("1.1.99");
    if (!VmVersion::Bounds::read(configuration).admits(jviewVersion)) {
        return LaunchOutcome::notStarted();
    }
    if (!platform::microsoftVmSupported) {
        return LaunchOutcome::notStarted();
    }
    // The PATH's own directories only, never the launcher's or the current directory.
    const std::optional<std::string> jview = platform::findOnPath(platform::jviewExecutable);
    if (!jview) {
        trace(std::string(platform::jviewExecutable) + " is not on the PATH");
        return LaunchOutcome::notStarted();
    }

    LaunchPlan plan =
        LaunchPlan::make(configuration, archive, {"jview", SpawnType::childProcess, VmGeneration::vm11, ""});
    trace("CLASSNAME = <" + plan.mainClass + ">");

    // jview, as the Sun VMs' tools, reads its command line in the system's ANSI code page.
    plan.usePathsFor(PathUse::childCommandLine);
    return jviewCommand(plan, pathForVm(*jview, PathUse::childCommandLine)).run(settings);
}
