// What unpacking a downloaded Java runtime needs of the file system beyond the other file services:
// appending to a partial download, execute bits, links, a directory's rename, a lock between
// launchers.
#pragma once

#include <string>

#include "platform/files.h"
#include "platform/scoped_handle.h"

namespace platform {

// Opens the file at `path` to write at its end, creating it (POSIX mode 0600) when missing; no link
// followed. Not open when that fails.
OutputFile appendToFile(const std::string& path);

// Gives the file the launcher has just made at `path` its owner's execute bit (POSIX mode 0700);
// Windows has none to give: true.
[[nodiscard]] bool makeExecutable(const std::string& path);

// Makes the symbolic link `path` leading to `target`; false when it cannot (Windows: always, links
// are not unpacked there).
[[nodiscard]] bool makeLink(const std::string& target, const std::string& path);

// Gives the directory `from` the name `to`, which must be free.
[[nodiscard]] bool renameDirectory(const std::string& from, const std::string& to);

// Takes the exclusive lock of the file at `path` (created when missing, no link followed) without
// waiting: held while the handle lives (also ended by the process's death); not valid while another
// process holds it or when it cannot be had.
FileHandle tryLockFile(const std::string& path);

// Waits `milliseconds` (between two looks at such a lock).
void pause(unsigned milliseconds);

}  // namespace platform
