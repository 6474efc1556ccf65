// File and system functions: temporary names, existence, recursive listings, own location, path joining.
#include "support/file_tools.h"

#include <cstdint>

#include "platform/conventions.h"
#include "platform/system.h"
#include "support/string_tools.h"

namespace FileTools {

namespace {

std::string tempName(const std::string& directory, std::int32_t n, const std::string& suffix) {
    // The directory is used exactly as given: "/tmp/", 3 and ".txt" give "/tmp/temp3.txt".
    return directory + "temp" + StringTools::toString(n) + suffix;
}

bool endsWithSeparator(const std::string& path) {
    return !path.empty() && path.back() == platform::directorySeparator;
}

}  // namespace

// Returns the first free name, counting from temp0, but does not create the file.
std::string makeTempFileName(const std::string& suffix) {
    const std::string directory = platform::getTemporaryDirectory();
    for (std::int32_t n = 0;; ++n) {
        std::string candidate = tempName(directory, n, suffix);
        if (!platform::pathExists(candidate)) {
            return candidate;
        }
    }
}

TempFile createTempFile(const std::string& suffix) {
    const std::string directory = platform::getTemporaryDirectory();
    for (std::int32_t n = 0;; ++n) {
        TempFile temp{tempName(directory, n, suffix), {}};
        if (platform::pathExists(temp.path)) {
            continue;
        }
        // A name can be taken between the existence test and the creation.
        temp.file = platform::createNewFile(temp.path);
        // A name taken in the meantime is passed over; a free name that cannot be created means
        // the directory takes no files at all.
        if (temp.file.isOpen() || !platform::pathExists(temp.path)) {
            return temp;
        }
    }
}

bool fileExists(const std::string& path) {
    return platform::pathExists(path);
}

// Gives full paths: the matching entries of this directory first, then those of its
// subdirectories, depth first. Links to directories are not followed.
std::vector<std::string> listFiles(const std::string& directory, const std::string& pattern) {
    // A separator is added only when the directory lacks one.
    const std::string prefix = endsWithSeparator(directory) ? directory : directory + platform::directorySeparator;
    std::vector<std::string> result;
    for (const platform::DirectoryEntry& entry : platform::listDirectory(prefix, pattern)) {
        result.push_back(prefix + entry.name);
    }
    // A second listing, with "*", finds subdirectories whose names do not match the pattern.
    for (const platform::DirectoryEntry& entry : platform::listDirectory(prefix, "*")) {
        if (entry.name == "." || entry.name == ".." || !entry.isDirectory || entry.isLink) {
            continue;
        }
        std::vector<std::string> below = listFiles(prefix + entry.name, pattern);
        result.insert(result.end(), below.begin(), below.end());
    }
    return result;
}

std::string getExecutableDirectory() {
    const std::string path = platform::getModuleFileName();
    const std::size_t last = path.rfind(platform::directorySeparator);
    // The directory keeps its trailing separator; it is "" when the path has no separator.
    return last == std::string::npos ? "" : path.substr(0, last + 1);
}

std::string getExecutableFileName() {
    const std::string path = platform::getModuleFileName();
    const std::size_t last = path.rfind(platform::directorySeparator);
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string getComputerName() {
    return platform::getComputerName();
}

std::string joinPath(const std::string& base, const std::string& name) {
    // An empty base gives the name alone, and a base that already ends with a separator gets no
    // second one; "a" and "b" give "a", the separator, then "b".
    if (base.empty() || endsWithSeparator(base)) {
        return base + name;
    }
    return base + platform::directorySeparator + name;
}

}  // namespace FileTools
