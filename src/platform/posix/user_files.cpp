// POSIX user files: the XDG cache directory, lstat/fstat, link-then-unlink, flock as the mark of a
// file or run directory in use, mkdir 0700 with random names.
#include "platform/user_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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
bool ensurePrivateDirectory(const std::string& path, std::string& why) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        why = errorText("cannot create " + path, errno);
        return false;
    }
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        why = errorText("cannot read " + path, errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        why = path + " is not a directory";
        return false;
    }
    if (status.st_uid != geteuid()) {
        why = path + " belongs to another user";
        return false;
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = path + " may be written by others";
        return false;
    }
    return true;
}

// Why the directory `path`, reached without a link, may not hold the user's files; "" when it may: it
// belongs to the user or root and no one else may write to it, or it is a sticky directory of root's
// (there nobody may rename or remove another's entries).
std::string unsafeReason(const std::string& path, const struct stat& status) {
    if (!S_ISDIR(status.st_mode)) {
        return path + " is not a directory";
    }
    if (status.st_uid != geteuid() && status.st_uid != 0) {
        return path + " belongs to another user";
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(status.st_uid == 0 && (status.st_mode & S_ISVTX) != 0)) {
        return path + " may be written by others";
    }
    return "";
}

// Walks the absolute `path` from the root as the system resolves it, following links, and makes the
// directories that are missing (mode 0700). Every directory passed through must be safe
// (unsafeReason): another user who may rename an entry of one could swap what lies below it.
bool safeDirectory(const std::string& path, std::string& why) {
    std::vector<std::string> pending;  // the components still to walk, the next one last
    auto push = [&pending](const std::string& text) {
        std::vector<std::string> parts;
        for (std::size_t start = 0; start <= text.size();) {
            std::size_t end = text.find('/', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            if (end > start) {
                parts.push_back(text.substr(start, end - start));
            }
            start = end + 1;
        }
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    };
    struct stat status {};
    if (lstat("/", &status) != 0) {
        why = errorText("cannot read /", errno);
        return false;
    }
    if (!(why = unsafeReason("/", status)).empty()) {
        return false;
    }
    std::string current;  // resolved, without links; "" is the root
    int links = 0;
    push(path);
    while (!pending.empty()) {
        const std::string part = pending.back();
        pending.pop_back();
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            current = current.substr(0, current.rfind('/') == std::string::npos ? 0 : current.rfind('/'));
            continue;
        }
        const std::string next = current + "/" + part;
        if (lstat(next.c_str(), &status) != 0) {
            if (errno != ENOENT || (mkdir(next.c_str(), 0700) != 0 && errno != EEXIST) || lstat(next.c_str(), &status) != 0) {
                why = errorText("cannot create " + next, errno);
                return false;
            }
        }
        if (S_ISLNK(status.st_mode)) {
            // Its directory was safe, so nobody else can have put it there; where it leads is walked.
            char target[PATH_MAX];
            const ssize_t length = readlink(next.c_str(), target, sizeof target - 1);
            if (length <= 0 || ++links > 40) {
                why = errorText("cannot follow the link " + next, length <= 0 ? errno : ELOOP);
                return false;
            }
            const std::string to(target, static_cast<std::size_t>(length));
            if (to.front() == '/') {
                current.clear();
            }
            push(to);
            continue;
        }
        if (!(why = unsafeReason(next, status)).empty()) {
            return false;
        }
        current = next;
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

std::optional<std::string> userDirectory(const std::string& sub, std::string& why) {
    std::string base;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // The XDG rules ignore a relative value.
    if (cache != nullptr && cache[0] == '/') {
        base = cache;
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.cache";
    } else {
        why = "neither XDG_CACHE_HOME nor HOME names a directory";
        return std::nullopt;
    }
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    const std::string karvelo = base + "/karvelo";
    const std::string directory = karvelo + "/" + sub;
    if (!safeDirectory(base, why) || !ensurePrivateDirectory(karvelo, why) || !ensurePrivateDirectory(directory, why)) {
        return std::nullopt;
    }
    return directory + "/";
}

bool makePrivateDirectory(const std::string& path, std::string& why) {
    std::string directory = path;
    while (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    return ensurePrivateDirectory(directory, why);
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

bool HeldPath::readAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    char* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t read = pread(handle.get(), bytes, size, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            return false;
        }
        bytes += read;
        offset += static_cast<std::uint64_t>(read);
        size -= static_cast<std::size_t>(read);
    }
    return true;
}

HeldPath holdFile(const std::string& path) {
    HeldPath hold = holdDescriptor(Descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)));
    if (hold.held() && !hold.facts().regular) {
        return {};
    }
    return hold;
}

bool removeUnlessHeld(const std::string& path) { return removeLocked(0, path, false); }

bool removeDirectory(const std::string& path) { return rmdir(path.c_str()) == 0; }

std::optional<RunDirectory> createRunDirectory(const std::string& parent, const std::string& prefix, std::string& why) {
    why = "no free name in " + parent;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string path = parent + prefix + randomName(runNameLength);
        if (mkdir(path.c_str(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            why = errorText("cannot create " + path, errno);
            return {};
        }
        // The lock marks the run as alive; another start may have removed the directory before it
        // was taken, so the directory must still be there under it. The mark comes while it is held:
        // a sweep that finds the mark finds the lock too.
        RunDirectory run{path + "/", holdDescriptor(Descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW)))};
        if (!run.hold.held()) {
            continue;
        }
        const Descriptor mark(open((path + "/" + runDirectoryMark).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!mark) {
            why = errorText("cannot mark " + path, errno);
            rmdir(path.c_str());
            return {};
        }
        return run;
    }
    return {};
}

bool removeEndedRunDirectory(const std::string& path, const std::string& prefix) {
    const std::size_t slash = path.rfind('/');
    if (!isRunDirectoryName(path.substr(slash == std::string::npos ? 0 : slash + 1), prefix)) {
        return true;
    }
    const FileFacts facts = inspectPath(path);
    if (!facts.exists) {
        return true;
    }
    if (!facts.directory || !facts.ownedByUser) {
        return true;
    }
    const Descriptor run(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW));
    if (!run) {
        return true;
    }
    if (flock(run.get(), LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    // Only a directory the launcher made: another program's that merely has such a name keeps all.
    struct stat mark {};
    if (fstatat(run.get(), runDirectoryMark, &mark, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(mark.st_mode) ||
        mark.st_uid != geteuid()) {
        return true;
    }
    const DirectoryStream inside(fdopendir(dup(run.get())));
    if (!inside) {
        return false;
    }
    while (const dirent* found = readdir(inside.get())) {
        const std::string name = found->d_name;
        if (name != "." && name != ".." && name != runDirectoryMark) {
            unlinkat(run.get(), name.c_str(), 0);
        }
    }
    // The mark goes last: a directory left half-emptied is still known as a run's.
    unlinkat(run.get(), runDirectoryMark, 0);
    return rmdir(path.c_str()) == 0;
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
        removeEndedRunDirectory(path, prefix);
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
