// The VMs of the folders Windows installs and tools put VMs in.
#include "discovery/vm_folders.h"

#include <optional>
#include <vector>

#include "launch/vm_version.h"
#include "platform/conventions.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace VmFolders {

namespace {

// The vendors' folders that unzipped and per-user installs go in, below %ProgramFiles% and
// %LOCALAPPDATA%\Programs.
const char* const vendorFolders[] = {"Java",      "Eclipse Adoptium", "Eclipse Foundation", "AdoptOpenJDK",
                                     "Microsoft", "Zulu",             "BellSoft",           "Amazon Corretto",
                                     "Semeru",    "SapMachine",       "OpenJDK"};

// A folder holds a handful of VMs; a bound keeps a crowded or hostile one from stalling the start.
constexpr std::size_t folderEntriesRead = 256;

// The directory a variable names, without trailing separators; "" when it is unset or empty.
std::string directoryOf(const char* variable) {
    return withoutTrailingSeparators(platform::getEnvironmentVariable(variable).value_or(""));
}

}  // namespace

std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) {
        path.pop_back();
    }
    return path;
}

void scan(const std::function<void(const std::string& home, const std::string& statedVersion)>& found) {
    std::vector<std::string> vendorParents;
    for (const char* variable : {"ProgramFiles", sizeof(void*) == 8 ? "ProgramFiles(x86)" : "ProgramW6432"}) {
        vendorParents.push_back(directoryOf(variable));
    }
    const std::string localAppData = directoryOf("LOCALAPPDATA");
    vendorParents.push_back(localAppData.empty() ? "" : localAppData + "\\Programs");

    struct Folder {
        std::string path;   // the homes are its sub-directories...
        std::string below;  // ...or this directory below each of them
    };
    std::vector<Folder> folders;
    for (const std::string& parent : vendorParents) {
        if (!parent.empty()) {
            for (const char* vendor : vendorFolders) {
                folders.push_back({parent + "\\" + vendor, ""});
            }
        }
    }
    if (const std::string profile = directoryOf("USERPROFILE"); !profile.empty()) {
        folders.push_back({profile + "\\.jdks", ""});
        folders.push_back({profile + "\\scoop\\apps", "\\current"});
    }

    for (const Folder& folder : folders) {
        for (const std::string& name : platform::listSubdirectories(folder.path, folderEntriesRead)) {
            const std::string home = folder.path + "\\" + name + folder.below;
            const std::optional<std::string> stated = VmVersion::releaseFileVersion(home);
            if (stated && platform::pathExists(home + platform::javaWindowedSuffix)) {
                found(home, *stated);
            }
        }
    }
}

}  // namespace VmFolders
