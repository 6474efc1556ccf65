// The registered VMs, newest first.
#include "discovery/registry_vm_finder.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "discovery/vm_folders.h"
#include "launch/vm_version.h"
#include "platform/conventions.h"
#include "platform/files.h"
#include "trace/trace_console.h"

namespace {

void traceFound(const VersionNumber& version) {
    // Not snprintf: on Windows that alone would link the C library's whole printf engine.
    // Kept as traces have always read it, "in registry" for a VM found in a folder too: traces match on it.
    trace("JVM Lookup: found VM (V(" + std::to_string(version.getMajor()) + ")(" + std::to_string(version.getMinor()) +
          ")(" + std::to_string(version.getMicro()) + ")) in registry.");
}

}  // namespace

std::vector<VmCandidate> RegistryVmFinder::findUnderKey(platform::RegistryRoot root, const std::string& keyPath) {
    std::vector<VmCandidate> result;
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
            continue;
        }
        const std::string runtimeLib = subKey.stringValue("RuntimeLib").value_or("");
        const std::string home = subKey.stringValue("JavaHome").value_or("");
        if (runtimeLib.empty() && home.empty()) {
            continue;
        }
        VmCandidate candidate;
        candidate.runtimeLibrary = runtimeLib;
        candidate.home = home;
        candidate.version = VersionNumber(*name);
        candidate.origin = "registry";
        result.push_back(candidate);
        traceFound(candidate.version);
    }
    return result;
}

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

// A home as compared for duplicates: letter case and trailing separators do not count.
std::string homeKey(std::string home) {
    while (!home.empty() && (home.back() == '\\' || home.back() == '/')) {
        home.pop_back();
    }
    for (char& c : home) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return home;
}

// What one entry of the added sources says.
struct Registered {
    std::string name;  // the sub-key that names the VM, often its version
    std::string home;
    std::string runtimeLib;
    bool fromDirectory = false;  // found in a VM folder rather than under a key
    // What the release file of a VM folder stated when it was found there (read once).
    std::optional<std::string> releaseVersion{};
};

// The list being built: the entries of the added sources go in once per home.
class Collected {
public:
    explicit Collected(std::vector<VmCandidate>& all) : all(all) {
        for (const VmCandidate& listed : all) {
            remember(listed.home);
        }
    }

    void add(const Registered& entry) {
        const std::string home = VmFolders::withoutTrailingSeparators(entry.home);
        if (home.empty() && entry.runtimeLib.empty()) {
            return;
        }
        if (!home.empty() && isListed(home)) {
            return;
        }
        VmCandidate candidate;
        candidate.home = home;
        // What the VM states of itself goes before the key's name (a vendor's "17" for 17.0.9).
        candidate.version = VersionNumber(entry.releaseVersion ? *entry.releaseVersion
                                                               : VmVersion::releaseFileVersion(home).value_or(""));
        if (!candidate.version.isValid()) {
            candidate.version = VersionNumber(entry.name);
        }
        candidate.runtimeLibrary = entry.runtimeLib.empty() ? runtimeLibraryOf(home) : entry.runtimeLib;
        candidate.origin = "registry";
        remember(home);
        all.push_back(candidate);
        traceFound(candidate.version);
        if (entry.fromDirectory) {
            trace("- from directory " + home);
        }
    }

private:
    static std::string runtimeLibraryOf(const std::string& home) {
        if (home.empty()) {
            return "";
        }
        for (const char* library : {"\\bin\\server\\jvm.dll", "\\bin\\client\\jvm.dll"}) {
            if (platform::pathExists(home + library)) {
                return home + library;
            }
        }
        return "";
    }

    // A home is known by its path as given and by its path with junctions resolved: one VM reached
    // through a junction (scoop's `current`) and through its own directory counts once.
    bool isListed(const std::string& home) const {
        return homes.count(homeKey(home)) != 0 || homes.count(homeKey(platform::resolvedPath(home))) != 0;
    }

    void remember(const std::string& home) {
        if (!home.empty()) {
            homes.insert(homeKey(home));
            homes.insert(homeKey(platform::resolvedPath(home)));
        }
    }

    std::vector<VmCandidate>& all;
    std::set<std::string> homes;
};

// The sub-keys of `key`, in enumeration order.
std::vector<std::string> subKeyNames(const RegistryKey& key) {
    std::vector<std::string> names;
    for (std::uint32_t index = 0;; ++index) {
        std::optional<std::string> name = key.subKeyName(index);
        if (!name) {
            return names;
        }
        names.push_back(std::move(*name));
    }
}

// <key>\<version> with the values JavaHome and RuntimeLib (the JavaSoft layout).
void readJavaSoft(const RegistryKey& key, Collected& collected) {
    for (const std::string& name : subKeyNames(key)) {
        const RegistryKey version = key.openSubKey(name);
        if (version.isOpen()) {
            collected.add(
                {name, version.stringValue("JavaHome").value_or(""), version.stringValue("RuntimeLib").value_or("")});
        }
    }
}

// <key>\<version>\<vm>\MSI with the value Path (the OpenJDK vendors' MSI layout).
void readMsi(const RegistryKey& key, Collected& collected) {
    for (const std::string& name : subKeyNames(key)) {
        const RegistryKey version = key.openSubKey(name);
        for (const std::string& vm : subKeyNames(version)) {
            const RegistryKey msi = version.openSubKey(vm).openSubKey("MSI");
            if (const std::optional<std::string> home = msi.stringValue("Path")) {
                collected.add({name, *home, ""});
            }
        }
    }
}

// <key>\<name> with the value InstallationPath (Azul, BellSoft).
void readInstallationPath(const RegistryKey& key, Collected& collected) {
    for (const std::string& name : subKeyNames(key)) {
        if (const std::optional<std::string> home = key.openSubKey(name).stringValue("InstallationPath")) {
            collected.add({name, *home, ""});
        }
    }
}

const char* const classicKeys[] = {"SOFTWARE\\JavaSoft\\Java Runtime Environment",
                                   "SOFTWARE\\JavaSoft\\Java Development Kit"};
const char* const javaSoftKeys[] = {"SOFTWARE\\JavaSoft\\JRE", "SOFTWARE\\JavaSoft\\JDK"};
const char* const msiKeys[] = {"SOFTWARE\\Eclipse Adoptium\\JRE",
                               "SOFTWARE\\Eclipse Adoptium\\JDK",
                               "SOFTWARE\\Eclipse Foundation\\JDK",
                               "SOFTWARE\\AdoptOpenJDK\\JRE",
                               "SOFTWARE\\AdoptOpenJDK\\JDK",
                               "SOFTWARE\\Microsoft\\JDK",
                               "SOFTWARE\\Semeru\\JRE",
                               "SOFTWARE\\Semeru\\JDK"};
const char* const installationPathKeys[] = {"SOFTWARE\\Azul Systems\\Zulu", "SOFTWARE\\BellSoft\\Liberica"};

// Every source of one place: the launcher's own view of the machine's keys, their other view, or
// the user's keys.
void readPlace(RegistryRoot root, RegistryView view, bool withClassicKeys, Collected& collected) {
    if (withClassicKeys) {
        for (const char* path : classicKeys) {
            readJavaSoft(RegistryKey::open(root, path, view), collected);
        }
    }
    for (const char* path : javaSoftKeys) {
        readJavaSoft(RegistryKey::open(root, path, view), collected);
    }
    for (const char* path : msiKeys) {
        readMsi(RegistryKey::open(root, path, view), collected);
    }
    for (const char* path : installationPathKeys) {
        readInstallationPath(RegistryKey::open(root, path, view), collected);
    }
}

}  // namespace

std::vector<VmCandidate> RegistryVmFinder::fromInstalled(const std::vector<platform::InstalledVm>& installed) {
    std::vector<VmCandidate> result;
    for (const platform::InstalledVm& vm : installed) {
        VmCandidate candidate;
        candidate.runtimeLibrary = vm.runtimeLibrary;
        candidate.home = vm.home;
        candidate.version = VmVersion::fromReleaseFile(vm.home);
        candidate.origin = "registry";
        result.push_back(candidate);
        traceFound(candidate.version);
    }
    return result;
}

std::vector<VmCandidate> RegistryVmFinder::findAll() {
    std::vector<VmCandidate> all = findUnderKey(RegistryRoot::localMachine, classicKeys[0]);
    const std::vector<VmCandidate> jdk = findUnderKey(RegistryRoot::localMachine, classicKeys[1]);
    all.insert(all.end(), jdk.begin(), jdk.end());
    // Java 9+ and the OpenJDK vendors register elsewhere, 32-bit VMs in the other view, per-user
    // installs under the user's keys; a VM found twice (a vendor's own key and JavaSoft) counts once.
    Collected collected(all);
    readPlace(RegistryRoot::localMachine, RegistryView::own, false, collected);
    readPlace(RegistryRoot::localMachine, RegistryView::other, true, collected);
    readPlace(RegistryRoot::currentUser, RegistryView::own, true, collected);
    // Then the VMs installed without a key, in the folders Windows installs and tools use.
    if (platform::windowsVmFolders) {
        VmFolders::scan([&collected](const std::string& home, const std::string& statedVersion) {
            collected.add({"", home, "", true, statedVersion});
        });
    }
    // Systems without a registry keep their VMs in standard directories (none on Windows).
    const std::vector<VmCandidate> installed = fromInstalled(platform::listInstalledVms());
    all.insert(all.end(), installed.begin(), installed.end());
    // Stable: equal versions, and the unset ones after all others, keep their order. An insertion
    // sort: a machine has a few VMs, and std::stable_sort's merge machinery costs the Windows
    // launcher kilobytes.
    for (std::size_t i = 1; i < all.size(); ++i) {
        for (std::size_t j = i; j > 0 && VersionNumber::newestFirst(all[j].version, all[j - 1].version); --j) {
            std::swap(all[j], all[j - 1]);
        }
    }
    return all;
}
