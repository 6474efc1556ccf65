// POSIX folders: the sub-directories of a directory (opendir), a path's links resolved (realpath).
#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "platform/files.h"
#include "platform/posix/directory_stream.h"

namespace platform {

// Lists the directories inside a directory, following links, and resolves a path's links through
// realpath. The listing gives up at the first failed read and stops after maxEntries entries.
std::vector<std::string> listSubdirectories(const std::string& directory, std::size_t maxEntries) {
    std::vector<std::string> names;
    const DirectoryStream stream(opendir(directory.c_str()));
    if (!stream) {
        return names;
    }
    // The cap counts entries examined, not directories kept, and "." and ".." are not counted:
    // with a cap of 2 and one file and one directory, both are read and one name comes back.
    for (std::size_t read = 0; read < maxEntries;) {
        const dirent* found = readdir(stream.get());
        if (found == nullptr) {
            break;
        }
        const std::string name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        ++read;
        struct stat status {};
        if (stat((directory + "/" + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            names.push_back(name);
        }
    }
    return names;
}

std::string resolvedPath(const std::string& path) {
    char buffer[PATH_MAX];
    // On any failure the path comes back unchanged, links and all.
    if (realpath(path.c_str(), buffer) == nullptr) {
        return path;
    }
    return buffer;
}

}  // namespace platform
