// The embedded archive's copy on disk: one directory per content in the user's own directory, made
// once and reused by later runs; in a marked private directory of the run when the user's directory
// cannot be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "format/archive_name.h"
#include "platform/user_files.h"

class ArchiveCopy {
public:
    // Copies unused this long are removed, with their directories, when a copy is written beside them.
    static constexpr std::int64_t unusedLifetimeSeconds = 30 * 24 * 60 * 60;
    // An unfinished copy this old belongs to a launcher that ended while writing it.
    static constexpr std::int64_t abandonedPartSeconds = 24 * 60 * 60;
    // Without a record of a run directory, the temporary directory is read for left ones this often.
    static constexpr std::int64_t runSweepSeconds = 24 * 60 * 60;
    // A reused copy must end as the archive does over this many bytes (a ZIP's directory is at its end).
    static constexpr std::size_t checkedTailBytes = 64 * 1024;

    // Where copies go: the user's directory, or nullopt for the run's private directory only.
    struct Places {
        std::optional<std::string> userDirectory;  // with its final separator
        std::string userDirectoryReason;           // why there is none
        std::string temporaryDirectory;            // with its final separator
        // The user's directory for the records of run directories, with its final separator; nullopt
        // when there is none (the temporary directory is then read at every start).
        std::optional<std::string> runRecords;
    };
    static Places systemPlaces();

    // No copy yet: make gives it one.
    ArchiveCopy() = default;
    ~ArchiveCopy();
    ArchiveCopy(ArchiveCopy&& other) noexcept;
    ArchiveCopy& operator=(ArchiveCopy&& other) noexcept;
    ArchiveCopy(const ArchiveCopy&) = delete;
    ArchiveCopy& operator=(const ArchiveCopy&) = delete;

    // Makes the copy of `size` bytes at `data`, whose SHA-256 is `digest` (64 lower-case hex digits;
    // computed when empty or malformed), as `fileName` in a directory of its own, held by this
    // ArchiveCopy (which has none yet). `label` begins the traces ("Archive copy written: <path>").
    // Removes the run directories of ended runs first. False, with `why` set, when no copy could be
    // made.
    [[nodiscard]] bool make(const unsigned char* data, std::size_t size, const std::string& digest,
                            const Places& places, const std::string& fileName, const char* label, std::string& why);

    // Where the copy is; "" for none (a default ArchiveCopy).
    const std::string& path() const { return copyPath; }

    // The name of a copy's directory in the user's directory: the digest's first 32 hex digits.
    static std::string directoryName(const std::string& digest);

    // Removes the run directories that ended runs left in the temporary directory: those the records
    // name, and, once a day or without records, any in the temporary directory.
    static void removeEndedRuns(const Places& places);

private:
    // Removes the run's private directory with the copy in it.
    void removeRunDirectory();

    std::string copyPath;
    platform::HeldPath copy;
    platform::RunDirectory runDirectory;
    std::string runRecord;
};
