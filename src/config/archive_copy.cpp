// The embedded archive's copy: found or written in its digest's directory, checked before reuse, held
// for the run; old copies and the marked directories of ended runs removed.
#include "config/archive_copy.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "format/sha256.h"
#include "platform/conventions.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "platform/text.h"
#include "trace/trace_console.h"

namespace {

const char* const runDirectoryPrefix = "karvelo-";
const char* const runRecordSuffix = ".run";
// Its modification time is when the temporary directory was last read for left run directories.
const char* const runSweepStamp = "swept";

bool isHex(const std::string& text, std::size_t length) {
    if (text.size() != length) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A complete copy: the user's regular file of the archive's size whose last bytes are the archive's.
// A power loss can leave a renamed copy of the right size full of zeros; a ZIP keeps its directory at
// its end, so a copy damaged there is never taken.
bool usable(const platform::HeldPath& hold, const unsigned char* data, std::size_t size) {
    const platform::FileFacts& facts = hold.facts();
    if (!(hold.held() && facts.regular && facts.ownedByUser && facts.size == size)) {
        return false;
    }
    const std::size_t tail = std::min(size, ArchiveCopy::checkedTailBytes);
    if (tail == 0) {
        return true;
    }
    std::string bytes(tail, '\0');
    return hold.readAt(size - tail, &bytes[0], tail) && std::memcmp(bytes.data(), data + size - tail, tail) == 0;
}

bool oldEnough(const platform::FileFacts& facts, std::int64_t now, std::int64_t lifetime) {
    return facts.ownedByUser && now - facts.modified > lifetime;
}

// The copies and unfinished copies of one copy directory that no run has used for long, then the
// directory itself when that left it empty. An empty directory that is new may be another launcher's
// about to be filled: it stays for a day.
void removeUnusedDirectory(const std::string& directory, std::int64_t now) {
    bool empty = true;
    bool removed = false;
    for (const platform::DirectoryEntry& entry : platform::listDirectory(directory, "*")) {
        if (entry.name == "." || entry.name == "..") {
            continue;
        }
        const std::string path = directory + entry.name;
        const platform::FileFacts facts = platform::inspectPath(path);
        const std::int64_t lifetime =
            endsWith(entry.name, ".part") ? ArchiveCopy::abandonedPartSeconds : ArchiveCopy::unusedLifetimeSeconds;
        if (facts.regular && oldEnough(facts, now, lifetime) && platform::removeUnlessHeld(path)) {
            removed = true;
            continue;
        }
        empty = false;
    }
    if (empty && (removed || oldEnough(platform::inspectPath(directory), now, ArchiveCopy::abandonedPartSeconds))) {
        platform::removeDirectory(directory);
    }
}

// Copy directories in `archives` that no run has used for long, except `keep`; and files of the
// earlier layout (a copy named by its digest, unfinished copies) directly in it.
void removeUnused(const std::string& archives, const std::string& keep) {
    const std::int64_t now = platform::currentTime();
    for (const platform::DirectoryEntry& entry : platform::listDirectory(archives, "*")) {
        if (entry.name == keep) {
            continue;
        }
        const std::string path = archives + entry.name;
        const platform::FileFacts facts = platform::inspectPath(path);
        if (facts.directory && facts.ownedByUser && isHex(entry.name, 32)) {
            removeUnusedDirectory(path + platform::directorySeparator, now);
        } else if (facts.regular && endsWith(entry.name, ".part")) {
            if (oldEnough(facts, now, ArchiveCopy::abandonedPartSeconds)) {
                platform::removeUnlessHeld(path);
            }
        } else if (facts.regular && entry.name.size() > 33 && entry.name[32] == '.' &&
                   oldEnough(facts, now, ArchiveCopy::unusedLifetimeSeconds)) {
            // A copy of the earlier layout, named by its digest.
            platform::removeUnlessHeld(path);
        }
    }
}

// A new unfinished copy's file in `directory`: a random name, so that launchers writing at the same
// time do not meet.
platform::OutputFile createPart(const std::string& directory, const std::string& name, std::string& part) {
    platform::OutputFile file;
    for (int attempt = 0; attempt < 16 && !file.isOpen(); ++attempt) {
        part = directory + name + "." + platform::randomName(10) + ".part";
        file = platform::createNewFile(part);
    }
    return file;
}

// The copy `name` in `directory`, which `makeDirectory` makes when missing: the one there when it is
// complete, else a new one (`written`). nullopt, with `why` set, when neither can be had.
std::optional<platform::HeldPath> copyInto(const std::string& directory, bool makeDirectory, const std::string& name,
                                           const unsigned char* data, std::size_t size, const std::string& label,
                                           bool& written, std::string& why) {
    written = false;
    const std::string path = directory + name;
    platform::HeldPath hold;
    std::string part;
    platform::OutputFile file;
    // Another launcher's sweep may remove an unused copy's directory between these steps: it is then made again.
    for (int attempt = 0; attempt < 4 && !file.isOpen(); ++attempt) {
        if (makeDirectory && !platform::makePrivateDirectory(directory, why)) {
            return {};
        }
        hold = platform::holdFile(path);
        if (usable(hold, data, size)) {
            hold.touch();
            trace(label + " reused: " + path);
            return hold;
        }
        hold.release();
        file = createPart(directory, name, part);
    }
    if (!file.isOpen()) {
        why = "cannot create a file in " + directory;
        return {};
    }
    bool complete = platform::writeResourceBytes(file, data, size);
    complete = file.close() && complete;
    if (!complete) {
        platform::deleteFile(part);
        why = "cannot write the whole archive to " + directory;
        return {};
    }
    switch (platform::renameNoReplace(part, path)) {
    case platform::RenameResult::renamed:
        break;
    case platform::RenameResult::targetExists:
        // Another launcher may have got there first; a file that is not a complete copy is replaced.
        hold = platform::holdFile(path);
        if (usable(hold, data, size)) {
            platform::deleteFile(part);
            trace(label + " written: " + path);
            written = true;
            return hold;
        }
        hold.release();
        if (!platform::renameReplacing(part, path)) {
            platform::deleteFile(part);
            why = "cannot replace " + path;
            return {};
        }
        break;
    case platform::RenameResult::failed:
        platform::deleteFile(part);
        why = "cannot rename the copy to " + path;
        return {};
    }
    hold = platform::holdFile(path);
    if (!usable(hold, data, size)) {
        why = "the copy at " + path + " went away";
        return {};
    }
    trace(label + " written: " + path);
    written = true;
    return hold;
}

// Whether a VM can read a copy in `directory` from its class path; false with `why` set when not. A path
// holding the separator would be two entries to it, one perhaps empty (the current directory); one
// the system's code page cannot write needs a short name, which a volume may not keep (asked only
// where another place follows: a VM run in-process from 19 on reads such a path all the same).
[[nodiscard]] bool vmCanRead(const std::string& directory, bool anotherPlaceFollows, std::string& why) {
    if (directory.find(platform::classPathSeparator) != std::string::npos) {
        why = "its place " + directory + " holds the class path separator";
        return false;
    }
    if (anotherPlaceFollows && !platform::fitsSystemCodePage(directory) && !platform::shortPathName(directory)) {
        trace("No short name for " + directory);
        why = "its place " + directory + " has no short name";
        return false;
    }
    return true;
}

}  // namespace

ArchiveCopy::Places ArchiveCopy::systemPlaces() {
    Places places;
    places.userDirectory = platform::userDirectory("archives", places.userDirectoryReason);
    std::string recordsReason;
    places.runRecords = platform::userDirectory("runs", recordsReason);
    places.temporaryDirectory = platform::getTemporaryDirectory();
    return places;
}

std::string ArchiveCopy::directoryName(const std::string& digest) { return digest.substr(0, 32); }

void ArchiveCopy::removeEndedRuns(const Places& places) {
    if (!places.runRecords) {
        platform::removeEndedRunDirectories(places.temporaryDirectory, runDirectoryPrefix);
        return;
    }
    const std::string records = *places.runRecords;
    for (const platform::DirectoryEntry& entry : platform::listDirectory(records, std::string("*") + runRecordSuffix)) {
        const std::string record = records + entry.name;
        const std::optional<std::string> run = platform::readFileStart(record, 4096);
        // A record names the run directory; one that names nothing of a run's is of no use either.
        if (!run || platform::removeEndedRunDirectory(*run, runDirectoryPrefix)) {
            platform::deleteFile(record);
        }
    }
    // A run whose record could not be written (or was lost) is found by reading the temporary
    // directory, once a day.
    const std::string stamp = records + runSweepStamp;
    const platform::FileFacts facts = platform::inspectPath(stamp);
    const std::int64_t now = platform::currentTime();
    if (facts.regular && now - facts.modified < runSweepSeconds && facts.modified <= now) {
        return;
    }
    platform::removeEndedRunDirectories(places.temporaryDirectory, runDirectoryPrefix);
    platform::HeldPath held = platform::holdFile(stamp);
    if (held.held()) {
        held.touch();
    } else {
        platform::createNewFile(stamp).close();
    }
}

bool ArchiveCopy::make(const unsigned char* data, std::size_t size, const std::string& digest, const Places& places,
                       const std::string& fileName, const char* label, std::string& why) {
    const std::string directory = directoryName(isHex(digest, 64) ? digest : format::sha256Hex(data, size));
    removeEndedRuns(places);

    std::string userReason = places.userDirectoryReason;
    if (places.userDirectory && vmCanRead(*places.userDirectory, true, userReason)) {
        const std::string own = *places.userDirectory + directory + platform::directorySeparator;
        bool written = false;
        if (std::optional<platform::HeldPath> held =
                copyInto(own, true, fileName, data, size, label, written, userReason)) {
            copy = std::move(*held);
            copyPath = own + fileName;
            if (written) {
                // Written now: the directory's other copies may be old.
                removeUnused(*places.userDirectory, directory);
            }
            return true;
        }
        // A copy's directory made for nothing goes again (only when empty: another launcher may fill it).
        platform::removeDirectory(own);
    }
    trace(std::string(label) + " not kept for the user: " + userReason);

    std::string runReason;
    if (!vmCanRead(places.temporaryDirectory, false, runReason)) {
        why = userReason + "; " + runReason;
        return false;
    }
    if (std::optional<platform::RunDirectory> made =
            platform::createRunDirectory(places.temporaryDirectory, runDirectoryPrefix, runReason)) {
        runDirectory = std::move(*made);
        // The record tells the next start where to look, should this run end without removing it.
        if (places.runRecords) {
            const std::string record = *places.runRecords + platform::randomName(platform::runNameLength) + runRecordSuffix;
            platform::OutputFile file = platform::createNewFile(record);
            const std::string run = runDirectory.path.substr(0, runDirectory.path.size() - 1);
            if (file.writeAll(run.data(), run.size()) && file.close()) {
                runRecord = record;
            } else {
                platform::deleteFile(record);
            }
        }
        bool written = false;
        if (std::optional<platform::HeldPath> held =
                copyInto(runDirectory.path, false, fileName, data, size, label, written, runReason)) {
            copy = std::move(*held);
            copyPath = runDirectory.path + fileName;
            return true;
        }
        removeRunDirectory();
    }
    why = userReason + "; " + runReason;
    return false;
}

ArchiveCopy::~ArchiveCopy() { removeRunDirectory(); }

ArchiveCopy::ArchiveCopy(ArchiveCopy&& other) noexcept
    : copyPath(std::move(other.copyPath)),
      copy(std::move(other.copy)),
      runDirectory(std::move(other.runDirectory)),
      runRecord(std::move(other.runRecord)) {
    other.runDirectory.path.clear();
    other.runRecord.clear();
}

ArchiveCopy& ArchiveCopy::operator=(ArchiveCopy&& other) noexcept {
    if (this != &other) {
        removeRunDirectory();
        copyPath = std::move(other.copyPath);
        copy = std::move(other.copy);
        runDirectory = std::move(other.runDirectory);
        runRecord = std::move(other.runRecord);
        other.runDirectory.path.clear();
        other.runRecord.clear();
    }
    return *this;
}

void ArchiveCopy::removeRunDirectory() {
    if (runDirectory.path.empty() || !runDirectory.hold.held()) {
        return;
    }
    copy.release();
    runDirectory.hold.release();
    if (platform::removeEndedRunDirectory(runDirectory.path.substr(0, runDirectory.path.size() - 1), runDirectoryPrefix) &&
        !runRecord.empty()) {
        platform::deleteFile(runRecord);
    }
    runDirectory.path.clear();
    runRecord.clear();
}
