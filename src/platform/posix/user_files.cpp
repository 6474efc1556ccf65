// POSIX user files: the XDG cache directory, lstat/fstat, link-then-unlink, flock as the mark of a
// file or run directory in use, mkdir 0700 with random names.
#include "platform/user_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "platform/posix/directory_stream.h"

namespace platform {

namespace {

FileFacts factsOf(const struct stat& status) {
    FileFacts facts;
    facts.exists = true;
    facts.regular = S_ISREG(status.st_mode);
    facts.directory = S_ISDIR(status.st_mode);
    facts.ownedByUser = status.st_uid == geteuid();
    facts.size = static_cast<std::uint64_t>(status.st_size);
    facts.modified = static_cast<std::int64_t>(status.st_mtime);
    return facts;
}

std::string errorText(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// A directory of ours that nobody else may write to, made when missing.
bool ensurePrivateDirectory(const std::string& path, std::string& reason) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = errorText("cannot create " + path, errno);
        return false;
    }
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        reason = errorText("cannot read " + path, errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        reason = path + " is not a directory";
        return false;
    }
    if (status.st_uid != geteuid()) {
        reason = path + " belongs to another user";
        return false;
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reason = path + " may be written by others";
        return false;
    }
    return true;
}

// Every directory above `path` that is missing, made as the user's own, nobody else's to write.
bool ensureParents(const std::string& path, std::string& reason) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        struct stat status {};
        if (stat(parent.c_str(), &status) == 0) {
            continue;
        }
        if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = errorText("cannot create " + parent, errno);
            return false;
        }
    }
    return true;
}

HeldPath holdDescriptor(Descriptor descriptor) {
    if (!descriptor || flock(descriptor.get(), LOCK_SH) != 0) {
        return {};
    }
    struct stat status {};
    // A file removed between the open and the lock is no longer anybody's.
    if (fstat(descriptor.get(), &status) != 0 || status.st_nlink == 0) {
        return {};
    }
    return HeldPath(std::move(descriptor), factsOf(status));
}

// Removes `path` when nobody holds it, while this process holds it exclusively.
bool removeLocked(int directoryFlags, const std::string& path, bool isDirectory) {
    const Descriptor descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | directoryFlags));
    if (!descriptor || flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    return (isDirectory ? rmdir(path.c_str()) : unlink(path.c_str())) == 0;
}

}  // namespace

std::optional<std::string> userDirectory(const std::string& sub, std::string& reason) {
    std::string base;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // The XDG rules ignore a relative value.
    if (cache != nullptr && cache[0] == '/') {
        base = cache;
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.cache";
    } else {
        reason = "neither XDG_CACHE_HOME nor HOME names a directory";
        return std::nullopt;
    }
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    const std::string karvelo = base + "/karvelo";
    const std::string directory = karvelo + "/" + sub;
    if (!ensureParents(karvelo, reason) || !ensurePrivateDirectory(karvelo, reason) ||
        !ensurePrivateDirectory(directory, reason)) {
        return std::nullopt;
    }
    return directory + "/";
}

FileFacts inspectPath(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return {};
    }
    return factsOf(status);
}

std::int64_t currentTime() { return static_cast<std::int64_t>(std::time(nullptr)); }

RenameResult renameNoReplace(const std::string& from, const std::string& to) {
    // link() never replaces: the one atomic "create this name only if it is free" for a finished file.
    if (link(from.c_str(), to.c_str()) != 0) {
        return errno == EEXIST ? RenameResult::targetExists : RenameResult::failed;
    }
    unlink(from.c_str());
    return RenameResult::renamed;
}

bool renameReplacing(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool HeldPath::touch() { return handle.valid() && futimens(handle.get(), nullptr) == 0; }

HeldPath holdFile(const std::string& path) {
    HeldPath hold = holdDescriptor(Descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)));
    if (hold.held() && !hold.facts().regular) {
        return {};
    }
    return hold;
}

bool removeUnlessHeld(const std::string& path) { return removeLocked(0, path, false); }

bool removeDirectory(const std::string& path) { return rmdir(path.c_str()) == 0; }

RunDirectory createRunDirectory(const std::string& parent, const std::string& prefix, std::string& reason) {
    reason = "no free name in " + parent;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string path = parent + prefix + randomName(runNameLength);
        if (mkdir(path.c_str(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            reason = errorText("cannot create " + path, errno);
            return {};
        }
        // The lock marks the run as alive; another start may have removed the directory before it
        // was taken, so the directory must still be there under it.
        RunDirectory run{path + "/", holdDescriptor(Descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW)))};
        if (run.hold.held()) {
            return run;
        }
    }
    return {};
}

void removeEndedRunDirectories(const std::string& parent, const std::string& prefix) {
    const DirectoryStream dir(opendir(parent.c_str()));
    if (!dir) {
        return;
    }
    std::vector<std::string> candidates;
    while (const dirent* found = readdir(dir.get())) {
        const std::string name = found->d_name;
        if (isRunDirectoryName(name, prefix)) {
            candidates.push_back(parent + name);
        }
    }
    for (const std::string& path : candidates) {
        const FileFacts facts = inspectPath(path);
        if (!facts.directory || !facts.ownedByUser) {
            continue;
        }
        const Descriptor run(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW));
        if (!run || flock(run.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        const DirectoryStream inside(fdopendir(dup(run.get())));
        if (!inside) {
            continue;
        }
        while (const dirent* found = readdir(inside.get())) {
            const std::string name = found->d_name;
            if (name != "." && name != "..") {
                unlinkat(run.get(), name.c_str(), 0);
            }
        }
        rmdir(path.c_str());
    }
}

std::string randomName(std::size_t length) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::string name;
    for (std::size_t i = 0; i < length; ++i) {
        name += letters[source() % (sizeof letters - 1)];
    }
    return name;
}

}  // namespace platform
