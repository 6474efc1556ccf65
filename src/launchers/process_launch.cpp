// The child-process launch of a Sun VM: version check and probe, the choice of executable, the command line.
#include <vector>

#include "launchers/launch_rules.h"
#include "launchers/sun_jvm_launcher.h"
#include "platform/conventions.h"
#include "platform/process.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace {

struct ExecutableSuffixes {
    std::string java;
    std::string jre;
};

ExecutableSuffixes suffixesFor(bool noConsole) {
    if (noConsole) {
        return {platform::javaWindowedSuffix, platform::jreWindowedSuffix};
    }
    return {platform::javaConsoleSuffix, platform::jreConsoleSuffix};
}

// One VM option "-D<name>=<value>" between double quotes. Backslashes at the end of the value are
// doubled, so that they stay backslashes and the closing quote still closes.
std::string propertyOption(const JavaProperty& property, const std::string& origin) {
    std::string value = LaunchRules::replaceVmVariables(property.getValue(), origin, "PROC");
    const std::size_t lastOther = value.find_last_not_of('\\');
    const std::size_t trailing = value.size() - (lastOther == std::string::npos ? 0 : lastOther + 1);
    value.append(trailing, '\\');
    return " \"-D" + property.getName() + "=" + value + "\"";
}

std::string heapOption(const std::string& bytes, const char* option) {
    return option + SunJVMLauncher::heapSizeText(StringTools::parseInt(bytes)) + " ";
}

}  // namespace

bool SunJVMLauncher::runProc(ResourceManager& resourceManager, bool noConsole, const std::string& origin) {
    const LaunchRules::VersionBounds bounds = LaunchRules::VersionBounds::read(resourceManager);
    const ExecutableSuffixes suffixes = suffixesFor(noConsole);
    trace("RUN PROC " + origin + " ... " + bounds.min.toString() + " <= " + version.toString() +
          "<= " + bounds.max.toString());

    VersionNumber v = version;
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

    if (VersionNumber("1.2") <= version) {
        trace("RUNVM12PROC");
        return runVM12Proc(resourceManager, noConsole, origin);
    }
    if (VersionNumber("1.1") <= version) {
        trace("RUNVM11PROC");
        return runVM11Proc(resourceManager, noConsole, origin);
    }
    return false;
}

bool SunJVMLauncher::runVM12Proc(ResourceManager& resourceManager, bool noConsole, const std::string& origin) {
    const ExecutableSuffixes suffixes = suffixesFor(noConsole);
    return runExe(javaHome + suffixes.java, false, resourceManager, noConsole, "1.2+", origin) ||
           runExe(javaHome + suffixes.jre, false, resourceManager, noConsole, "1.2+", origin);
}

bool SunJVMLauncher::runVM11Proc(ResourceManager& resourceManager, bool noConsole, const std::string& origin) {
    const ExecutableSuffixes suffixes = suffixesFor(noConsole);
    return runExe(javaHome + suffixes.jre, true, resourceManager, noConsole, "1.1", origin) ||
           runExe(javaHome + suffixes.java, true, resourceManager, noConsole, "1.1", origin);
}

bool SunJVMLauncher::runExe(const std::string& exePath, bool expandHomeArchives, ResourceManager& resourceManager,
                            bool noConsole, const std::string& versionLabel, const std::string& origin) {
    trace("Running new proc for " + exePath);
    const std::string separator = platform::classPathSeparator;

    std::string classPath = resourceManager.saveJarInTempFile();
    if (expandHomeArchives && !javaHome.empty()) {
        const std::vector<std::string> zips = FileTools::listFiles(javaHome, "*.zip");
        for (const std::string& zip : zips) {
            trace("ZIP FILE: " + zip);
        }
        const std::vector<std::string> jars = FileTools::listFiles(javaHome, "*.jar");
        for (const std::string& jar : jars) {
            trace("JAR FILE: " + jar);
        }
        std::vector<std::string> all = zips;
        all.insert(all.end(), jars.begin(), jars.end());
        for (const std::string& archive : all) {
            trace("FULL CP FILE: " + archive);
        }
        classPath += separator + StringTools::join(all, separator);
    }
    const std::string configured = resourceManager.getClassPathText();
    trace("ADDCP= " + configured);
    classPath += separator + configured;

    const std::string arguments = resourceManager.getProperty("arguments");

    std::string options;
    for (const JavaProperty& property : resourceManager.getJavaProperties()) {
        options += propertyOption(property, origin);
    }
    const bool vm11 = versionLabel == "1.1";
    const std::string maxHeap = resourceManager.getProperty("maxheap");
    if (!maxHeap.empty()) {
        options += heapOption(maxHeap, vm11 ? " -mx" : " -Xmx");
    }
    const std::string initialHeap = resourceManager.getProperty("initialheap");
    if (!initialHeap.empty()) {
        options += heapOption(initialHeap, vm11 ? " -ms" : " -Xms");
    }

    const std::string mainClass = resourceManager.getProperty("mainclassname");
    const std::string tail = options + " -classpath \"" + classPath + "\" " + mainClass + " " + arguments;
    trace("CLASSNAME = <" + mainClass + ">");

    const std::string commandLine = LaunchRules::commandLineProgram(exePath) + " " + tail;
    platform::ChildProcess child =
        platform::ChildProcess::start(commandLine, platform::LaunchOptions::detachedIf(noConsole));
    trace("COMMAND LINE: " + commandLine);
    trace("RESULT: " + StringTools::toString(child.created() ? 1 : 0));
    if (!child.created()) {
        trace("Can't run " + commandLine);
        return false;
    }
    trace("WAITING: " + StringTools::toString(child.created() ? 1 : 0));
    child.wait();
    trace("WAIT ENDED");
    return true;
}
