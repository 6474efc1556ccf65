// The VM search: collects every candidate VM at construction, then tries them in the configured order.
#pragma once

#include <string>
#include <vector>

#include "config/resource_manager.h"
#include "launchers/microsoft_vm_launcher.h"
#include "launchers/sun_jvm_launcher.h"

class JVMSearchManager {
public:
    // Does the whole discovery: registry, JAVA_HOME, JRE_HOME, JDK_HOME and the bundled VM.
    // `resources` is not owned and must outlive the search.
    explicit JVMSearchManager(ResourceManager* resources);

    // Tries the bundled VM, then the methods that `jvmsearch` lists; true as soon as one launch
    // reported success. `noConsole` picks the window-less executables; `singleProcess` starts the
    // registry candidates in-process first.
    bool run(bool noConsole, bool singleProcess);

    // The search order used when `jvmsearch` is empty.
    static constexpr const char* defaultSearchOrder = "registry;jdkpath;jrepath;javahome;jview;exepath";

private:
    bool runRegistry(bool noConsole, bool singleProcess);
    // The one candidate of an environment variable, started as a child process only.
    bool runFirst(std::vector<SunJVMLauncher>& list, bool noConsole, const std::string& origin);
    // The VM the PATH finds. Sets `stop` when that VM is outside the version range.
    bool runPath(bool noConsole, bool& stop);

    std::vector<SunJVMLauncher> registryVms;
    std::vector<SunJVMLauncher> javaHomeVms;
    std::vector<SunJVMLauncher> jreHomeVms;
    std::vector<SunJVMLauncher> jdkHomeVms;
    bool hasBundledVm = false;
    SunJVMLauncher bundledVm;
    MicrosoftVMLauncher jviewLauncher;
    ResourceManager* resources;
};
