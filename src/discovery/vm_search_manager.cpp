// The VM search: discovery at construction, then the sources before the methods and the configured methods in order.
#include "discovery/vm_search_manager.h"

#include <algorithm>

#include "launch/in_process.h"
#include "launch/process_launch.h"
#include "launch/vm_version.h"
#include "platform/conventions.h"
#include "platform/process.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace {

LaunchSettings launchSettings(const SearchOptions& options) { return {options.console, options.onStarted}; }

// A signal ended the launch: no further VM is tried.
bool launchEnded() {
    if (platform::endRequested() == 0) {
        return false;
    }
    trace("The launch ends: no further VM is tried");
    return true;
}

}  // namespace

VmSearchManager::VmSearchManager(const Configuration& configuration, ResourceManager& archive,
                                 std::vector<VmSource> list)
    : configuration(configuration), archive(archive) {
    // Kept as traces have always read it (JVM where the code says VM): those who read traces match on it.
    trace("Now searching the JVM installed on the system...");
    // Only the sources the search will try are read: the registry is not, with jvmsearch=javahome.
    const std::vector<std::string> methods = StringTools::split(
        configuration.searchOrder.empty() ? defaultSearchOrder : configuration.searchOrder, ";,", "", true);
    for (VmSource& source : list) {
        std::vector<VmCandidate> candidates;
        const bool tried =
            source.keyword.empty() || std::find(methods.begin(), methods.end(), source.keyword) != methods.end();
        if (source.findAtStart && tried) {
            candidates = source.findAtStart(configuration);
        }
        sources.push_back({std::move(source), std::move(candidates)});
    }
    trace("Current directory is " + configuration.baseDirectory);
}

LaunchOutcome VmSearchManager::run(const SearchOptions& options) {
    std::string order = configuration.searchOrder;

    for (Found& found : sources) {
        if (found.source.keyword.empty()) {
            if (launchEnded()) {
                return LaunchOutcome::notStarted();
            }
            const LaunchOutcome outcome = runBundled(found.candidates, options);
            if (outcome.ran()) {
                return outcome;
            }
        }
    }

    if (order.empty()) {
        order = defaultSearchOrder;
    }
    trace("Karvelo will now try to use the VM in the following order: " + order);

    for (const std::string& keyword : StringTools::split(order, ";,", "", true)) {
        if (launchEnded()) {
            return LaunchOutcome::notStarted();
        }
        trace("------------------------------");
        for (Found& found : sources) {
            if (found.source.keyword != keyword) {
                continue;
            }
            const MethodOutcome outcome = runMethod(found, options);
            if (outcome.launch.ran() || outcome.stopSearch) {
                return outcome.launch;
            }
            break;
        }
    }
    // Kept as traces have always read it (JVM where the code says VM): those who read traces match on it.
    trace("Couldn't run any suitable JVM!");
    return LaunchOutcome::notStarted();
}

LaunchOutcome VmSearchManager::runBundled(std::vector<VmCandidate>& candidates, const SearchOptions& options) {
    const LaunchSettings settings = launchSettings(options);
    for (VmCandidate& candidate : candidates) {
        trace("Trying to use bundled VM " + candidate.home);
        // The child process first and in-process second here, whatever singleProcess says.
        LaunchOutcome outcome = ProcessLaunch::runAsChild(candidate, configuration, archive, settings);
        if (!outcome.ran()) {
            outcome = InProcess::run(candidate, configuration, archive, settings);
        }
        if (outcome.ran()) {
            return outcome;
        }
    }
    return LaunchOutcome::notStarted();
}

LaunchOutcome VmSearchManager::runDownloaded(const std::string& home, const SearchOptions& options) {
    trace("- Trying the downloaded runtime: " + home);
    VmCandidate candidate;
    candidate.home = home;
    candidate.origin = "downloaded";
    const LaunchSettings settings = launchSettings(options);
    LaunchOutcome outcome = ProcessLaunch::runAsChild(candidate, configuration, archive, settings);
    if (!outcome.ran() && platform::endRequested() == 0) {
        outcome = InProcess::run(candidate, configuration, archive, settings);
    }
    return outcome;
}

VmSearchManager::MethodOutcome VmSearchManager::runMethod(Found& found, const SearchOptions& options) {
    const VmSource& source = found.source;
    if (!source.announcement.empty()) {
        trace(source.announcement);
    }
    const LaunchSettings settings = launchSettings(options);
    switch (source.trial) {
        case Trial::registry:
            return {runRegistry(found.candidates, options)};
        case Trial::microsoftVm:
            return {jviewLauncher.runAsChild(configuration, archive, settings)};
        case Trial::bundled:
            return {runBundled(found.candidates, options)};
        case Trial::firstAsChild:
            if (found.candidates.empty()) {
                return {};
            }
            if (!source.presence.empty()) {
                trace(source.presence + toString(found.candidates.front()));
            }
            // Never in-process: these candidates are started as children only.
            return {ProcessLaunch::runAsChild(found.candidates.front(), configuration, archive, settings)};
        case Trial::path: {
            const std::vector<VmCandidate> candidates =
                source.findAtTurn ? source.findAtTurn(options.console) : found.candidates;
            if (candidates.empty()) {
                return {};
            }
            return runPath(candidates.front(), options);
        }
    }
    return {};
}

LaunchOutcome VmSearchManager::runRegistry(std::vector<VmCandidate>& candidates, const SearchOptions& options) {
    // Kept as traces have always read it, for the standard VM directories too: traces match on it.
    trace("Trying to use a JVM defined in the registry (" +
          StringTools::toString(static_cast<std::int32_t>(candidates.size())) + " available)");
    std::string versions;
    for (const VmCandidate& candidate : candidates) {
        versions += candidate.version.toString() + ";";
    }
    trace("VM will be tried in the following order: " + versions);

    const LaunchSettings settings = launchSettings(options);
    for (VmCandidate& candidate : candidates) {
        trace("- Trying registry: " + toString(candidate));
        LaunchOutcome outcome;
        if (options.console != ConsoleUse::none) {
            // Kept as traces have always read it, a double negative as it is: those who read traces match on it.
            trace("DONT USE CONSOLE == FALSE");
            outcome = ProcessLaunch::runAsChild(candidate, configuration, archive, settings);
            if (!outcome.ran()) {
                outcome = InProcess::run(candidate, configuration, archive, settings);
            }
        } else if (options.singleProcess) {
            // Kept as traces have always read it (a DLL on every system): those who read traces match on it.
            trace("Trying to run the JVM as a DLL call (executing in this process)...");
            outcome = InProcess::run(candidate, configuration, archive, settings);
            if (!outcome.ran()) {
                trace("Well, couldn't use a DLL (see traces above), so falling back into normal process creation mode");
                outcome = ProcessLaunch::runAsChild(candidate, configuration, archive, settings);
            }
        } else {
            outcome = ProcessLaunch::runAsChild(candidate, configuration, archive, settings);
            if (!outcome.ran()) {
                outcome = InProcess::run(candidate, configuration, archive, settings);
            }
        }
        if (outcome.ran()) {
            return outcome;
        }
        if (launchEnded()) {
            return LaunchOutcome::notStarted();
        }
        trace("Couldn't use this VM, now trying something else");
    }
    return LaunchOutcome::notStarted();
}

VmSearchManager::MethodOutcome VmSearchManager::runPath(VmCandidate candidate, const SearchOptions& options) {
    if (!candidate.version.isValid()) {
        candidate.version = VmVersion::resolve(candidate.home, candidate.origin, {{candidate.executable, ""}});
    }
    if (!candidate.version.isValid()) {
        return {};
    }
    const VmVersion::Bounds bounds = VmVersion::Bounds::read(configuration);
    // Kept as traces have always read it, "<=" without its blank: those who read traces match on it.
    trace("RUN EXE " + candidate.origin + " ... " + bounds.min.toString() + " <= " + candidate.version.toString() +
          "<= " + bounds.max.toString());
    // Unlike the other methods, a VM outside the range ends the whole search.
    if (!bounds.admits(candidate.version)) {
        return {LaunchOutcome::notStarted(), true};
    }
    // Kept as traces have always read it, PROC in the PATH's method too: those who read traces match on it.
    trace("RUN PROC... version OK");
    const std::string name =
        options.console == ConsoleUse::none ? platform::pathJavaWindowed : platform::pathJavaConsole;
    trace("Found valid java machine " + name + " on PATH (" + candidate.version.toString() + ")");
    const VmGeneration generation =
        candidate.version < VersionNumber("1.2.0") ? VmGeneration::vm11 : VmGeneration::vm12Plus;
    // No home archives: the PATH's VM is started as it is.
    return {ProcessLaunch::runExe(candidate, candidate.executable, HomeArchives::skip, configuration, archive,
                                  launchSettings(options), generation)};
}
