// The child-process launch of a Sun VM: version check and probe, the choice of tool, the command line.
#include "launch/process_launch.h"

#include "launch/launch_plan.h"
#include "launch/splash_screen.h"
#include "launch/vm_version.h"
#include "platform/conventions.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace ProcessLaunch {

namespace {

struct ExecutableSuffixes {
    const char* java;
    const char* jre;
};

ExecutableSuffixes suffixesFor(ConsoleUse console) {
    if (console == ConsoleUse::none) {
        return {platform::javaWindowedSuffix, platform::jreWindowedSuffix};
    }
    return {platform::javaConsoleSuffix, platform::jreConsoleSuffix};
}

}  // namespace

LaunchOutcome runAsChild(VmCandidate& candidate, const Configuration& configuration, ResourceManager& archive,
                         const LaunchSettings& settings) {
    const VmVersion::Bounds bounds = VmVersion::Bounds::read(configuration);
    const ExecutableSuffixes suffixes = suffixesFor(settings.console);
    // Kept as traces have always read it, "<=" without its blank: those who read traces match on it.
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

    // A 1.1 VM tries its jre tool first and gets the archives of its home; a later one its java tool.
    if (VersionNumber("1.2") <= candidate.version) {
        // Kept as traces have always read it, the old operation's name: those who read traces match on it.
        trace("RUNVM12PROC");
        return runTools(candidate, {{suffixes.java, suffixes.jre}, HomeArchives::skip, VmGeneration::vm12Plus},
                        configuration, archive, settings);
    }
    if (VersionNumber("1.1") <= candidate.version) {
        // Kept as traces have always read it, the old operation's name: those who read traces match on it.
        trace("RUNVM11PROC");
        return runTools(candidate, {{suffixes.jre, suffixes.java}, HomeArchives::add, VmGeneration::vm11},
                        configuration, archive, settings);
    }
    return LaunchOutcome::notStarted();
}

LaunchOutcome runTools(const VmCandidate& candidate, const ToolOrder& order, const Configuration& configuration,
                       ResourceManager& archive, const LaunchSettings& settings) {
    for (const char* tool : order.tools) {
        const LaunchOutcome outcome = runExe(candidate, candidate.home + tool, order.homeArchives, configuration,
                                             archive, settings, order.generation);
        if (outcome.ran()) {
            return outcome;
        }
    }
    return LaunchOutcome::notStarted();
}

LaunchOutcome runExe(const VmCandidate& candidate, const std::string& exePath, HomeArchives homeArchives,
                     const Configuration& configuration, ResourceManager& archive, const LaunchSettings& settings,
                     VmGeneration generation) {
    trace("Running new proc for " + exePath);
    const std::string home = homeArchives == HomeArchives::add ? candidate.home : "";
    LaunchPlan plan =
        LaunchPlan::make(configuration, archive, {candidate.origin, SpawnType::childProcess, generation, home});
    plan.splashImage = SplashScreen::forChild(configuration.splashImage, candidate.home, generation, plan.vmOptions);
    // Kept as traces have always read it, terse as it is: those who read traces match on it.
    trace("ADDCP= " + StringTools::joinTerminated(plan.classPath, platform::classPathSeparator));
    trace("CLASSNAME = <" + plan.mainClass + ">");

    // The VM reads its command line in the system's ANSI code page.
    plan.usePathsFor(PathUse::childCommandLine);
    ChildCommand command = sunVmCommand(plan, pathForVm(exePath, PathUse::childCommandLine), exePath);
    // The java tool reads argument files from 9 on.
    if (candidate.version.isValid() && VersionNumber("9") <= candidate.version) {
        command.allowArgumentFile();
    }
    return command.run(settings);
}

}  // namespace ProcessLaunch
