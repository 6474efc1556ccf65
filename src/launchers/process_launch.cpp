// The child-process launch of a Sun VM: version check and probe, the choice of executable, the command line.
#include "launchers/application_exit.h"
#include "launchers/launch_plan.h"
#include "launchers/launch_rules.h"
#include "launchers/sun_jvm_launcher.h"
#include "platform/conventions.h"
#include "platform/process.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace {

// The paths, under a VM home, of the java and jre executables for one console use.
struct ExecutableSuffixes {
    std::string java;
    std::string jre;
};

// No console picks the windowed executables, and any other use picks the console ones; on POSIX
// all four are bin/java.
ExecutableSuffixes suffixesFor(ConsoleUse console) {
    if (console == ConsoleUse::none) {
        return {platform::javaWindowedSuffix, platform::jreWindowedSuffix};
    }
    return {platform::javaConsoleSuffix, platform::jreConsoleSuffix};
}

}  // namespace

// The version comes from the stored one, then the release file, then probing java, then jre. A
// found version is kept in `version`, so later calls skip the probing. Versions of 1.2 and later
// go to runVM12Proc and 1.1.x to runVM11Proc; below 1.1 gives false.
bool SunJVMLauncher::runProc(ResourceManager& resourceManager, ConsoleUse console, const std::string& origin) {
    const LaunchRules::VersionBounds bounds = LaunchRules::VersionBounds::read(resourceManager);
    const ExecutableSuffixes suffixes = suffixesFor(console);
    trace("RUN PROC " + origin + " ... " + bounds.min.toString() + " <= " + version.toString() +
          "<= " + bounds.max.toString());

    VersionNumber v = version;
    if (!v.isValid()) {
        // Installers of Java 9 and later leave the version in a file: no VM needs to start for it.
        const VersionNumber stated = releaseVersion(javaHome);
        if (stated.isValid()) {
            trace(origin + ": version from " + releaseFile(javaHome));
            trace("Java Version detected: " + stated.toString());
            v = stated;
            version = stated;
        }
    }
    if (!v.isValid()) {
        trace(origin + ": check version for " + javaHome + suffixes.java);
        const VersionNumber javaVersion = probeVersion(javaHome + suffixes.java);
        trace("Java Version detected: " + javaVersion.toString());
        if (javaVersion.isValid()) {
            v = javaVersion;
            version = javaVersion;
        } else {
            trace(origin + ": check version for " + javaHome + suffixes.jre);
            const VersionNumber jreVersion = probeVersion(javaHome + suffixes.jre);
            trace("JRE Version detected: " + jreVersion.toString());
            v = jreVersion;
            version = jreVersion;
        }
    }
    if (!bounds.admits(v)) {
        return false;
    }
    trace("RUN PROC... version OK");

    // Here `version` equals `v`: 1.8 and 17 take this branch, while 1.1.8 falls to the next.
    if (VersionNumber("1.2") <= version) {
        trace("RUNVM12PROC");
        return runVM12Proc(resourceManager, console, origin);
    }
    if (VersionNumber("1.1") <= version) {
        trace("RUNVM11PROC");
        return runVM11Proc(resourceManager, console, origin);
    }
    return false;
}

// Tries java first; jre is tried only when java could not be created. No home archives are added.
bool SunJVMLauncher::runVM12Proc(ResourceManager& resourceManager, ConsoleUse console, const std::string& origin) {
    const ExecutableSuffixes suffixes = suffixesFor(console);
    return runExe(javaHome + suffixes.java, HomeArchives::skip, resourceManager, console, VMGeneration::vm12Plus,
                  origin) ||
           runExe(javaHome + suffixes.jre, HomeArchives::skip, resourceManager, console, VMGeneration::vm12Plus,
                  origin);
}

// Tries jre first, then java; the files of javaHome are added to the class path.
bool SunJVMLauncher::runVM11Proc(ResourceManager& resourceManager, ConsoleUse console, const std::string& origin) {
    const ExecutableSuffixes suffixes = suffixesFor(console);
    return runExe(javaHome + suffixes.jre, HomeArchives::add, resourceManager, console, VMGeneration::vm11, origin) ||
           runExe(javaHome + suffixes.java, HomeArchives::add, resourceManager, console, VMGeneration::vm11, origin);
}

// Each call builds its own plan, so a second executable gets a fresh one. It returns true once the
// child was created, whatever its exit code, which goes to ApplicationExit.
bool SunJVMLauncher::runExe(const std::string& exePath, HomeArchives homeArchives, ResourceManager& resourceManager,
                            ConsoleUse console, VMGeneration generation, const std::string& origin) {
    trace("Running new proc for " + exePath);
    // An empty home makes readClassPath skip the home archives.
    const std::string home = homeArchives == HomeArchives::add ? javaHome : "";
    LaunchPlan plan = LaunchPlan::make(resourceManager, {origin, SpawnType::childProcess, generation, home});
    trace("ADDCP= " + StringTools::joinTerminated(plan.classPath, platform::classPathSeparator));
    trace("CLASSNAME = <" + plan.mainClass + ">");

    // The VM reads its command line in the system's ANSI code page.
    plan.usePathsFor(PathUse::childCommandLine);
    const std::string commandLine = childCommandLine(plan, pathForVm(exePath, PathUse::childCommandLine));
    platform::ChildProcess child = LaunchRules::startChild(commandLine, console);
    // Traced after the start, so the line appears whether or not creation worked.
    trace("COMMAND LINE: " + commandLine);
    trace("RESULT: " + StringTools::toString(child.created() ? 1 : 0));
    if (!child.created()) {
        trace("Can't run " + commandLine);
        return false;
    }
    trace("WAITING: " + StringTools::toString(child.created() ? 1 : 0));
    ApplicationExit::record(child.wait());
    trace("WAIT ENDED");
    return true;
}
