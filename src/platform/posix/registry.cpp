// POSIX has no registry: keys never open, and the installed VMs are those of the standard VM directories.
#include "platform/registry.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <utility>

#include "platform/posix/directory_stream.h"

namespace platform {

// No key is ever open here, so there is never one to close.
bool RegistryKeyTraits::close(Handle) noexcept { return false; }

RegistryKey RegistryKey::open(RegistryRoot, const std::string&, RegistryView) { return RegistryKey(); }

bool RegistryKey::isOpen() const { return false; }

RegistryKey RegistryKey::openSubKey(const std::string&) const { return RegistryKey(); }

std::optional<std::string> RegistryKey::subKeyName(std::uint32_t) const { return std::nullopt; }

std::optional<std::string> RegistryKey::stringValue(const std::string&) const { return std::nullopt; }

namespace {

#ifdef __APPLE__
const char* const standardRoot = "/Library/Java/JavaVirtualMachines";
const char* const homeBelowEntry = "/Contents/Home";
const char* const runtimeLibraryBelowHome = "/lib/server/libjvm.dylib";
#else
const char* const standardRoot = "/usr/lib/jvm";
const char* const homeBelowEntry = "";
const char* const runtimeLibraryBelowHome = "/lib/server/libjvm.so";
#endif

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr) {
        return path;
    }
    return buffer;
}

struct Entry {
    std::string name;
    bool isLink;
    std::string target;
};

}  // namespace

std::vector<InstalledVm> listInstalledVms() {
    std::vector<std::string> roots = {standardRoot, "/usr/java"};
    // Per-user installs: SDKMAN! and the IDEs' download directory.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        roots.push_back(std::string(home) + "/.sdkman/candidates/java");
        roots.push_back(std::string(home) + "/.jdks");
    }
    return listInstalledVms(roots);
}

std::vector<InstalledVm> listInstalledVms(const std::vector<std::string>& roots) {
    // One VM reached from two roots through a link (~/.jdks/x -> /usr/lib/jvm/x) is listed once,
    // from the first root.
    std::set<std::string> homesSeen;
    std::vector<InstalledVm> result;
    for (const std::string& root : roots) {
        for (InstalledVm& installed : listInstalledVms(root)) {
            if (homesSeen.insert(resolved(installed.home)).second) {
                result.push_back(std::move(installed));
            }
        }
    }
    return result;
}

std::vector<InstalledVm> listInstalledVms(const std::string& root) {
    std::vector<Entry> entries;
    if (const DirectoryStream directory{opendir(root.c_str())}) {
        while (const dirent* item = readdir(directory.get())) {
            const std::string name = item->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            const std::string path = root + "/" + name;
            struct stat own {};
            struct stat followed {};
            if (lstat(path.c_str(), &own) != 0 || stat(path.c_str(), &followed) != 0 || !S_ISDIR(followed.st_mode)) {
                continue;
            }
            entries.push_back({name, S_ISLNK(own.st_mode), resolved(path)});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

    // A link to a directory that is listed in its own right (java-1.17.0-openjdk-amd64 beside
    // java-17-openjdk-amd64) names the same VM again; so does a second link to one target.
    std::set<std::string> directoriesSeen;
    for (const Entry& entry : entries) {
        if (!entry.isLink) {
            directoriesSeen.insert(entry.target);
        }
    }
    std::set<std::string> linkTargetsSeen;
    std::vector<InstalledVm> result;
    for (const Entry& entry : entries) {
        if (entry.isLink &&
            (directoriesSeen.count(entry.target) != 0 || !linkTargetsSeen.insert(entry.target).second)) {
            continue;
        }
        const std::string home = root + "/" + entry.name + homeBelowEntry;
        // A VM home holds a release file, even one that states no version.
        if (!isRegularFile(home + "/release")) {
            continue;
        }
        const std::string library = home + runtimeLibraryBelowHome;
        result.push_back({home, isRegularFile(library) ? library : std::string()});
    }
    return result;
}

}  // namespace platform
