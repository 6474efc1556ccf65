// The downloaded Java runtime: lock, download with resume, SHA-256 check, unpack beside, rename.
#include "runtime/downloaded_runtime.h"

#include <algorithm>
#include <vector>

#include "format/runtime_archive.h"
#include "format/sha256.h"
#include "platform/conventions.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/process.h"
#include "platform/runtime_files.h"
#include "platform/user_files.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace DownloadedRuntime {

namespace {

const char* const caption = "No Java?";
const char* const separator = platform::directorySeparatorText;

// Only the bytes 'A' to 'Z' change, by setting the 0x20 bit ('A' 0x41 becomes 'a' 0x61), so bytes
// of multi-byte UTF-8 sequences pass through untouched.
std::string lowerAscii(std::string text) {
    for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
    return text;
}

std::string megabytes(std::uint64_t bytes) {
    // Rounds up to whole mebibytes: 1 byte gives "1 MB", 1048577 bytes give "2 MB", and 0 gives "0
    // MB".
    return StringTools::toString(static_cast<std::int32_t>((bytes + (1 << 20) - 1) >> 20)) + " MB";
}

// The executable's name without ".exe", as the user knows the application.
std::string applicationName() {
    std::string name = FileTools::getExecutableFileName();
    // The suffix is compared without regard to case, so "Tool.EXE" gives "Tool"; a name of exactly
    // ".exe" is longer than four characters only if it has more, so it stays whole.
    if (name.size() > 4 && lowerAscii(name.substr(name.size() - 4)) == ".exe") name.resize(name.size() - 4);
    return name;
}

// <user dir>/runtimes/<first 32 hex digits of the digest>; "" with `why` set when there is no
// directory for it.
std::string runtimePath(const Configuration& configuration, std::string& why) {
    const std::optional<std::string> directory = platform::userDirectory("runtimes", why);
    // The digest is lowered first, so a digest written in capitals and the same one in small
    // letters share one directory.
    return directory ? *directory + lowerAscii(configuration.runtimeSha256).substr(0, 32) : "";
}

// Removes the directory `path` (no final separator) with everything in it; links are removed, never
// followed.
void removeTree(const std::string& path) {
    const std::string inside = path + separator;
    // The listing takes the directory with its separator, as every listing in this file does.
    for (const platform::DirectoryEntry& entry : platform::listDirectory(inside, "*")) {
        // Skipping these keeps the recursion from climbing into the directory itself or its
        // parent.
        if (entry.name == "." || entry.name == "..") continue;
        const std::string below = inside + entry.name;
        // A link to a directory is never descended into, so what lies behind it stays untouched.
        if (entry.isDirectory && !entry.isLink) {
            removeTree(below);
        } else if (!platform::deleteFile(below)) {
            // A Windows link to a directory goes as a directory does.
            platform::removeDirectory(below);
        }
    }
    // The directory itself goes last, once its contents are gone.
    platform::removeDirectory(path);
}

// Removes what a launcher ended while unpacking (killed, the machine turned off) left of its work:
// its new directories beside `target`. Nobody else unpacks into them while the lock is held.
void removeUnfinishedUnpacking(const std::string& target) {
    // Without any separator, rfind gives npos and npos + 1 wraps to 0, so `parent` is "" and the
    // prefix is built from the whole target.
    const std::size_t slash = target.rfind(platform::directorySeparator);
    const std::string parent = target.substr(0, slash + 1);
    // For a target ending in "abc", only names starting "abc.new-" are considered: the names that
    // fetchLocked gives its fresh directories.
    const std::string prefix = target.substr(slash + 1) + ".new-";
    for (const platform::DirectoryEntry& entry : platform::listDirectory(parent, prefix + "*")) {
        // Plain files and links with a matching name are skipped; only real directories whose
        // whole name passes isRunDirectoryName are removed.
        if (!entry.isDirectory || entry.isLink || !platform::isRunDirectoryName(entry.name, prefix)) continue;
        trace("Removing what an unpacking that never ended left: " + parent + entry.name);
        removeTree(parent + entry.name);
    }
}

// Returns false so that a caller can hand the result straight back.
bool showFailure(const Configuration& configuration, const std::string& text) {
    trace(text);
    platform::showError(text, FileTools::getExecutableFileName(), configuration.console);
    return false;
}

// The entries of an archive written below a new directory, each one remembered so that a refused
// archive leaves nothing behind; links made last.
class DiskSink : public format::ArchiveSink {
public:
    // The root must end with the separator, because local() appends archive paths to it directly.
    explicit DiskSink(std::string root) : root(std::move(root)) {}

    // Missing parent directories are made first, then the entry's own directory.
    bool directory(const std::string& path) override { return parents(path) && makeDirectory(local(path)); }

    bool beginFile(const std::string& path, format::EntryKind entryKind) override {
        // Each entry resets the state that write and endFile use.
        kind = entryKind;
        relative = path;
        current = local(path);
        target.clear();
        if (!parents(path)) return false;
        // A link opens no file: write collects its target text and endFile only records it.
        if (kind == format::EntryKind::link) {
            if (!platform::makesLinks) why = "it holds a link, which is not unpacked on this system";
            return platform::makesLinks;
        }
        file = platform::createNewFile(current);
        if (!file.isOpen()) return false;
        // Only what this sink created is recorded, so removeAll never deletes anything that was
        // already there.
        made.push_back(current);
        return true;
    }

    bool write(const unsigned char* data, std::size_t size) override {
        if (kind == format::EntryKind::link) {
            target.append(reinterpret_cast<const char*>(data), size);
            // A link target over 4096 bytes refuses the archive.
            return target.size() <= 4096;
        }
        // A failed write is reported as a full disk through `why`.
        return file.writeAll(data, size) || full();
    }

    bool endFile() override {
        if (kind == format::EntryKind::link) {
            links.add(relative, target);
            return true;
        }
        // A failed close counts as a full disk too, since data can still be written out on close.
        if (!file.close()) return full();
        // Only executable entries get the execute permission; a failure there refuses the archive.
        return kind != format::EntryKind::executable || platform::makeExecutable(current);
    }

    // The links, once every file is there, when none leads outside; the path of the one that could
    // not be made, else "".
    std::string makeLinks() {
        // Without link support, beginFile refused every link, so there is nothing to make.
        if (!platform::makesLinks) return "";
        // Every link is checked before any is made. Because links come after all files, no file of
        // this archive is written through one of them.
        std::string outside = links.firstOutside();
        if (!outside.empty()) {
            why = "a link leads outside its folder";
            return outside;
        }
        for (const format::LinkList::Link& link : links.links) {
            std::string native = link.target;
            // Targets in the archive use '/'; they are turned into native separators before the
            // link is made.
            std::replace(native.begin(), native.end(), '/', platform::directorySeparator);
            if (!platform::makeLink(native, local(link.path))) return link.path;
            // Recorded so that removeAll can undo the link.
            made.push_back(local(link.path));
        }
        return "";
    }

    // Removes everything made, the newest first.
    void removeAll() {
        // A refusal in the middle of an entry leaves its file open; it is closed before the file
        // is deleted.
        file.close();
        // Going from newest to oldest removes files before the directories that hold them, so each
        // directory is empty when its turn comes.
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            // The trailing separator that makeDirectory adds is what marks an entry as a
            // directory.
            if (it->back() == platform::directorySeparator) {
                platform::removeDirectory(*it);
            } else {
                platform::deleteFile(*it);
            }
        }
        made.clear();
    }

    // fetchLocked reads this after unpacking: when it is set, the archive counts as refused with
    // this text, whatever the unpacker returned.
    const char* why = nullptr;  // what the system refused, when it did

private:
    bool full() {
        why = "the disk may be full";
        return false;
    }
    std::string local(const std::string& path) const {
        std::string full = root + path;
        // Only the part after the root is converted, since the root is already native: root
        // "C:\r.new-ab\" with "jdk/bin/java" gives "C:\r.new-ab\jdk\bin\java".
        std::replace(full.begin() + static_cast<std::ptrdiff_t>(root.size()), full.end(), '/', platform::directorySeparator);
        return full;
    }
    bool makeDirectory(const std::string& full) {
        // An existing path is accepted only if it is a directory, and it is not recorded again, so
        // a directory named by several entries is removed once.
        if (platform::pathExists(full)) return platform::inspectPath(full).directory;
        // This local `why` hides the member, and its text is dropped.
        std::string why;
        if (!platform::makePrivateDirectory(full, why)) return false;
        // The trailing separator marks the entry as a directory for removeAll.
        made.push_back(full + separator);
        return true;
    }
    bool parents(const std::string& path) {
        // Each prefix ending before a '/' is made in order: "a/b/c" makes "a" and then "a/b", but
        // never "a/b/c" itself.
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            if (!makeDirectory(local(path.substr(0, slash)))) return false;
        return true;
    }

    std::string root;
    std::vector<std::string> made;  // directories end with the separator
    platform::OutputFile file;
    format::EntryKind kind = format::EntryKind::file;
    // `relative` is the entry's archive path (used for links), `current` is its native path, and
    // `target` is the text of a link.
    std::string relative, current, target;
    format::LinkList links;
};

// The downloaded file, read where the readers want it.
struct HeldArchive : format::ArchiveFile, format::InflateInput {
    explicit HeldArchive(platform::HeldPath& held) : held(held) {}
    platform::HeldPath& held;
    // The offset of the next sequential read. Hashing and the tar.gz reader use it; zip reading
    // uses readAt.
    std::uint64_t at = 0;
    bool readAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        return held.readAt(offset, buffer, size);
    }
    std::size_t read(unsigned char* buffer, std::size_t size) override {
        // Clamps to what is left of the file: with a 100000-byte file, at 65536 and size 65536, n
        // is 34464. At the end n is 0, which ends the reader.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, held.facts().size - at));
        // A failed read also returns 0, so fetchLocked compares `at` with the file size to tell a
        // failure from the end.
        if (n == 0 || !held.readAt(at, buffer, n)) return 0;
        at += n;
        return n;
    }
};

// One download into the partial file, resumed where it ends.
struct Download : platform::HttpReceiver {
    Download(const Configuration& configuration, const std::string& part)
        : configuration(configuration), part(part), host(detail::hostOf(configuration.runtimeUrl)) {}

    const Configuration& configuration;
    // A reference to the caller's string, which must outlive the download.
    const std::string& part;
    const std::string host;
    platform::OutputFile out;
    // `have` is the bytes already in the partial file before the request, `total` is the whole
    // file's expected size (0 when unknown), and `received` is what this transfer added.
    std::uint64_t have = 0, total = 0, received = 0;
    int status = 0;
    enum class Stop { none, declined, cancelled, diskFull, unanswered } stop = Stop::none;

    bool answer(const platform::HttpAnswer& a) override {
        status = a.status;
        trace("The server answers " + StringTools::toString(a.status) + " with " + megabytes(a.length));
        // A 200 after a range request means the server sends the whole file, so the partial file
        // is emptied and filled again.
        if (a.status == 200 && have > 0) {
            // The whole file again: the partial one is started anew.
            have = 0;
            out = platform::createOrTruncateFile(part);
        } else if (a.status != 200 && a.status != 206) {
            // Any other status, 416 among them, stops the transfer; fetchLocked decides what it
            // means.
            stop = Stop::unanswered;
            return false;
        }
        // Resuming at 30 MB with 70 MB announced gives a total of 100 MB; an unknown length leaves
        // the total at 0.
        total = a.length > 0 ? have + a.length : 0;
        const std::string size = total > 0 ? " (" + megabytes(total) + ")" : "";
        // A console program announces the download; a windowed one asks first, and No ends it as
        // declined.
        if (configuration.console) {
            platform::writeStandardError(applicationName() + " needs " + detail::neededJava(configuration) +
                                         ": downloading it" + size + " from " + host +
                                         ", for this application only.\n");
        } else if (!platform::askYesNo(detail::question(applicationName(), configuration, total, host), caption)) {
            stop = Stop::declined;
            return false;
        }
        return true;
    }

    bool body(const unsigned char* data, std::size_t size) override {
        if (!out.writeAll(data, size)) {
            stop = Stop::diskFull;
            return false;
        }
        received += size;
        // Progress counts the bytes from the start of the file: the ones kept from before plus
        // those received now.
        if (!platform::showProgress(caption, "Downloading the Java runtime from " + host + "...", have + received, total,
                                    configuration.console) ||
            platform::endRequested() != 0) {
            stop = Stop::cancelled;
            return false;
        }
        return true;
    }
};

// The download, the check and the unpacking, under the lock.
Result fetchLocked(const Configuration& configuration, const std::string& target, std::string& home) {
    const std::string part = target + ".part";
    const auto fail = [&configuration](const std::string& text) {
        showFailure(configuration, text);
        return Result::failed;
    };
    Download download(configuration, part);
    const platform::FileFacts facts = platform::inspectPath(part);
    // An existing regular partial file is resumed from its size; anything else starts at byte 0.
    download.have = facts.regular ? facts.size : 0;
    trace("Downloading " + configuration.runtimeUrl + " to " + part + " from byte " +
          StringTools::toString(static_cast<std::int32_t>(download.have)));
    // Opened for appending, so new bytes land after the kept ones.
    download.out = platform::appendToFile(part);
    const std::string saving = "The Java runtime cannot be saved in " + part;
    if (!download.out.isOpen()) return fail(saving);
    std::string httpWhy;
    const bool transferred = platform::httpGet(configuration.runtimeUrl, download.have, download, httpWhy);
    platform::endProgress();
    const bool closed = download.out.close();
    // When nothing at all was saved, the empty partial file is removed, except after a 416 answer.
    if (download.have + download.received == 0 && download.status != 416) platform::deleteFile(part);
    const std::string from = "The Java runtime could not be downloaded from " + configuration.runtimeUrl + ": ";
    switch (download.stop) {
        case Download::Stop::declined:
            return Result::declined;
        case Download::Stop::cancelled:
            return fail("The download of the Java runtime was cancelled.");
        case Download::Stop::diskFull:
            return fail(saving + " (the disk may be full).");
        case Download::Stop::unanswered:
            // 416: the partial file is whole already, or is none of this one's: the check tells.
            if (download.status == 416 && download.have > 0) break;
            return fail(from + "the server answered " + StringTools::toString(download.status) + ".");
        case Download::Stop::none:
            if (!transferred) return fail(from + httpWhy + ".");
            if (!closed) return fail(saving + " (the disk may be full).");
            // A known total that was not reached means the transfer broke off. An unknown total
            // (0) never fails here.
            if (download.have + download.received < download.total) return fail(from + "the transfer broke off.");
    }

    platform::HeldPath held = platform::holdFile(part);
    format::Sha256 sha;
    std::vector<unsigned char> buffer(1 << 16);
    HeldArchive archive(held);
    // Hashes the whole file through the sequential reader.
    for (std::size_t n; (n = archive.read(buffer.data(), buffer.size())) != 0;) sha.add(buffer.data(), n);
    const std::string got = sha.hex();
    const std::string want = lowerAscii(configuration.runtimeSha256);
    // A read that stopped short leaves `at` below the size and fails here even when the digest
    // would match. The file is deleted so that the next start downloads it anew.
    if (got != want || archive.at != held.facts().size) {
        held.release();
        platform::deleteFile(part);
        return fail("The downloaded Java runtime is damaged: its SHA-256 is " + got + ", expected " + want);
    }

    // A fresh random name beside the target; if this launcher dies, removeUnfinishedUnpacking
    // finds it by its ".new-" prefix.
    const std::string fresh = target + ".new-" + platform::randomName(platform::runNameLength);
    std::string why;
    if (!platform::makePrivateDirectory(fresh, why)) return fail(saving + ": " + why);
    trace("Unpacking it into " + fresh);
    DiskSink sink(fresh + separator);
    unsigned char magic[2] = {0, 0};
    // 0x1f 0x8b is the gzip signature; anything else is read as a zip.
    held.readAt(0, magic, 2);
    std::string refusal;
    std::string entry;
    bool unpacked;
    if (magic[0] == 0x1f && magic[1] == 0x8b && platform::unpacksTarGz) {
        // Hashing left the reader at the end, so it is rewound for the tar.gz reader.
        archive.at = 0;
        unpacked = format::unpackTarGz(archive, sink, format::ArchiveLimits(), refusal, entry);
    } else {
        unpacked = format::unpackZip(archive, held.facts().size, sink, format::ArchiveLimits(), refusal, entry);
    }
    if (unpacked) {
        // makeLinks returns the path of the link that failed, which then names the entry in the
        // message.
        entry = sink.makeLinks();
        unpacked = entry.empty();
        if (!unpacked) refusal = "an entry cannot be written";
    }
    if (sink.why) {
        unpacked = false;
        // The system's reason replaces the unpacker's.
        refusal = sink.why;
    }
    if (unpacked && detail::findHome(fresh + separator).empty()) {
        unpacked = false;
        refusal = "it holds no folder with a release file and the java tool";
    }
    // Renaming is the last step, so the target exists only once it is complete and checked.
    if (unpacked && !platform::renameDirectory(fresh, target)) {
        unpacked = false;
        refusal = "its folder cannot be renamed";
        entry = target;
    }
    held.release();
    // Unpacked or refused, the archive has served: a refused one would be refused again.
    platform::deleteFile(part);
    if (!unpacked) {
        // Everything recorded goes first, then the fresh directory itself, which the sink never
        // recorded.
        sink.removeAll();
        platform::removeDirectory(fresh);
        return fail("The downloaded Java runtime could not be unpacked: " + refusal +
                    (entry.empty() ? "." : " (" + entry + ")."));
    }
    // Searched again under the target, since the paths changed with the rename.
    home = detail::findHome(target + separator);
    trace("The downloaded runtime is unpacked: " + home);
    return Result::ready;
}

}  // namespace

namespace detail {

std::string hostOf(const std::string& url) {
    const std::size_t start = url.find("://");
    if (start == std::string::npos) return "";
    // Without '/', '?' or '#', the count passed to substr reaches past the end and takes the rest
    // of the address.
    std::string host = url.substr(start + 3, url.find_first_of("/?#", start + 3) - start - 3);
    // Without '@', rfind gives npos, and npos + 1 wraps to 0, so nothing is erased.
    host.erase(0, host.rfind('@') + 1);
    // For "[::1]:80", the colon is searched from the ']' at index 4, finds index 5, and "[::1]" is
    // kept.
    const std::size_t port = host.find(':', host[0] == '[' ? host.find(']') : 0);
    return host.substr(0, port);
}

std::string neededJava(const Configuration& configuration) {
    return configuration.minVersion.isValid() ? "Java " + configuration.minVersionText : "a Java runtime";
}

std::string question(const std::string& application, const Configuration& configuration, std::uint64_t size,
                     const std::string& host) {
    return application + " needs " + neededJava(configuration) + ". Download it" +
           (size > 0 ? " (" + megabytes(size) + ")" : "") + " from " + host +
           "? It is installed for this application only.";
}

std::string findHome(const std::string& directory) {
    // Strips the trailing separator so that the first turn tests the directory itself.
    std::string home = directory.substr(0, directory.size() - 1);
    const std::vector<std::string> below = platform::listSubdirectories(directory, 16);
    for (int turn = 0; turn < 2; ++turn) {
        // Both `release` and the java tool must be regular files.
        if (platform::inspectPath(home + separator + "release").regular &&
            platform::inspectPath(home + platform::javaConsoleSuffix).regular) {
            return home;
        }
        // Vendors put the runtime in one top folder.
        if (below.size() != 1) break;
        // `directory` already ends with the separator.
        home = directory + below[0];
    }
    return "";
}

}  // namespace detail

bool configured(const Configuration& configuration) {
    if (configuration.runtimeUrl.empty()) return false;
    const std::string url = lowerAscii(configuration.runtimeUrl.substr(0, 8));
    const std::string digest = lowerAscii(configuration.runtimeSha256);
    // After lowering, the digest must be exactly 64 hex digits.
    const bool hex = digest.size() == 64 && digest.find_first_not_of("0123456789abcdef") == std::string::npos;
    if ((url.compare(0, 7, "http://") != 0 && url != "https://") || !hex) {
        trace("No runtime is downloaded without an http(s) skel_RuntimeUrl and the 64 hex digits of its "
              "skel_RuntimeSha256");
        return false;
    }
    return true;
}

std::string existingHome(const Configuration& configuration) {
    std::string why;
    const std::string target = runtimePath(configuration, why);
    // The reason for a missing directory is dropped here; fetch reports it.
    return target.empty() ? "" : detail::findHome(target + separator);
}

Result fetch(const Configuration& configuration, std::string& home) {
    std::string why;
    const std::string target = runtimePath(configuration, why);
    if (target.empty()) {
        showFailure(configuration, "The Java runtime cannot be kept for this user: " + why);
        return Result::failed;
    }
    // One launcher downloads; the others wait for it, and show that they do.
    const std::string lockPath = target + ".lock";
    platform::FileHandle lock;
    // The first try is made before the loop, so the waiting message is traced only once.
    if (!(lock = platform::tryLockFile(lockPath)).valid()) trace("Waiting for another launcher to get the Java runtime");
    while (!lock.valid() && !(lock = platform::tryLockFile(lockPath)).valid()) {
        // Cancelling the waiting window, or a request to end, gives up waiting.
        if (!platform::showProgress(caption, "Waiting for another start of " + applicationName() + " to get the Java runtime...",
                                    0, 0, configuration.console) ||
            platform::endRequested() != 0) {
            platform::endProgress();
            showFailure(configuration, "Waiting for the Java runtime was cancelled.");
            return Result::failed;
        }
        // Pauses between tries.
        platform::pause(250);
    }
    platform::endProgress();
    // Runs only under the lock, so no other launcher is unpacking into the directories it removes.
    removeUnfinishedUnpacking(target);
    // The launcher that held the lock may have unpacked it meanwhile.
    home = detail::findHome(target + separator);
    return home.empty() ? fetchLocked(configuration, target, home) : Result::ready;
}

}  // namespace DownloadedRuntime
