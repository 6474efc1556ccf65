// The embedded archive's copy on disk: one per content in the user's own directory, made once and
// reused by later runs; in a private directory of the run when the user's directory cannot be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/user_files.h"

class ArchiveCopy {
public:
    // Copies unused this long are removed when a copy is written beside them.
    static constexpr std::int64_t unusedLifetimeSeconds = 30 * 24 * 60 * 60;
    // An unfinished copy this old belongs to a launcher that ended while writing it.
    static constexpr std::int64_t abandonedPartSeconds = 24 * 60 * 60;

    // Where copies go: the user's directory, or nullopt for the run's private directory only.
    struct Places {
        std::optional<std::string> userDirectory;  // with its final separator
        std::string userDirectoryReason;           // why there is none
        std::string temporaryDirectory;            // with its final separator
    };
    static Places systemPlaces();

    // What is copied: the copies' file extension and the word of the traces. The splash image's copy
    // is kept beside the archive's by the same rules.
    struct Kind {
        const char* extension;  // with its dot
        const char* label;      // "Archive copy"
    };
    static constexpr Kind archive{".jar", "Archive copy"};

    // Makes the copy of `size` bytes at `data`, whose SHA-256 is `digest` (64 lower-case hex digits;
    // computed when empty or malformed). Traces what it did.
    static ArchiveCopy make(const unsigned char* data, std::size_t size, const std::string& digest, const Places& places,
                            const Kind& kind = archive);

    ArchiveCopy() = default;
    ~ArchiveCopy();
    ArchiveCopy(ArchiveCopy&& other) noexcept;
    ArchiveCopy& operator=(ArchiveCopy&& other) noexcept;
    ArchiveCopy(const ArchiveCopy&) = delete;
    ArchiveCopy& operator=(const ArchiveCopy&) = delete;

    // A complete copy is at path().
    bool ready() const { return copy.held(); }
    const std::string& path() const { return copyPath; }
    // Why there is no copy.
    const std::string& failure() const { return reason; }

    // The copy's file name for a digest: its first 32 hex digits and the extension (".jar").
    static std::string fileName(const std::string& digest, const Kind& kind = archive);

private:
    // Removes the run's private directory with the copy in it.
    void removeRunDirectory();

    std::string copyPath;
    std::string reason;
    platform::HeldPath copy;
    platform::RunDirectory runDirectory;
};
