// The VM search: discovery at construction, then the bundled VM and the configured methods in order.
#include "discovery/jvm_search_manager.h"

#include "discovery/env_var_jvm_finder.h"
#include "discovery/registry_jvm_finder.h"
#include "platform/conventions.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

JVMSearchManager::JVMSearchManager(ResourceManager* resources) : resources(resources) {
    trace("Now searching the JVM installed on the system...");
    registryVms = RegistryJVMFinder::findAll();
    javaHomeVms = EnvVarJVMFinder::find("JAVA_HOME");
    jreHomeVms = EnvVarJVMFinder::find("JRE_HOME");
    jdkHomeVms = EnvVarJVMFinder::find("JDK_HOME");

    const std::string bundled = resources->getProperty("bundledvm");
    if (!bundled.empty()) {
        trace("Found a vm bundled with the application: (" + bundled + ")");
        hasBundledVm = true;
        bundledVm.javaHome = FileTools::concPath(resources->getCurrentDirectory(), bundled);
    }
    trace("Current directory is " + resources->getCurrentDirectory());
}

bool JVMSearchManager::run(bool noConsole, bool singleProcess) {
    std::string order = resources->getProperty("jvmsearch");

    if (hasBundledVm) {
        trace("Trying to use bundled VM " + bundledVm.javaHome);
        if (bundledVm.runProc(*resources, noConsole, "bundled")) {
            return true;
        }
        if (bundledVm.run(*resources, "bundled")) {
            return true;
        }
    }

    if (order.empty()) {
        order = defaultSearchOrder;
    }
    trace("Karvelo will now try to use the VM in the following order: " + order);

    for (const std::string& keyword : StringTools::split(order, ";,", "", true)) {
        trace("------------------------------");
        bool succeeded = false;
        if (keyword == "registry") {
            succeeded = runRegistry(noConsole, singleProcess);
        } else if (keyword == "jview") {
            trace("- Trying to launch the application with JVIEW");
            succeeded = jviewLauncher.runProc(*resources, noConsole);
        } else if (keyword == "javahome") {
            trace("- Trying to use JAVAHOME");
            if (!javaHomeVms.empty()) {
                trace("JAVAHOME exists..." + javaHomeVms.front().toString());
            }
            succeeded = runFirst(javaHomeVms, noConsole, "javahome");
        } else if (keyword == "jrepath") {
            trace("- Trying to use JRE_HOME");
            succeeded = runFirst(jreHomeVms, noConsole, "jrehome");
        } else if (keyword == "jdkpath") {
            trace("- Trying to use JDK_HOME");
            succeeded = runFirst(jdkHomeVms, noConsole, "jdkhome");
        } else if (keyword == "exepath") {
            bool stop = false;
            succeeded = runPath(noConsole, stop);
            if (stop) {
                return false;
            }
        }
        if (succeeded) {
            return true;
        }
    }
    trace("Couldn't run any suitable JVM!");
    return false;
}

bool JVMSearchManager::runRegistry(bool noConsole, bool singleProcess) {
    trace("Trying to use a JVM defined in the registry (" +
          StringTools::toString(static_cast<std::int32_t>(registryVms.size())) + " available)");
    std::string versions;
    for (const SunJVMLauncher& candidate : registryVms) {
        versions += candidate.version.toString() + ";";
    }
    trace("VM will be tried in the following order: " + versions);

    for (SunJVMLauncher& candidate : registryVms) {
        trace("- Trying registry: " + candidate.toString());
        if (!noConsole) {
            trace("DONT USE CONSOLE == FALSE");
            if (candidate.runProc(*resources, false, "registry") || candidate.run(*resources, "registry")) {
                return true;
            }
        } else if (singleProcess) {
            trace("Trying to run the JVM as a DLL call (executing in this process)...");
            if (candidate.run(*resources, "registry")) {
                return true;
            }
            trace("Well, couldn't use a DLL (see traces above), so falling back into normal process creation mode");
            if (candidate.runProc(*resources, true, "registry")) {
                return true;
            }
        } else {
            if (candidate.runProc(*resources, true, "registry") || candidate.run(*resources, "registry")) {
                return true;
            }
        }
        trace("Couldn't use this VM, now trying something else");
    }
    return false;
}

bool JVMSearchManager::runFirst(std::vector<SunJVMLauncher>& list, bool noConsole, const std::string& origin) {
    return !list.empty() && list.front().runProc(*resources, noConsole, origin);
}

bool JVMSearchManager::runPath(bool noConsole, bool& stop) {
    trace("- Trying to use PATH");
    const std::string exe = noConsole ? platform::pathJavaWindowed : platform::pathJavaConsole;
    SunJVMLauncher candidate;
    candidate.version = candidate.probeVersion(exe);
    if (!candidate.version.isValid()) {
        return false;
    }
    const VersionNumber max(resources->getProperty("maxversion"));
    const VersionNumber min(resources->getProperty("minversion"));
    trace("RUN EXE path ... " + min.toString() + " <= " + candidate.version.toString() + "<= " + max.toString());
    if ((min.isValid() && candidate.version < min) || (max.isValid() && max < candidate.version)) {
        stop = true;
        return false;
    }
    trace("RUN PROC... version OK");
    trace("Found valid java machine " + exe + " on PATH (" + candidate.version.toString() + ")");
    const std::string label = candidate.version < VersionNumber("1.2.0") ? "1.1" : "1.2";
    return candidate.runExe(exe, false, *resources, noConsole, label, "path");
}
