// The VM search: collects the candidates of every source at construction, then tries them in the configured order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "discovery/vm_sources.h"
#include "launch/launch_kinds.h"
#include "launch/launch_outcome.h"
#include "launch/microsoft_vm_launcher.h"
#include "launch/vm_candidate.h"

// How the search starts the application.
struct SearchOptions {
    // `none` picks the window-less executables and detaches the child VMs.
    ConsoleUse console = ConsoleUse::none;
    // Registry candidates are first started in-process.
    bool singleProcess = false;
    // Called once the application has started, before the launch waits for its end, with the VM's
    // process id.
    std::function<void(std::uint32_t vmProcessId)> onStarted;
};

class VmSearchManager {
public:
    // Reads every source that is found at the start (the machine's, unless a test gives others).
    // `configuration` and `archive` are not owned and must outlive the search.
    VmSearchManager(const Configuration& configuration, ResourceManager& archive,
                    std::vector<VmSource> sources = standardSources());

    // Tries the sources before every method (the bundled VM), then the methods that `jvmsearch`
    // lists; ends as soon as one launch ran the application.
    LaunchOutcome run(const SearchOptions& options);

    // Tries the runtime downloaded for the application at `home`, as the bundled VM is tried (its
    // version within the bounds).
    LaunchOutcome runDownloaded(const std::string& home, const SearchOptions& options);

    // The search order used when `jvmsearch` is empty.
    static constexpr const char* defaultSearchOrder = "registry;jdkpath;jrepath;javahome;jview;exepath";

private:
    // A source and the candidates it gave at the start.
    struct Found {
        VmSource source;
        std::vector<VmCandidate> candidates;
    };

    // What one search method came to.
    struct MethodOutcome {
        LaunchOutcome launch;
        bool stopSearch = false;  // the search ends at once, with nothing started
    };

    MethodOutcome runMethod(Found& found, const SearchOptions& options);
    LaunchOutcome runBundled(std::vector<VmCandidate>& candidates, const SearchOptions& options);
    LaunchOutcome runRegistry(std::vector<VmCandidate>& candidates, const SearchOptions& options);
    // The VM the PATH finds; it stops the search when that VM is outside the version range.
    MethodOutcome runPath(VmCandidate candidate, const SearchOptions& options);

    std::vector<Found> sources;
    MicrosoftVmLauncher jviewLauncher;
    const Configuration& configuration;
    ResourceManager& archive;
};
