// Files the launcher keeps for the user between runs and for the length of a run: the per-user
// directory, facts about a file, renames that do or do not replace, files and directories held for a
// run so that another launcher's cleanup leaves them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/scoped_handle.h"

namespace platform {

// The launcher's directory `sub` for this user, ending with the directory separator, created when
// missing: Windows %LOCALAPPDATA%\Karvelo\<sub> (the system's local application-data folder when the
// variable is not set); POSIX $XDG_CACHE_HOME/karvelo/<sub>, else $HOME/.cache/karvelo/<sub>. On
// POSIX it is used only when every directory from the root down to the cache directory (links
// followed as the system follows them) belongs to the user or to root and no one else may write to
// it, except a sticky directory of root's; karvelo/ and <sub> are made with mode 0700 and must be the
// user's own. nullopt, with `why` set, when it cannot be had.
[[nodiscard]] std::optional<std::string> userDirectory(const std::string& sub, std::string& why);

// Makes the directory `path` (with or without its final separator) when missing, POSIX mode 0700;
// true when a directory of the user's own that others may not write to is there, else false with
// `why` set. A link there is refused.
[[nodiscard]] bool makePrivateDirectory(const std::string& path, std::string& why);

// What is at a path, the path itself (a link is not followed).
struct FileFacts {
    bool exists = false;
    bool regular = false;      // a plain file (not a link, directory or device)
    bool directory = false;    // a directory (not a link to one)
    bool ownedByUser = false;  // POSIX: owned by the process's user; Windows: always
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since 1970
};
FileFacts inspectPath(const std::string& path);

// Seconds since 1970, now.
std::int64_t currentTime();

enum class RenameResult { renamed, targetExists, failed };
// Gives `from` the name `to` only when nothing is there yet; `from` is gone after a rename.
[[nodiscard]] RenameResult renameNoReplace(const std::string& from, const std::string& to);
// Gives `from` the name `to`, replacing the file there.
[[nodiscard]] bool renameReplacing(const std::string& from, const std::string& to);

// A file or directory kept open for the run, so that removeUnlessHeld and removeEndedRunDirectories
// of any launcher leave it (POSIX: a shared lock; Windows: a handle that refuses deletion).
class HeldPath {
public:
    HeldPath() = default;
    // Used by the implementation.
    HeldPath(FileHandle handle, FileFacts facts) : handle(std::move(handle)), heldFacts(facts) {}

    bool held() const { return handle.valid(); }
    // The facts of the object held (which is still at its path when `exists`).
    const FileFacts& facts() const { return heldFacts; }
    // Sets the modification time to now.
    bool touch();
    // Reads `size` bytes at `offset` of the file held; false when fewer are there.
    bool readAt(std::uint64_t offset, void* buffer, std::size_t size) const;
    void release() { handle.reset(); }

private:
    FileHandle handle;
    FileFacts heldFacts;
};

// Holds the regular file at `path` (no link followed); not held when there is none or it was removed
// meanwhile.
HeldPath holdFile(const std::string& path);

// Removes the file at `path` unless a launcher holds it; false when it is held or cannot be removed.
bool removeUnlessHeld(const std::string& path);

// Removes an empty directory.
bool removeDirectory(const std::string& path);

// A new private directory of this run: `parent` + `prefix` + random characters, mode 0700 on
// POSIX, held until release, carrying the launcher's mark (a file runDirectoryMark made in it while
// it is held). nullopt, with `why` set, when none could be made.
struct RunDirectory {
    std::string path;  // with the directory separator at its end
    HeldPath hold;
};
[[nodiscard]] std::optional<RunDirectory> createRunDirectory(const std::string& parent, const std::string& prefix,
                                                             std::string& why);

// The random part of a run directory's name: this many lower-case letters and digits.
inline constexpr std::size_t runNameLength = 12;

// Whether `name` is `prefix` followed by a random part as createRunDirectory makes it, so that no
// other directory that happens to begin with the prefix is taken for a run's.
inline bool isRunDirectoryName(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + runNameLength || name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// The mark of a run directory, so that no directory of another program's is taken for one.
inline constexpr const char* runDirectoryMark = "karvelo-run";

// Removes the run directory `path` (no final separator; a name of isRunDirectoryName) with the files
// in it when it is the user's, carries the mark and no running launcher holds it. False only while a
// launcher holds it (or it cannot be removed); true when no run directory is there any more.
bool removeEndedRunDirectory(const std::string& path, const std::string& prefix);

// removeEndedRunDirectory for every run directory name in `parent`.
void removeEndedRunDirectories(const std::string& parent, const std::string& prefix);

// Random letters and digits for names nobody can guess.
std::string randomName(std::size_t length);

}  // namespace platform
