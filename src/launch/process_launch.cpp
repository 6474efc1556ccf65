// The child-process launch of a Sun VM: version check and probe, the choice of tool, the command line.
#include "launch/process_launch.h"

#include "launch/launch_plan.h"
#include "launch/launch_rules.h"
#include "launch/splash_screen.h"
#include "launch/vm_version.h"
#include "platform/conventions.h"
#include "platform/process.h"
#include "platform/system.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace ProcessLaunch {

namespace {

struct ExecutableSuffixes {
    std::string java;
    std::string jre;
};

ExecutableSuffixes suffixesFor(ConsoleUse console) {
    if (console == ConsoleUse::none) {
        return {platform::javaWindowedSuffix, platform::jreWindowedSuffix};
    }
    return {platform::javaConsoleSuffix, platform::jreConsoleSuffix};
}

}  // namespace

LaunchOutcome runProc(VmCandidate& candidate, const Configuration& configuration, ResourceManager& archive,
                      const LaunchSettings& settings) {
    const LaunchRules::VersionBounds bounds = LaunchRules::VersionBounds::read(configuration);
    const ExecutableSuffixes suffixes = suffixesFor(settings.console);
    trace("RUN PROC " + candidate.origin + " ... " + bounds.min.toString() + " <= " + candidate.version.toString() +
          "<= " + bounds.max.toString());

    if (!candidate.version.isValid()) {
        candidate.version =
            VmVersion::resolve(candidate.home, candidate.origin,
                               {{candidate.home + suffixes.java, "Java"}, {candidate.home + suffixes.jre, "JRE"}});
    }
    if (!bounds.admits(candidate.version)) {
        return LaunchOutcome::notStarted();
    }
    trace("RUN PROC... version OK");

    if (VersionNumber("1.2") <= candidate.version) {
        trace("RUNVM12PROC");
        return runVM12Proc(candidate, configuration, archive, settings);
    }
    if (VersionNumber("1.1") <= candidate.version) {
        trace("RUNVM11PROC");
        return runVM11Proc(candidate, configuration, archive, settings);
    }
    return LaunchOutcome::notStarted();
}

LaunchOutcome runVM12Proc(const VmCandidate& candidate, const Configuration& configuration, ResourceManager& archive,
                          const LaunchSettings& settings) {
    const ExecutableSuffixes suffixes = suffixesFor(settings.console);
    for (const std::string& tool : {suffixes.java, suffixes.jre}) {
        const LaunchOutcome outcome = runExe(candidate, candidate.home + tool, HomeArchives::skip, configuration,
                                             archive, settings, VMGeneration::vm12Plus);
        if (outcome.ran()) {
            return outcome;
        }
    }
    return LaunchOutcome::notStarted();
}

LaunchOutcome runVM11Proc(const VmCandidate& candidate, const Configuration& configuration, ResourceManager& archive,
                          const LaunchSettings& settings) {
    const ExecutableSuffixes suffixes = suffixesFor(settings.console);
    for (const std::string& tool : {suffixes.jre, suffixes.java}) {
        const LaunchOutcome outcome = runExe(candidate, candidate.home + tool, HomeArchives::add, configuration,
                                             archive, settings, VMGeneration::vm11);
        if (outcome.ran()) {
            return outcome;
        }
    }
    return LaunchOutcome::notStarted();
}

LaunchOutcome runExe(const VmCandidate& candidate, const std::string& exePath, HomeArchives homeArchives,
                     const Configuration& configuration, ResourceManager& archive, const LaunchSettings& settings,
                     VMGeneration generation) {
    trace("Running new proc for " + exePath);
    const std::string home = homeArchives == HomeArchives::add ? candidate.home : "";
    LaunchPlan plan =
        LaunchPlan::make(configuration, archive, {candidate.origin, SpawnType::childProcess, generation, home});
    plan.splashImage = SplashScreen::forChild(configuration.splashImage, candidate.home, generation, plan.vmOptions);
    trace("ADDCP= " + StringTools::joinTerminated(plan.classPath, platform::classPathSeparator));
    trace("CLASSNAME = <" + plan.mainClass + ">");

    // The VM reads its command line in the system's ANSI code page.
    plan.usePathsFor(PathUse::childCommandLine);
    const std::string vmPath = pathForVm(exePath, PathUse::childCommandLine);
    const std::string commandLine = childCommandLine(plan, vmPath);
    platform::ChildProcess child = LaunchRules::startChild(childArguments(plan, vmPath), commandLine, settings.console);
    trace("COMMAND LINE: " + commandLine);
    trace("RESULT: " + StringTools::toString(child.created() ? 1 : 0));
    if (!child.created()) {
        trace("Can't run " + commandLine);
        // A command line too long for the system (a large property value) is refused here.
        trace("The system did not start " + exePath + ": " + platform::errorText(child.error()));
        return LaunchOutcome::notStarted();
    }
    trace("WAITING: " + StringTools::toString(child.created() ? 1 : 0));
    settings.started(child.processId());
    const int exitCode = child.wait();
    trace("WAIT ENDED");
    return LaunchOutcome::ranWith(exitCode);
}

}  // namespace ProcessLaunch
