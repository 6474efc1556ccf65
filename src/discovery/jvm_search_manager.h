// The VM search: collects every candidate VM at construction, then tries them in the configured order.
#pragma once

#include <string>
#include <vector>

#include "config/resource_manager.h"
#include "launchers/launch_kinds.h"
#include "launchers/microsoft_vm_launcher.h"
#include "launchers/sun_jvm_launcher.h"

// How the search starts the application.
struct SearchOptions {
    // `none` picks the window-less executables and detaches the child VMs.
    ConsoleUse console = ConsoleUse::none;
    // Registry candidates are first started in-process.
    bool singleProcess = false;
};

class JVMSearchManager {
public:
    // Does the whole discovery: registry, JAVA_HOME, JRE_HOME, JDK_HOME and the bundled VM.
    // `configuration` and `archive` are not owned and must outlive the search.
    JVMSearchManager(const Configuration& configuration, ResourceManager& archive);

    // Tries the bundled VM, then the methods that `jvmsearch` lists; true as soon as one launch
    // reported success.
    bool run(const SearchOptions& options);

    // The search order used when `jvmsearch` is empty.
    static constexpr const char* defaultSearchOrder = "registry;jdkpath;jrepath;javahome;jview;exepath";

private:
    // What one search method came to.
    enum class MethodOutcome {
        started,     // the application ran: the search ends with true
        notStarted,  // nothing could be started: the next method follows
        stopSearch,  // the search ends with false at once
    };

    MethodOutcome runMethod(const std::string& keyword, const SearchOptions& options);
    bool runRegistry(const SearchOptions& options);
    // The one candidate of an environment variable, started as a child process only.
    bool runFirst(std::vector<SunJVMLauncher>& list, ConsoleUse console, const std::string& origin);
    // The VM the PATH finds; it stops the search when that VM is outside the version range.
    MethodOutcome runPath(ConsoleUse console);

    std::vector<SunJVMLauncher> registryVms;
    std::vector<SunJVMLauncher> javaHomeVms;
    std::vector<SunJVMLauncher> jreHomeVms;
    std::vector<SunJVMLauncher> jdkHomeVms;
    bool hasBundledVm = false;
    SunJVMLauncher bundledVm;
    MicrosoftVMLauncher jviewLauncher;
    const Configuration& configuration;
    ResourceManager& archive;
};
