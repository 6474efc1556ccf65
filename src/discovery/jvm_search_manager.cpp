// The VM search: discovery at construction, then the bundled VM and the configured methods in order.
#include "discovery/jvm_search_manager.h"

#include "discovery/env_var_jvm_finder.h"
#include "discovery/registry_jvm_finder.h"
#include "platform/conventions.h"
#include "platform/files.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

// All discovery runs once, here: the registry finder and the three environment variables fill the
// lists that run and runMethod later try. Nothing is launched yet.
JVMSearchManager::JVMSearchManager(const Configuration& configuration, ResourceManager& archive)
    : configuration(configuration), archive(archive) {
    trace("Now searching the JVM installed on the system...");
    registryVms = RegistryJVMFinder::findAll();
    javaHomeVms = EnvVarJVMFinder::find("JAVA_HOME");
    jreHomeVms = EnvVarJVMFinder::find("JRE_HOME");
    jdkHomeVms = EnvVarJVMFinder::find("JDK_HOME");

    const std::string& bundled = configuration.bundledVm;
    if (!bundled.empty()) {
        trace("Found a vm bundled with the application: (" + bundled + ")");
        hasBundledVm = true;
        // The bundled path is taken relative to the base directory, so a `bundledVm` of "jre"
        // becomes that directory joined with "jre".
        bundledVm.javaHome = FileTools::concPath(configuration.baseDirectory, bundled);
    }
    trace("Current directory is " + configuration.baseDirectory);
}

bool JVMSearchManager::run(const SearchOptions& options) {
    // A copy, because an empty value is replaced by the default below.
    std::string order = configuration.searchOrder;

    // The bundled VM comes before every search method, first as a child process, then in this
    // process.
    if (hasBundledVm) {
        trace("Trying to use bundled VM " + bundledVm.javaHome);
        if (bundledVm.runProc(configuration, archive, options.console, "bundled")) {
            return true;
        }
        if (bundledVm.run(configuration, archive, "bundled")) {
            return true;
        }
    }

    if (order.empty()) {
        order = defaultSearchOrder;
    }
    trace("Karvelo will now try to use the VM in the following order: " + order);

    // Keywords may be separated by ';' or ','. A keyword runMethod does not know starts nothing
    // and counts as notStarted, so it is skipped.
    for (const std::string& keyword : StringTools::split(order, ";,", "", true)) {
        trace("------------------------------");
        // stopSearch ends the search with false, and the keywords after it are never tried.
        switch (runMethod(keyword, options)) {
            case MethodOutcome::started:
                return true;
            case MethodOutcome::stopSearch:
                return false;
            case MethodOutcome::notStarted:
                break;
        }
    }
    trace("Couldn't run any suitable JVM!");
    return false;
}

JVMSearchManager::MethodOutcome JVMSearchManager::runMethod(const std::string& keyword, const SearchOptions& options) {
    bool started = false;
    // Keywords are compared exactly, so "Registry" matches nothing and starts nothing.
    if (keyword == "registry") {
        started = runRegistry(options);
    } else if (keyword == "jview") {
        trace("- Trying to launch the application with JVIEW");
        started = jviewLauncher.runProc(configuration, archive, options.console);
    } else if (keyword == "javahome") {
        trace("- Trying to use JAVAHOME");
        if (!javaHomeVms.empty()) {
            trace("JAVAHOME exists..." + javaHomeVms.front().toString());
        }
        // Each environment variable gets its own origin label ("javahome", "jrehome", "jdkhome"),
        // which is passed on to the launch.
        started = runFirst(javaHomeVms, options.console, "javahome");
    } else if (keyword == "jrepath") {
        trace("- Trying to use JRE_HOME");
        started = runFirst(jreHomeVms, options.console, "jrehome");
    } else if (keyword == "jdkpath") {
        trace("- Trying to use JDK_HOME");
        started = runFirst(jdkHomeVms, options.console, "jdkhome");
    } else if (keyword == "exepath") {
        // Only exepath returns its outcome directly, because only it can stop the whole search.
        return runPath(options.console);
    }
    return started ? MethodOutcome::started : MethodOutcome::notStarted;
}

bool JVMSearchManager::runRegistry(const SearchOptions& options) {
    trace("Trying to use a JVM defined in the registry (" +
          StringTools::toString(static_cast<std::int32_t>(registryVms.size())) + " available)");
    std::string versions;
    // The candidates are already sorted newest first by the finder, so this lists the trial order,
    // e.g. "1.8.0;1.7.0;".
    for (const SunJVMLauncher& candidate : registryVms) {
        versions += candidate.version.toString() + ";";
    }
    trace("VM will be tried in the following order: " + versions);

    for (SunJVMLauncher& candidate : registryVms) {
        trace("- Trying registry: " + candidate.toString());
        // With a console, and also in the default case, each candidate is tried as a child process
        // first and in this process second. Only singleProcess without a console reverses that
        // order.
        if (options.console != ConsoleUse::none) {
            trace("DONT USE CONSOLE == FALSE");
            if (candidate.runProc(configuration, archive, options.console, "registry") ||
                candidate.run(configuration, archive, "registry")) {
                return true;
            }
        } else if (options.singleProcess) {
            trace("Trying to run the JVM as a DLL call (executing in this process)...");
            if (candidate.run(configuration, archive, "registry")) {
                return true;
            }
            trace("Well, couldn't use a DLL (see traces above), so falling back into normal process creation mode");
            if (candidate.runProc(configuration, archive, options.console, "registry")) {
                return true;
            }
        } else {
            if (candidate.runProc(configuration, archive, options.console, "registry") ||
                candidate.run(configuration, archive, "registry")) {
                return true;
            }
        }
        // Both ways failed for this candidate, so the next registry entry is tried.
        trace("Couldn't use this VM, now trying something else");
    }
    return false;
}

bool JVMSearchManager::runFirst(std::vector<SunJVMLauncher>& list, ConsoleUse console, const std::string& origin) {
    // Only the first entry is tried, and only as a child process. An empty list (variable unset or
    // empty) gives false without a launch.
    return !list.empty() && list.front().runProc(configuration, archive, console, origin);
}

namespace {

// The VM home of an executable found in a VM's bin directory; "" when its directory is no "bin".
std::string homeAbove(const std::string& executable) {
    // Example: "C:\jdk\bin\java.exe" gives "C:\jdk". Checking file == 0 keeps file - 1 from
    // wrapping around, and "/java" gives "". A path such as "bin\java.exe", with no separator
    // before "bin", also gives "".
    const std::size_t file = executable.find_last_of(platform::directorySeparator);
    if (file == std::string::npos || file == 0) {
        return "";
    }
    const std::size_t directory = executable.find_last_of(platform::directorySeparator, file - 1);
    if (directory == std::string::npos) {
        return "";
    }
    std::string name = executable.substr(directory + 1, file - directory - 1);
    // Only with the backslash separator is the case ignored; elsewhere "Bin" is not taken for
    // "bin".
    if (platform::directorySeparator == '\\') {
        // Windows file names ignore letter case.
        for (char& c : name) {
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return name == "bin" ? executable.substr(0, directory) : "";
}

}  // namespace

JVMSearchManager::MethodOutcome JVMSearchManager::runPath(ConsoleUse console) {
    trace("- Trying to use PATH");
    const std::string exe = console == ConsoleUse::none ? platform::pathJavaWindowed : platform::pathJavaConsole;
    // Looked up in the PATH's own directories and started by its full path: the system's search
    // would look first beside the launcher and in the current directory, where anyone can drop a file.
    const std::optional<std::string> found = platform::findOnPath(exe);
    if (!found) {
        trace(exe + " is not on the PATH");
        return MethodOutcome::notStarted;
    }
    SunJVMLauncher candidate;
    const std::string home = homeAbove(*found);
    // The release file beside the found home comes first. Only when it gives no valid version is
    // the executable itself probed.
    candidate.version = SunJVMLauncher::releaseVersion(home);
    if (candidate.version.isValid()) {
        trace("path: version from " + SunJVMLauncher::releaseFile(home));
        trace("Java Version detected: " + candidate.version.toString());
    } else {
        candidate.version = candidate.probeVersion(*found);
    }
    // A version that cannot be found leaves the search to go on with the next method.
    if (!candidate.version.isValid()) {
        return MethodOutcome::notStarted;
    }
    const VersionNumber& max = configuration.maxVersion;
    const VersionNumber& min = configuration.minVersion;
    trace("RUN EXE path ... " + min.toString() + " <= " + candidate.version.toString() + "<= " + max.toString());
    // Unlike the other methods, a VM outside the range ends the whole search.
    if ((min.isValid() && candidate.version < min) || (max.isValid() && max < candidate.version)) {
        // An unset bound is not checked: with min 1.6.0 and max unset, a found 1.5.0 stops the
        // search, while 9.0.0 passes.
        return MethodOutcome::stopSearch;
    }
    trace("RUN PROC... version OK");
    trace("Found valid java machine " + exe + " on PATH (" + candidate.version.toString() + ")");
    // Example: 1.1.8 is below 1.2.0 and launches as vm11; 1.2.0 and later launch as vm12Plus.
    const VMGeneration generation =
        candidate.version < VersionNumber("1.2.0") ? VMGeneration::vm11 : VMGeneration::vm12Plus;
    // No home, so no home archives.
    const bool started =
        candidate.runExe(*found, HomeArchives::skip, configuration, archive, console, generation, "path");
    return started ? MethodOutcome::started : MethodOutcome::notStarted;
}
