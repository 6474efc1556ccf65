// Files: creating, writing and reading a file, deleting it, whether a path exists, listing a directory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scoped_handle.h"

namespace platform {

// A file open for writing; closed when its owner goes. Move-only.
class OutputFile {
public:
    OutputFile() = default;
    // Used by the implementation.
    explicit OutputFile(FileHandle handle) : handle(std::move(handle)) {}

    bool isOpen() const { return handle.valid(); }
    // Writes every byte; false when the system took fewer (a short write) or failed.
    [[nodiscard]] bool writeAll(const void* data, std::size_t size);
    // False when the file was not open or the system reported an error on closing.
    bool close() { return handle.reset(); }
    // Used by the implementation.
    const FileHandle& nativeHandle() const { return handle; }

private:
    FileHandle handle;
};

// Creates the file, or truncates the one that is there. Not open when that fails.
OutputFile createOrTruncateFile(const std::string& path);

// Creates the file only when nothing at all exists at `path` (no following of a link planted
// there); readable and writable by the owner only on POSIX. Not open when that fails.
OutputFile createNewFile(const std::string& path);

// Deletes a file; false when it could not be deleted (for instance because it is gone).
bool deleteFile(const std::string& path);

// True when `path` does not depend on a base directory, so that joining it to one would break it:
// POSIX /usr/share/java; Windows C:\libs (and drive-relative C:libs), \\server\share and device
// prefixes, and \libs rooted on the current drive.
bool isAbsolutePath(const std::string& path);

// True when anything exists at `path`: a file, a directory, a link (even one leading nowhere).
bool pathExists(const std::string& path);

// The short (8.3) form of the existing `path`, for a program that cannot take the long one (the
// JDK's tools read their command line in the system's ANSI code page); nullopt when the volume
// keeps no short name for it, the path does not exist, or the short form is the path itself.
// POSIX: always nullopt.
std::optional<std::string> shortPathName(const std::string& path);

// The full path of the program file `name` in the first directory of the PATH that holds one,
// searched in the PATH's order and nowhere else: the current directory only where the PATH names
// it ("." or an empty entry), relative entries taken from the current directory. nullopt when no
// PATH directory has it.
std::optional<std::string> findOnPath(const std::string& name);

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;  // a directory, or a link that leads to one
    bool isLink = false;       // a symbolic link (POSIX) or reparse point (Windows)
};

// The entries of `directory` whose names match the wildcard `pattern` ("*" any run, "?" one
// character), in the order the file system gives them, "." and ".." included when they match.
// `directory` ends with the directory separator. Empty when the directory cannot be read.
std::vector<DirectoryEntry> listDirectory(const std::string& directory, const std::string& pattern);

// The names of the sub-directories of `directory` (links and junctions to directories included,
// "." and ".." not), in the order the file system gives them; at most `maxEntries` entries of any
// kind are read. Empty when the directory cannot be read.
std::vector<std::string> listSubdirectories(const std::string& directory, std::size_t maxEntries);

// `path` with its links (Windows: junctions and symbolic links) resolved, for telling that two paths
// name one directory; `path` itself when it cannot be resolved.
std::string resolvedPath(const std::string& path);

// At most `maxBytes` from the start of the file, read in one go; nullopt when the file cannot be
// opened or read, or is not a regular file (a FIFO, a device, a directory): it is opened without
// waiting for a writer, and nothing else is read from it.
[[nodiscard]] std::optional<std::string> readFileStart(const std::string& path, std::size_t maxBytes);

}  // namespace platform
