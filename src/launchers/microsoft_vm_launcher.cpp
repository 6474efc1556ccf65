// The Microsoft VM: the jview command line from the configuration, started as a child process.
#include "launchers/microsoft_vm_launcher.h"

#include "launchers/application_exit.h"
#include "launchers/launch_plan.h"
#include "launchers/launch_rules.h"
#include "platform/conventions.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

bool MicrosoftVMLauncher::runProc(ResourceManager& resourceManager, ConsoleUse console) {
    trace("Running JVIEW new process");
    // The Microsoft VM is never probed: it counts as 1.1.99.
    const VersionNumber jviewVersion("1.1.99");
    if (!LaunchRules::VersionBounds::read(resourceManager).admits(jviewVersion)) {
        return false;
    }
    if (!platform::microsoftVMSupported) {
        return false;
    }
    // The PATH's own directories only, never the launcher's or the current directory.
    const std::optional<std::string> jview = platform::findOnPath(platform::jviewExecutable);
    if (!jview) {
        trace(std::string(platform::jviewExecutable) + " is not on the PATH");
        return false;
    }

    LaunchPlan plan = LaunchPlan::make(resourceManager, {"jview", SpawnType::childProcess, VMGeneration::vm11, ""});
    trace("CLASSNAME = <" + plan.mainClass + ">");

    // jview, as the Sun VMs' tools, reads its command line in the system's ANSI code page.
    plan.usePathsFor(PathUse::childCommandLine);
    const std::string commandLine = jviewCommandLine(plan, pathForVm(*jview, PathUse::childCommandLine));
    trace("EXELINE: " + commandLine);
    platform::ChildProcess child = LaunchRules::startChild(commandLine, console);
    trace("JVIEW result = " + StringTools::toString(child.created() ? 1 : 0));
    if (!child.created()) {
        trace("ERROR JVIEW : " + std::to_string(child.error().value()));
        return false;
    }
    ApplicationExit::record(child.wait());
    return true;
}
