// The machine's VM sources: registry or standard directories, environment variables, bundled VM, PATH.
#include "discovery/vm_sources.h"

#include "discovery/env_var_vm_finder.h"
#include "discovery/registry_vm_finder.h"
#include "platform/conventions.h"
#include "platform/files.h"
#include "support/file_tools.h"
#include "trace/trace_console.h"

namespace VmSources {

namespace {

// The VM home of an executable found in a VM's bin directory; "" when its directory is no "bin".
std::string homeAbove(const std::string& executable) {
    const std::size_t file = executable.find_last_of(platform::directorySeparator);
    if (file == std::string::npos || file == 0) {
        return "";
    }
    const std::size_t directory = executable.find_last_of(platform::directorySeparator, file - 1);
    if (directory == std::string::npos) {
        return "";
    }
    std::string name = executable.substr(directory + 1, file - directory - 1);
    if (platform::directorySeparator == '\\') {
        // Windows file names ignore letter case.
        for (char& c : name) {
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return name == "bin" ? executable.substr(0, directory) : "";
}

}  // namespace

std::vector<VmCandidate> bundled(const Configuration& configuration) {
    const std::string& value = configuration.bundledVm;
    if (value.empty()) {
        return {};
    }
    trace("Found a vm bundled with the application: (" + value + ")");
    VmCandidate candidate;
    // Always below the application's base directory; nothing checks here that it exists.
    candidate.home = FileTools::joinPath(configuration.baseDirectory, value);
    candidate.origin = "bundled";
    return {candidate};
}

std::vector<VmCandidate> onPath(ConsoleUse console) {
    const std::string exe = console == ConsoleUse::none ? platform::pathJavaWindowed : platform::pathJavaConsole;
    // Looked up in the PATH's own directories and started by its full path: the system's search
    // would look first beside the launcher and in the current directory, where anyone can drop a file.
    const std::optional<std::string> found = platform::findOnPath(exe);
    if (!found) {
        trace(exe + " is not on the PATH");
        return {};
    }
    VmCandidate candidate;
    candidate.home = homeAbove(*found);
    candidate.executable = *found;
    candidate.origin = "path";
    return {candidate};
}

}  // namespace VmSources

std::vector<VmSource> standardSources() {
    const auto environment = [](const char* variable, const char* origin) {
        return [variable, origin](const Configuration&) { return EnvVarVmFinder::find(variable, origin); };
    };
    return {
        {"registry", Trial::registry, "", "", [](const Configuration&) { return RegistryVmFinder::findAll(); },
         nullptr},
        {"javahome", Trial::firstAsChild, "- Trying to use JAVAHOME", "JAVAHOME exists...",
         environment("JAVA_HOME", "javahome"), nullptr},
        {"jrepath", Trial::firstAsChild, "- Trying to use JRE_HOME", "", environment("JRE_HOME", "jrehome"), nullptr},
        {"jdkpath", Trial::firstAsChild, "- Trying to use JDK_HOME", "", environment("JDK_HOME", "jdkhome"), nullptr},
        {"", Trial::bundled, "", "", VmSources::bundled, nullptr},
        {"exepath", Trial::path, "- Trying to use PATH", "", nullptr, VmSources::onPath},
        {"jview", Trial::microsoftVm, "- Trying to launch the application with JVIEW", "", nullptr, nullptr},
    };
}
