// The embedded archive's copy: found or written under its digest's name, held for the run, old
// copies and ended runs' directories removed.
#include "config/archive_copy.h"

#include <utility>

#include "format/sha256.h"
#include "platform/files.h"
#include "platform/conventions.h"
#include "platform/system.h"
#include "platform/text.h"
#include "trace/trace_console.h"

namespace {

const char* const runDirectoryPrefix = "karvelo-";

bool isDigest(const std::string& text) {
    if (text.size() != 64) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool usable(const platform::HeldPath& hold, std::size_t size) {
    const platform::FileFacts& facts = hold.facts();
    return hold.held() && facts.regular && facts.ownedByUser && facts.size == size;
}

// Copies and unfinished copies in `directory` that no run has used for long, except `keep`.
void removeUnused(const std::string& directory, const std::string& keep, const ArchiveCopy::Kind& kind) {
    const std::int64_t now = platform::currentTime();
    const std::string copies = std::string("*") + kind.extension;
    for (const auto& [pattern, lifetime] : {std::pair<const char*, std::int64_t>{copies.c_str(), ArchiveCopy::unusedLifetimeSeconds},
                                            std::pair<const char*, std::int64_t>{"*.part", ArchiveCopy::abandonedPartSeconds}}) {
        for (const platform::DirectoryEntry& entry : platform::listDirectory(directory, pattern)) {
            if (entry.name == keep) {
                continue;
            }
            const std::string path = directory + entry.name;
            const platform::FileFacts facts = platform::inspectPath(path);
            if (facts.regular && facts.ownedByUser && now - facts.modified > lifetime) {
                platform::removeUnlessHeld(path);
            }
        }
    }
}

// The copy in `directory`: the one there when it is complete, else a new one. Not held on failure,
// with `reason` set.
platform::HeldPath copyInto(const std::string& directory, const std::string& name, const unsigned char* data,
                            std::size_t size, const ArchiveCopy::Kind& kind, std::string& reason) {
    const std::string label = kind.label;
    const std::string path = directory + name;
    platform::HeldPath hold = platform::holdFile(path);
    if (usable(hold, size)) {
        hold.touch();
        trace(label + " reused: " + path);
        return hold;
    }
    hold.release();

    std::string part;
    platform::OutputFile file;
    for (int attempt = 0; attempt < 16 && !file.isOpen(); ++attempt) {
        part = directory + name + "." + platform::randomName(10) + ".part";
        file = platform::createNewFile(part);
    }
    if (!file.isOpen()) {
        reason = "cannot create a file in " + directory;
        return {};
    }
    bool complete = file.writeAll(data, size);
    complete = file.close() && complete;
    if (!complete) {
        platform::deleteFile(part);
        reason = "cannot write the whole archive to " + directory;
        return {};
    }
    switch (platform::renameNoReplace(part, path)) {
    case platform::RenameResult::renamed:
        break;
    case platform::RenameResult::targetExists:
        // Another launcher may have got there first; a file that is not a complete copy is replaced.
        hold = platform::holdFile(path);
        if (usable(hold, size)) {
            platform::deleteFile(part);
            trace(label + " written: " + path);
            return hold;
        }
        hold.release();
        if (!platform::renameReplacing(part, path)) {
            platform::deleteFile(part);
            reason = "cannot replace " + path;
            return {};
        }
        break;
    case platform::RenameResult::failed:
        platform::deleteFile(part);
        reason = "cannot rename the copy to " + path;
        return {};
    }
    hold = platform::holdFile(path);
    if (!usable(hold, size)) {
        reason = "the copy at " + path + " went away";
        return {};
    }
    trace(label + " written: " + path);
    removeUnused(directory, name, kind);
    return hold;
}

// Whether a VM can read a copy in `directory` from its class path; `reason` says why not. A path
// holding the separator would be two entries to it, one perhaps empty (the current directory); one
// the system's code page cannot write needs a short name, which a volume may not keep (asked only
// where another place follows: a VM run in-process from 19 on reads such a path all the same).
bool vmCanRead(const std::string& directory, bool anotherPlaceFollows, std::string& reason) {
    if (directory.find(platform::classPathSeparator) != std::string::npos) {
        reason = "its place " + directory + " holds the class path separator";
        return false;
    }
    if (anotherPlaceFollows && !platform::fitsSystemCodePage(directory) && !platform::shortPathName(directory)) {
        trace("No short name for " + directory);
        reason = "its place " + directory + " has no short name";
        return false;
    }
    return true;
}

}  // namespace

ArchiveCopy::Places ArchiveCopy::systemPlaces() {
    Places places;
    places.userDirectory = platform::userDirectory("archives", places.userDirectoryReason);
    places.temporaryDirectory = platform::getTemporaryDirectory();
    return places;
}

std::string ArchiveCopy::fileName(const std::string& digest, const Kind& kind) {
    return digest.substr(0, 32) + kind.extension;
}

ArchiveCopy ArchiveCopy::make(const unsigned char* data, std::size_t size, const std::string& digest, const Places& places,
                              const Kind& kind) {
    ArchiveCopy result;
    const std::string name = fileName(isDigest(digest) ? digest : format::sha256Hex(data, size), kind);
    platform::removeEndedRunDirectories(places.temporaryDirectory, runDirectoryPrefix);

    std::string userReason = places.userDirectoryReason;
    if (places.userDirectory && vmCanRead(*places.userDirectory, true, userReason)) {
        result.copy = copyInto(*places.userDirectory, name, data, size, kind, userReason);
        if (result.copy.held()) {
            result.copyPath = *places.userDirectory + name;
            return result;
        }
    }
    trace(std::string(kind.label) + " not kept for the user: " + userReason);

    std::string runReason;
    if (!vmCanRead(places.temporaryDirectory, false, runReason)) {
        result.reason = userReason + "; " + runReason;
        return result;
    }
    result.runDirectory = platform::createRunDirectory(places.temporaryDirectory, runDirectoryPrefix, runReason);
    if (result.runDirectory.hold.held()) {
        result.copy = copyInto(result.runDirectory.path, name, data, size, kind, runReason);
        if (result.copy.held()) {
            result.copyPath = result.runDirectory.path + name;
            return result;
        }
        result.removeRunDirectory();
    }
    result.reason = userReason + "; " + runReason;
    return result;
}

ArchiveCopy::~ArchiveCopy() { removeRunDirectory(); }

ArchiveCopy::ArchiveCopy(ArchiveCopy&& other) noexcept
    : copyPath(std::move(other.copyPath)),
      reason(std::move(other.reason)),
      copy(std::move(other.copy)),
      runDirectory(std::move(other.runDirectory)) {
    other.runDirectory.path.clear();
}

ArchiveCopy& ArchiveCopy::operator=(ArchiveCopy&& other) noexcept {
    if (this != &other) {
        removeRunDirectory();
        copyPath = std::move(other.copyPath);
        reason = std::move(other.reason);
        copy = std::move(other.copy);
        runDirectory = std::move(other.runDirectory);
        other.runDirectory.path.clear();
    }
    return *this;
}

void ArchiveCopy::removeRunDirectory() {
    if (runDirectory.path.empty() || !runDirectory.hold.held()) {
        return;
    }
    copy.release();
    if (!copyPath.empty()) {
        platform::deleteFile(copyPath);
    }
    runDirectory.hold.release();
    platform::removeDirectory(runDirectory.path);
    runDirectory.path.clear();
}
