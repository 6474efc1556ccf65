// The registered VMs, newest first.
#include "discovery/registry_jvm_finder.h"

#include <algorithm>
#include <string>

#include "trace/trace_console.h"

namespace {

// Prints the three parts of the version, so 1.8.0 traces as "(V(1)(8)(0))".
void traceFound(const VersionNumber& version) {
    // Not snprintf: on Windows that alone would link the C library's whole printf engine.
    trace("JVM Lookup: found VM (V(" + std::to_string(version.getMajor()) + ")(" + std::to_string(version.getMinor()) +
          ")(" + std::to_string(version.getMicro()) + ")) in registry.");
}

}  // namespace

// Sub-keys are enumerated by rising index until subKeyName returns nothing. A key that does not
// open yields an empty list.
std::vector<SunJVMLauncher> RegistryJVMFinder::findUnderKey(platform::RegistryRoot root, const std::string& keyPath) {
    std::vector<SunJVMLauncher> result;
    const platform::RegistryKey key = platform::RegistryKey::open(root, keyPath);
    if (!key.isOpen()) {
        return result;
    }
    for (std::uint32_t index = 0;; ++index) {
        const std::optional<std::string> name = key.subKeyName(index);
        if (!name) {
            break;
        }
        const platform::RegistryKey subKey = key.openSubKey(*name);
        if (!subKey.isOpen()) {
            // A sub-key that fails to open is skipped, not taken as the end of the enumeration.
            continue;
        }
        const std::string runtimeLib = subKey.stringValue("RuntimeLib").value_or("");
        const std::string home = subKey.stringValue("JavaHome").value_or("");
        if (runtimeLib.empty() && home.empty()) {
            // A missing value reads as "", so an entry is kept when at least one of the two values
            // is there.
            continue;
        }
        SunJVMLauncher candidate;
        candidate.runtimeLibPath = runtimeLib;
        candidate.javaHome = home;
        // The version is parsed from the sub-key's name, not from the VM itself.
        candidate.version = VersionNumber(*name);
        result.push_back(candidate);
        traceFound(candidate.version);
    }
    return result;
}

std::vector<SunJVMLauncher> RegistryJVMFinder::findAll() {
    std::vector<SunJVMLauncher> all =
        findUnderKey(platform::RegistryRoot::localMachine, "SOFTWARE\\JavaSoft\\Java Runtime Environment");
    const std::vector<SunJVMLauncher> jdk =
        findUnderKey(platform::RegistryRoot::localMachine, "SOFTWARE\\JavaSoft\\Java Development Kit");
    // The runtime-environment entries come first, then the development-kit ones; the stable sort
    // keeps that order among equal versions.
    all.insert(all.end(), jdk.begin(), jdk.end());
    // Systems without a registry keep their VMs in standard directories (none on Windows).
    for (const platform::InstalledVM& installed : platform::listInstalledVMs()) {
        // On a system whose listInstalledVMs returns nothing, as on Windows, this loop adds no
        // candidates.
        SunJVMLauncher candidate;
        candidate.runtimeLibPath = installed.runtimeLibrary;
        candidate.javaHome = installed.home;
        candidate.version = VersionNumber(installed.version);
        all.push_back(candidate);
        traceFound(candidate.version);
    }
    // Stable: equal versions, and the unset ones after all others, keep their order.
    std::stable_sort(all.begin(), all.end(), [](const SunJVMLauncher& a, const SunJVMLauncher& b) {
        // newestFirst is used as a strict ordering, so candidates are arranged newest version
        // first.
        return VersionNumber::newestFirst(a.version, b.version);
    });
    return all;
}
