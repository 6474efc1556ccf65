// Files: creating and writing a file, deleting it, whether a path exists, listing a directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A file open for writing; closed when its owner goes. Move-only.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { close(); }
    OutputFile(OutputFile&& other) noexcept : handle(other.handle) { other.handle = invalidHandle; }
    OutputFile& operator=(OutputFile&& other) noexcept {
        if (this != &other) {
            close();
            handle = other.handle;
            other.handle = invalidHandle;
        }
        return *this;
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const { return handle != invalidHandle; }
    // Writes every byte; false when the system took fewer (a short write) or failed.
    bool writeAll(const void* data, std::size_t size);
    // False when the file was not open or the system reported an error on closing.
    bool close();

    // Used by the implementation: a Win32 HANDLE or a POSIX file descriptor.
    static constexpr std::intptr_t invalidHandle = -1;
    explicit OutputFile(std::intptr_t handle) : handle(handle) {}

private:
    std::intptr_t handle = invalidHandle;
};

// Creates the file, or truncates the one that is there. Not open when that fails.
OutputFile createOrTruncateFile(const std::string& path);

// Creates the file only when nothing at all exists at `path` (no following of a link planted
// there); readable and writable by the owner only on POSIX. Not open when that fails.
OutputFile createNewFile(const std::string& path);

// Deletes a file; false when it could not be deleted (for instance because it is gone).
bool deleteFile(const std::string& path);

// True when anything exists at `path`: a file, a directory, a link (even one leading nowhere).
bool pathExists(const std::string& path);

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;  // a directory, or a link that leads to one
    bool isLink = false;       // a symbolic link (POSIX) or reparse point (Windows)
};

// The entries of `directory` whose names match the wildcard `pattern` ("*" any run, "?" one
// character), in the order the file system gives them, "." and ".." included when they match.
// `directory` ends with the directory separator. Empty when the directory cannot be read.
std::vector<DirectoryEntry> listDirectory(const std::string& directory, const std::string& pattern);

}  // namespace platform
