// Versions learnt by starting a VM, remembered between runs in the per-user directory.
#include "launch/remembered_versions.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/conventions.h"
#include "platform/files.h"
#include "platform/user_files.h"
#include "trace/trace_console.h"

namespace RememberedVersions {

namespace {

// One parsed line of the store. `size` and `modified` are compared with the executable's current
// facts, and `modified` is signed because the store writes the time as it is given, minus sign
// included.
struct Entry {
    std::string path;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::string version;
};

// A line's fields and its end of line, at most.
constexpr std::size_t maxLineLength = maxPathLength + 80;

// Accepts a leading slash or backslash, which includes "\\server" forms, or a drive letter
// followed by a separator. "C:java" counts as relative and is refused.
bool isAbsolute(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    if (path[0] == '/' || path[0] == '\\') {
        return true;
    }
    return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// A line feed, carriage return or NUL would split or cut a store line, so such paths are never
// written and never matched when read back.
bool rememberablePath(const std::string& path) {
    if (!isAbsolute(path) || path.size() > maxPathLength) {
        return false;
    }
    for (const char c : path) {
        if (c == '\n' || c == '\r' || c == '\0') {
            return false;
        }
    }
    return true;
}

// At most 19 digits, so `value * 10 + digit` stays below the uint64 limit (19 nines is about 1e19,
// under 1.8e19). An empty text or any non-digit, a sign included, fails.
bool parseNumber(const std::string& text, std::uint64_t& value) {
    if (text.empty() || text.size() > 19) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// "<path>\t<size>\t<modified>\t<version>": the path comes first and may hold tabs itself, so the
// fields are taken from the end.
std::optional<Entry> parseLine(const std::string& line) {
    // Takes three tabs from the right. For example, "/a\tb/java\t100\t-5\t1.8.0" gives version
    // "1.8.0", modified "-5", size "100" and path "/a\tb/java". The `end == 0` test keeps `end -
    // 1` from wrapping.
    std::size_t end = line.size();
    std::string fields[3];
    for (int i = 2; i >= 0; --i) {
        const std::size_t tab = end == 0 ? std::string::npos : line.rfind('\t', end - 1);
        if (tab == std::string::npos) {
            return std::nullopt;
        }
        fields[i] = line.substr(tab + 1, end - tab - 1);
        end = tab;
    }
    Entry entry;
    entry.path = line.substr(0, end);
    std::uint64_t modified = 0;
    std::string modifiedText = fields[1];
    // parseNumber takes digits only, so the sign is stripped here. The magnitude must not exceed
    // the int64 maximum, which keeps the later negation in range.
    const bool negative = !modifiedText.empty() && modifiedText[0] == '-';
    if (negative) {
        modifiedText.erase(0, 1);
    }
    if (!rememberablePath(entry.path) || !parseNumber(fields[0], entry.size) || !parseNumber(modifiedText, modified) ||
        modified > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    entry.modified = negative ? -static_cast<std::int64_t>(modified) : static_cast<std::int64_t>(modified);
    entry.version = fields[2];
    // A line whose version field does not parse is dropped like any other malformed line.
    if (!VersionNumber(entry.version).isValid()) {
        return std::nullopt;
    }
    return entry;
}

// Writes the inverse of parseLine. The closing line feed matters because readStore drops a last
// line that lacks one.
std::string lineOf(const Entry& entry) {
    return entry.path + "\t" + std::to_string(entry.size) + "\t" + std::to_string(entry.modified) + "\t" +
           entry.version + "\n";
}

// The well-formed lines of the store, oldest first; none when it is missing, is no plain file of the
// user's or cannot be read. A line that does not end is not taken.
std::vector<Entry> readStore(const std::string& store) {
    std::vector<Entry> entries;
    const platform::FileFacts facts = platform::inspectPath(store);
    if (!facts.regular || !facts.ownedByUser) {
        return entries;
    }
    // Reads at most maxEntries full-length lines' worth of bytes. A line cut by that limit has no
    // line feed and is not taken.
    const std::optional<std::string> text = platform::readFileStart(store, maxEntries * maxLineLength);
    if (!text) {
        return entries;
    }
    // Malformed lines are skipped and do not count toward maxEntries; only accepted entries do.
    for (std::size_t start = 0; start < text->size() && entries.size() < maxEntries;) {
        const std::size_t end = text->find('\n', start);
        if (end == std::string::npos) {
            break;
        }
        if (std::optional<Entry> entry = parseLine(text->substr(start, end - start))) {
            entries.push_back(std::move(*entry));
        }
        start = end + 1;
    }
    return entries;
}

// What the executable is now: the file a link leads to counts, so that a VM updated behind a link is
// probed again.
std::optional<platform::FileFacts> executableFacts(const std::string& executable) {
    // Resolving first makes size and time those of the link's target, not of the link itself.
    const platform::FileFacts facts = platform::inspectPath(platform::resolvedPath(executable));
    if (!facts.regular) {
        return std::nullopt;
    }
    return facts;
}

// Writes `content` beside `store` under a name of its own, then gives it the store's name.
bool replaceStore(const std::string& store, const std::string& content) {
    // The temporary file sits in the store's own directory, so the final rename stays within that
    // directory. Its random name keeps two launchers writing at once from sharing a file.
    const std::size_t separator = store.find_last_of("/\\");
    const std::string directory = separator == std::string::npos ? std::string() : store.substr(0, separator + 1);
    const std::string temporary = directory + "versions." + platform::randomName(platform::runNameLength) + ".tmp";
    platform::OutputFile file = platform::createNewFile(temporary);
    if (!file.isOpen()) {
        return false;
    }
    const bool written = file.writeAll(content.data(), content.size());
    // The close result is checked because a write may only fail when the file is closed. On any
    // failure the temporary file is deleted and the old store is left as it was.
    if (!file.close() || !written || !platform::renameReplacing(temporary, store)) {
        platform::deleteFile(temporary);
        return false;
    }
    return true;
}

}  // namespace

// Trims a doubled trailing separator: ".../x//" becomes ".../x/" before "versions" is appended.
// The size test keeps at least one character.
std::optional<std::string> storeFile() {
    std::string why;
    std::optional<std::string> directory = platform::userDirectory("", why);
    if (!directory) {
        return std::nullopt;
    }
    // The launcher's own directory, not one below it: an empty name leaves a doubled separator.
    while (directory->size() > 1 && (*directory)[directory->size() - 2] == platform::directorySeparator &&
           directory->back() == platform::directorySeparator) {
        directory->pop_back();
    }
    return *directory + "versions";
}

// The first line with exactly this path decides. A size or time mismatch gives nullopt at once,
// without looking at later lines. The path is compared as given, not resolved.
std::optional<VersionNumber> recall(const std::string& store, const std::string& executable) {
    if (!rememberablePath(executable)) {
        return std::nullopt;
    }
    const std::optional<platform::FileFacts> facts = executableFacts(executable);
    if (!facts) {
        return std::nullopt;
    }
    for (const Entry& entry : readStore(store)) {
        if (entry.path == executable) {
            if (entry.size != facts->size || entry.modified != facts->modified) {
                return std::nullopt;
            }
            trace("Version of " + executable + " remembered: " + entry.version);
            return VersionNumber(entry.version);
        }
    }
    return std::nullopt;
}

// Drops any old line for the executable and the oldest other lines. With 1000 other lines, `skip`
// is 1000 - 999 = 1, so the oldest goes and the new line is appended last, leaving 1000. With 999
// others and an old line of its own, `skip` is 0 and only that old line is replaced.
bool remember(const std::string& store, const std::string& executable, const VersionNumber& version) {
    if (!rememberablePath(executable) || !version.isValid()) {
        return false;
    }
    const std::optional<platform::FileFacts> facts = executableFacts(executable);
    if (!facts) {
        return false;
    }
    std::vector<Entry> entries = readStore(store);
    std::string content;
    std::size_t others = 0;
    for (const Entry& entry : entries) {
        others += entry.path != executable ? 1 : 0;
    }
    // The oldest lines go first, so that the new one fits.
    std::size_t skip = others >= maxEntries ? others - (maxEntries - 1) : 0;
    for (const Entry& entry : entries) {
        if (entry.path == executable) {
            continue;
        }
        if (skip > 0) {
            --skip;
            continue;
        }
        content += lineOf(entry);
    }
    content += lineOf(Entry{executable, facts->size, facts->modified, version.toString()});
    return replaceStore(store, content);
}

// The probe runs only when recall misses. A nullopt or unset answer is returned without being
// stored, and a failed write is ignored.
std::optional<VersionNumber> recallOrProbe(const std::string& store, const std::string& executable, Probe probe) {
    if (std::optional<VersionNumber> known = recall(store, executable)) {
        return known;
    }
    std::optional<VersionNumber> answered = probe(executable);
    if (answered && answered->isValid()) {
        remember(store, executable, *answered);
    }
    return answered;
}

std::optional<VersionNumber> recallOrProbe(const std::string& executable, Probe probe) {
    const std::optional<std::string> store = storeFile();
    // Without a store, every call probes and nothing is remembered.
    return store ? recallOrProbe(*store, executable, probe) : probe(executable);
}

}  // namespace RememberedVersions
