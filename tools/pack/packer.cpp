// Packing a launcher: read the inputs, check them, rebuild the executable, write it atomically.
#include "packer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "format/archive_name.h"
#include "format/configuration_keys.h"
#include "format/resource_ids.h"
#include "format/sha256.h"
#include "icon_file.h"
#include "jar_file.h"
#include "manifest_defaults.h"
#include "native_image.h"
#include "pe_image.h"
#include "resources.h"
#include "show.h"
#include "splash_image.h"

namespace fs = std::filesystem;

namespace pack {

namespace {

// An end-of-central-directory record (22 bytes) with the longest comment (65535 bytes).
constexpr std::size_t kZipEndSearch = 22 + 0xffff;

// A ZIP archive without entries: its end record alone. Packed as the archive when none is given,
// because the launcher reads the Java properties and the working directory only from an
// executable that carries an archive resource.
constexpr unsigned char kEmptyZip[22] = {0x50, 0x4b, 0x05, 0x06};

// A whole file in memory, read without first zero-filling the buffer.
struct FileData {
    // For a file that was read, the buffer holds at least one byte even when the file is empty
    // (see readFile), so view() gives a non-null pointer with size 0. A default FileData, for an
    // input that was not given, holds no buffer.
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    ByteView view() const { return ByteView{bytes.get(), size}; }
};

// Lets unique_ptr close the stream on every exit, exceptions included. fclose's result is dropped
// here, so a stream whose last writes matter is closed explicitly instead, as TemporaryFile::write
// does through release().
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The largest inputs read into memory: far beyond any real one, and small enough that a huge or
// sparse file is refused before a byte of it is read.
constexpr std::uint64_t kMaxLauncher = std::uint64_t(3) << 30;  // a packed one holds a 2 GB archive
// 16u << 20 is 16,777,216 bytes for the configuration, and 64u << 20 below is 67,108,864 bytes for
// an icon; kMaxLauncher, 3 << 30, is 3,221,225,472 bytes.
constexpr std::uint64_t kMaxConfiguration = 16u << 20;
constexpr std::uint64_t kMaxIcon = 64u << 20;

// An input opened for reading, with its size taken from the open file. Only regular files are
// read: a FIFO or a device would block or never end.
std::ifstream openInput(const std::string& path, const std::string& what, std::uint64_t limit, std::uint64_t& size) {
    // Gives every message the same subject, for example "the icon app.ico".
    const std::string name = "the " + what + " " + path;
    std::error_code ec;
    // The error_code overload does not throw. Where ec was set, its message is reported; otherwise
    // a missing path is reported as "no such file".
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status))
        throw PackError("cannot read " + name + ": " + (ec ? ec.message() : std::string("no such file")));
    if (fs::is_directory(status)) throw PackError("cannot read " + name + ": it is a directory");
    if (!fs::is_regular_file(status))
        throw PackError("cannot read " + name + ": it is not a regular file (a device, FIFO or socket)");
    // The stream is opened only after the type checks, so a FIFO is never opened; opening one for
    // reading can block until a writer appears.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PackError("cannot read " + name + ": " + std::strerror(errno));
    // The size comes from seeking to the end, and the stream is then rewound. A negative tellg or
    // a failed stream means the size is unknown.
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0 || !in) throw PackError("cannot read " + name + ": its size cannot be found");
    size = static_cast<std::uint64_t>(end);
    // Checked before any byte is read: a 5 GB launcher exceeds 3,221,225,472 and is refused here,
    // with nothing allocated.
    if (size > limit)
        throw PackError(name + " is too large: " + std::to_string(size) + " bytes, " + std::to_string(limit) +
                        " at most");
    return in;
}

// The SHA-256 of a file of any size, read in pieces.
std::string fileSha256(const std::string& path) {
    // Used for the runtime, whose size is neither limited nor measured beforehand; the file is
    // hashed to its end, however long it is.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PackError("cannot open the runtime " + path + ": " + std::strerror(errno));
    format::Sha256 sha;
    std::vector<char> buffer(1 << 20);
    // The last, partial read sets failbit but leaves gcount above zero, so the tail is still
    // hashed. For a 2.5 MiB file: two full 1 MiB reads, one read of 524,288 bytes, then a read
    // with gcount 0 ends the loop.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
        sha.add(reinterpret_cast<const unsigned char*>(buffer.data()), static_cast<std::size_t>(in.gcount()));
    // eof and fail end every run of the loop, so only badbit marks a real read error.
    if (in.bad()) throw PackError("cannot read the runtime " + path);
    return sha.hex();
}

FileData readFile(const std::string& path, const std::string& what, std::uint64_t limit) {
    std::uint64_t size = 0;
    std::ifstream in = openInput(path, what, limit, size);
    FileData data;
    data.size = static_cast<std::size_t>(size);
    // new[] leaves the buffer uninitialized, which is the "without zero-filling" above. At least
    // one byte is allocated, so an empty file still gets a buffer.
    data.bytes.reset(new unsigned char[data.size ? data.size : 1]);
    in.read(reinterpret_cast<char*>(data.bytes.get()), static_cast<std::streamsize>(data.size));
    // Catches a file that changed after openInput measured it. A shorter file gives fewer bytes; a
    // longer one leaves peek short of eof.
    if (static_cast<std::size_t>(in.gcount()) != data.size || in.peek() != std::ifstream::traits_type::eof())
        throw PackError("cannot read the " + what + " " + path + ": it changed while being read");
    return data;
}

// The size of a file and its last `count` bytes (fewer when the file is shorter).
Bytes readEnd(const std::string& path, const std::string& what, std::uint64_t& size, std::size_t count) {
    // No size limit is needed, since only the tail is kept in memory.
    std::ifstream in = openInput(path, what, ~std::uint64_t(0), size);
    // Capped at the file's size. A 100-byte archive is read whole; a 1 MB archive gives its last
    // 65,557 bytes (22 + 65535).
    Bytes end(static_cast<std::size_t>(std::min<std::uint64_t>(size, count)));
    in.seekg(static_cast<std::streamoff>(size - end.size()), std::ios::beg);
    in.read(reinterpret_cast<char*>(end.data()), static_cast<std::streamsize>(end.size()));
    // A file that shrank after its size was taken makes this read fail.
    if (!in) throw PackError("cannot read the " + what + " " + path + ": it changed while being read");
    return end;
}

// The SHA-256 of a whole file, read through one buffer.
std::string fileDigest(const std::string& path, std::uint64_t size) {
    // Hashes exactly `size` bytes, the size readEnd measured. TemporaryFile::write later copies
    // the same span, so the digest and the packed bytes cover the same range.
    File in(std::fopen(path.c_str(), "rb"));
    if (!in) throw PackError("cannot read the archive " + path + ": " + std::strerror(errno));
    format::Sha256 sha;
    Bytes buffer(1 << 20);
    for (std::uint64_t left = size; left;) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        if (std::fread(buffer.data(), 1, chunk, in.get()) != chunk)
            throw PackError("cannot read the archive " + path + ": it changed while being read");
        sha.add(buffer.data(), chunk);
        left -= chunk;
    }
    return sha.hex();
}

// With the error_code overload, a path that does not exist yet (the usual output) gives false
// rather than an exception.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// The temporary output's name for the signal handler, which removes it when packing is
// interrupted (SIGINT, SIGTERM) and then ends the program as the signal would have.
char interruptedOutput[4096];
// Tells the handler whether interruptedOutput holds a whole name. It is cleared before the buffer
// is rewritten and set after, so the handler never reads a half-copied name.
volatile std::sig_atomic_t haveInterruptedOutput = 0;

// Removes the temporary file, restores the default action and raises the signal again, so the
// process still ends with that signal's usual status.
extern "C" void removeTemporaryOutput(int signal) {
    if (haveInterruptedOutput) std::remove(interruptedOutput);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The temporary output: removed unless committed, so a failure leaves nothing behind.
class TemporaryFile {
public:
    // The handlers are installed first, and each candidate's name is registered before fopen
    // creates it, so an interrupt right after creation still finds the name to remove.
    explicit TemporaryFile(const fs::path& target) {
        std::signal(SIGINT, removeTemporaryOutput);
        std::signal(SIGTERM, removeTemporaryOutput);
        std::random_device device;
        // The seed mixes random_device with the steady clock, so two packers writing beside the
        // same target draw different names.
        std::mt19937_64 random(device() ^
                               static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::path dir = target.parent_path();
        // Up to 100 names are tried; the loop ends as soon as a file is open.
        for (int attempt = 0; attempt < 100 && !file; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(random()));
            // For target out/app.exe this gives out/.app.exe.tmp- followed by 16 hex digits. The
            // file sits in the target's own directory, so the rename in commit stays within that
            // directory.
            fs::path candidate = dir / ("." + target.filename().string() + suffix);
            std::error_code ec;
            // A name that exists is skipped; when existence cannot be checked (ec set), the name
            // is still tried.
            if (fs::exists(candidate, ec)) continue;
            path = candidate;
            const std::string text = path.string();
            // The handler's buffer is 4096 bytes including the terminator, so a longer path is
            // refused before anything is created.
            if (text.size() >= sizeof interruptedOutput) throw PackError("the output path " + text + " is too long");
            haveInterruptedOutput = 0;
            std::memcpy(interruptedOutput, text.c_str(), text.size() + 1);
            haveInterruptedOutput = 1;
            file.reset(std::fopen(path.string().c_str(), "wb"));
            if (!file) throw PackError("cannot create " + path.string() + ": " + std::strerror(errno));
        }
        if (!file) throw PackError("cannot find a free temporary name beside " + target.string());
    }
    // Closes the file first, since write may already have released it. It then disarms the handler
    // and removes the file unless it was committed; removal errors are ignored.
    ~TemporaryFile() {
        file.reset();
        haveInterruptedOutput = 0;
        if (!committed) {
            std::error_code ec;
            fs::remove(path, ec);
        }
    }
    // A copy would share the handle and remove the same path twice.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Writes the pieces in order, copying file spans through one buffer, and fills in the
    // checksum the pieces ask for.
    void write(const Pieces& pieces) {
        // Every byte is added in the order written, and only when the pieces ask for a checksum.
        PeChecksum checksum;
        Bytes buffer;
        for (const Pieces::Part& p : pieces.list()) {
            // In-memory parts are written directly. File-backed parts, such as the archive, are
            // streamed from their path below.
            if (!p.file) {
                if (pieces.wantsChecksum()) checksum.add(p.data, p.size);
                if (std::fwrite(p.data, 1, p.size, file.get()) != p.size) fail();
                continue;
            }
            File in(std::fopen(p.file->path.c_str(), "rb"));
            if (!in) throw PackError("cannot read " + p.file->path + ": " + std::strerror(errno));
            // The 1 MiB buffer is allocated only when the first file-backed part appears.
            buffer.resize(1 << 20);
            for (std::uint64_t left = p.file->size; left;) {
                const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
                if (std::fread(buffer.data(), 1, chunk, in.get()) != chunk)
                    throw PackError("cannot read " + p.file->path + ": it changed while being packed");
                if (pieces.wantsChecksum()) checksum.add(buffer.data(), chunk);
                if (std::fwrite(buffer.data(), 1, chunk, file.get()) != chunk) fail();
                left -= chunk;
            }
            // A byte past the recorded size means the file grew after it was measured. The
            // archive's digest covers only that size, so packing stops.
            if (std::fgetc(in.get()) != EOF)
                throw PackError("cannot read " + p.file->path + ": it changed while being packed");
        }
        // The checksum is known only once every byte is written. writeU32 encodes it into four
        // bytes, which are then written over the field at checksumOffset by seeking back.
        if (pieces.wantsChecksum()) {
            unsigned char field[4];
            writeU32(field, checksum.value());
            if (std::fseek(file.get(), static_cast<long>(pieces.checksumOffset()), SEEK_SET) != 0 ||
                std::fwrite(field, 1, 4, file.get()) != 4)
                fail();
        }
        // Buffered write errors, a full disk among them, may surface only at flush or close, so
        // both are checked. release() hands the FILE to fclose so the destructor does not close it
        // again.
        if (std::fflush(file.get()) != 0) fail();
        if (std::fclose(file.release()) != 0) fail();
    }
    // Permissions are set on the temporary file before the rename, so the output never appears
    // with the default mode.
    void commit(const fs::path& target, fs::perms permissions) {
        std::error_code ec;
        fs::permissions(path, permissions, ec);
        if (ec) throw PackError("cannot set the permissions of " + path.string() + ": " + ec.message());
        // Disarmed before the rename, so an interrupt just after it cannot delete the finished
        // output. It is re-armed on failure, since the temporary file then still exists.
        haveInterruptedOutput = 0;
        fs::rename(path, target, ec);
        if (ec) {
            haveInterruptedOutput = 1;
            throw PackError("cannot rename " + path.string() + " to " + target.string() + ": " + ec.message());
        }
        // Keeps the destructor from removing the path.
        committed = true;
    }

private:
    // Reports errno as left by the failed fwrite, fseek, fflush or fclose.
    [[noreturn]] void fail() { throw PackError("cannot write " + path.string() + ": " + std::strerror(errno)); }

    // The temporary file's own name, which commit renames onto the target.
    fs::path path;
    File file;
    bool committed = false;
};

// Drops what the new resources replace: every "JAVA" resource, the icons when there is a new one,
// and the version information when there is new one.
std::vector<Resource> keptResources(const std::vector<Resource>& existing, bool replaceIcons, bool replaceVersion) {
    // Matching on the type's name, ignoring case, drops every resource of that type whatever its
    // number. A splash image left by an earlier packing does not survive a packing that has none.
    const ResourceName java = ResourceName::name(format::resourceType);
    std::vector<Resource> kept;
    for (const Resource& r : existing) {
        if (sameNameIgnoringCase(r.type, java)) continue;
        // Only numbered types are compared by id. Icons and icon groups are dropped together, so
        // no group is left pointing at a missing icon.
        if (replaceIcons && !r.type.named && (r.type.id == kTypeIcon || r.type.id == kTypeGroupIcon)) continue;
        if (replaceVersion && !r.type.named && r.type.id == kTypeVersion) continue;
        kept.push_back(r);
    }
    return kept;
}

// Either `data` holds the bytes, or `file` names a span that is streamed when the output is
// written; the language is left at Resource's default.
Resource javaResource(int id, ByteView data, const FileSpan* file = nullptr) {
    Resource r;
    r.type = ResourceName::name(format::resourceType);
    r.name = ResourceName::number(static_cast<std::uint32_t>(id));
    r.data = data;
    r.file = file;
    return r;
}

}  // namespace

// The mark is stored reversed and turned around at run time. The result is the byte sequence that
// codeContains looks for in the launcher's code.
std::string launcherMark() {
    std::string mark = "1-REHCNUAL-OLEVRAK)#(@";
    std::reverse(mark.begin(), mark.end());
    return mark;
}

// The scan starts at the last position where a 22-byte record fits and moves backward, so the
// record nearest the end is tried first; with end.size 22 only offset 0 is tried.
bool isZipArchive(ByteView end, std::uint64_t fileSize) {
    constexpr std::size_t kRecord = 22;
    if (end.size < kRecord || end.size > fileSize) return false;
    // The file offset of end's first byte, used to turn positions in `end` into positions in the
    // file.
    const std::uint64_t endStart = fileSize - end.size;
    for (std::size_t at = end.size - kRecord + 1; at-- > 0;) {
        const unsigned char* e = end.data + at;
        if (readU32(e) != 0x06054b50u) continue;
        // The comment length, at offset 20, must fit within the bytes read; a candidate whose
        // comment runs past the end is skipped.
        if (at + kRecord + readU16(e + 20) > end.size) continue;
        const std::uint32_t directorySize = readU32(e + 12);
        const std::uint32_t directoryOffset = readU32(e + 16);
        // Zip64 archives keep the real values elsewhere and mark these fields as all ones.
        if (directoryOffset == 0xffffffffu || directorySize == 0xffffffffu) return true;
        // The central directory's offset and size, from offsets 16 and 12, are checked with fits
        // against the record's own file offset, endStart + at.
        if (fits(directoryOffset, directorySize, endStart + at)) return true;
    }
    return false;
}

std::string configurationValue(ByteView text, const std::string& key) {
    return format::propertyValue(reinterpret_cast<const char*>(text.data), text.size, key);
}

// Read errors already name the file; errors from describeExecutable get the path prefixed here.
std::string showExecutable(const std::string& path) {
    const FileData data = readFile(path, "executable", kMaxLauncher);
    try {
        return "file: " + path + "\n" + describeExecutable(data.view());
    } catch (const PackError& e) {
        throw PackError(path + ": " + e.what());
    }
}

// The order is: check the output, read and check the inputs, extend the configuration, build the
// resources for the launcher's format, then write a temporary file and rename it onto the output.
void pack(const PackOptions& options, std::vector<std::string>& warnings, std::vector<std::string>& notes) {
    const fs::path output(options.output);
    if (output.filename().empty()) throw PackError("the output " + options.output + " names no file");
    // Inputs are compared with the output by file identity, so a different spelling of the same
    // file is caught, for example ./app and app.
    for (const auto& [input, what] : {std::pair{options.launcher, "launcher"},
                                      std::pair{options.config, "configuration"}, std::pair{options.jar, "archive"},
                                      std::pair{options.icon, "icon"}, std::pair{options.splash, "splash image"}})
        if (!input.empty() && sameFile(input, options.output))
            throw PackError("the output " + options.output + " is the " + std::string(what) +
                            " itself; choose another output");

    {
        // Packing replaces the output with a new regular file: a device, a FIFO or a link there
        // would be replaced, not written through.
        std::error_code ec;
        // symlink_status judges a link at the output by itself rather than its target. An output
        // that does not exist passes.
        const fs::file_status existing = fs::symlink_status(output, ec);
        if (!ec && fs::exists(existing) && !fs::is_regular_file(existing))
            throw PackError("the output " + options.output +
                            " exists and is not a regular file (a directory, device, FIFO or symbolic link): "
                            "refusing to replace it");
    }
    const FileData launcher = readFile(options.launcher, "launcher", kMaxLauncher);
    const FileData config = readFile(options.config, "configuration", kMaxConfiguration);
    // The archive stays in its file: only its end is read here, for the ZIP check.
    FileSpan jar{options.jar, 0};
    Bytes jarEnd;
    // readEnd also stores the archive's size in jar.size, which the digest and the copy use later.
    if (!options.jar.empty()) jarEnd = readEnd(options.jar, "archive", jar.size, kZipEndSearch);
    FileData icon;
    if (!options.icon.empty()) icon = readFile(options.icon, "icon", kMaxIcon);
    FileData splashFile;
    ByteView splash;
    std::string splashKind;
    if (!options.splash.empty()) {
        splashFile = readFile(options.splash, "splash image", kMaxSplashImage);
        splash = splashFile.view();
        // An empty kind means the bytes match none of the supported signatures.
        splashKind = imageKind(splash);
        if (splashKind.empty())
            throw PackError("the splash image " + options.splash +
                            " is not a PNG, GIF or JPEG image (it does not start with their signature)");
    }

    // The configuration checks run in order: empty, no '=', a UTF-16 byte-order mark, a NUL byte,
    // then a UTF-8 byte-order mark, which only warns.
    if (config.size == 0) throw PackError("the configuration " + options.config + " is empty");
    if (!std::memchr(config.bytes.get(), '=', config.size))
        throw PackError("the configuration " + options.config + " has no key=value entry");
    const unsigned char* text = config.bytes.get();
    // Checked before the NUL search, so UTF-16 with a byte-order mark gets the specific message.
    // UTF-16 text without one still holds NUL bytes and is caught next.
    if (config.size >= 2 && ((text[0] == 0xff && text[1] == 0xfe) || (text[0] == 0xfe && text[1] == 0xff)))
        throw PackError("the configuration " + options.config +
                        " is UTF-16 text (it starts with a UTF-16 byte-order mark); save it as UTF-8 or ASCII");
    if (const void* nul = std::memchr(text, 0, config.size))
        throw PackError("the configuration " + options.config + " holds a NUL byte (at offset " +
                        std::to_string(static_cast<const unsigned char*>(nul) - text) +
                        "): it is UTF-16 or not text; save it as UTF-8 or ASCII");
    if (config.size >= 3 && text[0] == 0xef && text[1] == 0xbb && text[2] == 0xbf)
        warnings.push_back("the configuration " + options.config +
                           " starts with a UTF-8 byte-order mark: it becomes part of the first key");
    if (!options.jar.empty() && !isZipArchive(ByteView{jarEnd.data(), jarEnd.size()}, jar.size))
        throw PackError("the archive " + options.jar + " is not a JAR (ZIP) file");
    // 0x7fffffff is 2,147,483,647 bytes.
    if (jar.size > 0x7fffffffu) throw PackError("the archive " + options.jar + " is too large (2 GB at most)");
    // The archive's own file name, which its copy gets: an application may read its JAR's name.
    const std::string jarName = options.jar.empty() ? "" : fs::path(options.jar).filename().string();
    if (!options.jar.empty()) {
        std::string why;
        if (!format::archiveNameFits(jarName, why))
            throw PackError("the archive's file name " + jarName + " cannot name its copy: " + why +
                            "; rename the JAR");
    }
    // Read from the configuration as written, before any manifest or runtime entries are added to
    // it.
    const bool embedded = format::embedsArchive(configurationValue(config.view(), format::key::embedArchive));

    // The JAR's manifest fills in what `java -jar` would take from it; the configuration as written
    // stays, with the entries added after it.
    Bytes configuration(config.bytes.get(), config.bytes.get() + config.size);
    Bytes manifestSplash;
    if (!options.jar.empty() && options.readManifest) {
        const std::string from = "the manifest of " + options.jar + ": ";
        // Any PackError from opening the JAR, finding the manifest or reading it becomes a
        // warning, and packing goes on without the manifest's entries.
        try {
            JarFile archive(options.jar);
            if (const ZipEntry* entry = archive.find(kManifestName)) {
                const Bytes manifest = archive.read(*entry, kMaxManifest);
                ManifestDefaults defaults = manifestDefaults(
                    manifestMainAttributes(ByteView{manifest.data(), manifest.size()}), config.view(), embedded);
                if (!defaults.additions.empty()) {
                    // The configuration is never empty here: an empty one was refused above.
                    if (configuration.back() != '\n') configuration.push_back('\n');
                    configuration.insert(configuration.end(), defaults.additions.begin(), defaults.additions.end());
                }
                for (const std::string& note : defaults.notes) notes.push_back("from " + from + note);
                for (const std::string& warning : defaults.warnings) warnings.push_back(from + warning);
                // The manifest's splash image is used only when --splash gave none.
                if (options.splash.empty() && !defaults.splashEntry.empty()) {
                    const std::string what = "its SplashScreen-Image " + defaults.splashEntry;
                    const ZipEntry* image = archive.find(defaults.splashEntry);
                    if (!image) {
                        warnings.push_back(from + what + " is not in the JAR: no splash image");
                    } else {
                        try {
                            manifestSplash = archive.read(*image, kMaxSplashImage);
                            splash = ByteView{manifestSplash.data(), manifestSplash.size()};
                            splashKind = imageKind(splash);
                            if (splashKind.empty()) {
                                warnings.push_back(from + what + " is not a PNG, GIF or JPEG image: no splash image");
                                // Cleared, so no splash resource is packed from an entry that is
                                // not an image.
                                splash = ByteView{};
                            } else {
                                notes.push_back("from " + from + "splash image " + defaults.splashEntry + ", " +
                                                splashKind + ", " + std::to_string(splash.size) +
                                                " bytes (SplashScreen-Image)");
                            }
                        } catch (const PackError& e) {
                            warnings.push_back(from + what + " cannot be read (" + e.what() + "): no splash image");
                        }
                    }
                }
            }
        } catch (const PackError& e) {
            warnings.push_back(from + "cannot be read (" + e.what() + "); nothing is taken from it");
        }
    }
    if (!options.runtime.empty()) {
        const std::string url = options.runtimeUrl;
        if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
            throw PackError("the runtime address " + url + " is not an http:// or https:// address");
        // Each value is written as its own key=value line, so a line break in the address would
        // start another entry.
        if (url.find_first_of("\r\n\\") != std::string::npos)
            throw PackError("the runtime address " + url + " holds a line break or a backslash");
        // The runtime's SHA-256 is computed by reading the whole file, and both keys are appended
        // after everything else.
        const std::string lines = std::string(format::key::runtimeUrl) + "=" + url + "\n" + format::key::runtimeSha256 +
                                  "=" + fileSha256(options.runtime) + "\n";
        if (!configuration.empty() && configuration.back() != '\n') configuration.push_back('\n');
        configuration.insert(configuration.end(), lines.begin(), lines.end());
        notes.push_back("the runtime " + options.runtime + " is downloaded from " + url);
    }
    const ByteView configurationView{configuration.data(), configuration.size()};
    // Checked against the final configuration, so a main class filled in from the manifest counts.
    if (configurationValue(configurationView, format::key::mainClass).empty())
        warnings.push_back("the configuration " + options.config +
                           " sets no mainclassname: the launcher will have no class to start");
    if (embedded && options.jar.empty())
        warnings.push_back("the configuration " + options.config +
                           " sets embedjar=true but no --jar is given: the launcher will find no archive");
    if (!embedded && !options.jar.empty())
        warnings.push_back("the configuration " + options.config +
                           " does not set embedjar=true: the launcher will not use the archive " + options.jar);

    Bytes versionBytes;
    // The version resource is built with the output's file name.
    if (options.version.any()) versionBytes = versionResource(options.version, output.filename().string());

    // PE is tried first; a launcher that is neither PE nor ELF is refused.
    const bool isPe = PeImage::looksLikePe(launcher.view());
    if (!isPe && !NativeImage::looksLikeElf(launcher.view()))
        throw PackError(options.launcher + " is not a Karvelo launcher: neither a Windows nor an ELF executable");

    // The archive's digest travels with it, so that no reader has to compute it.
    const std::string digest =
        options.jar.empty() ? format::sha256Hex(kEmptyZip, sizeof kEmptyZip) : fileDigest(options.jar, jar.size);

    // Holds the output's parts in order; file-backed parts point at jar, and in-memory parts may
    // point at locals of this function. Those locals must outlive the write below.
    Pieces out;
    Bytes iconGroup;
    // Appends the new resources after the kept ones. The archive is given as the FileSpan jar with
    // empty data, so its bytes are streamed from its file when the output is written.
    auto withNew = [&](std::vector<Resource> resources) {
        resources.push_back(javaResource(format::configurationId, configurationView));
        if (!options.jar.empty())
            resources.push_back(javaResource(format::archiveId, ByteView{}, &jar));
        else
            resources.push_back(javaResource(format::archiveId, ByteView{kEmptyZip, sizeof kEmptyZip}));
        resources.push_back(javaResource(
            format::archiveDigestId, ByteView{reinterpret_cast<const unsigned char*>(digest.data()), digest.size()}));
        // A splash resource is added only when an image came from --splash or from the manifest.
        if (splash.size) resources.push_back(javaResource(format::splashImageId, splash));
        if (!jarName.empty())
            resources.push_back(javaResource(
                format::archiveNameId, ByteView{reinterpret_cast<const unsigned char*>(jarName.data()), jarName.size()}));
        return resources;
    };
    try {
        if (isPe) {
            const PeImage image(launcher.view());
            if (!image.codeContains(launcherMark()))
                throw PackError(options.launcher + " is not a Karvelo launcher: it does not carry the launcher mark");
            std::vector<Resource> resources =
                withNew(keptResources(image.readResources(), !options.icon.empty(), !versionBytes.empty()));
            // The new version information has numbered type kTypeVersion, name 1 and language
            // kLanguageEnglishUs.
            if (!versionBytes.empty()) {
                Resource version;
                version.type = ResourceName::number(kTypeVersion);
                version.name = ResourceName::number(1);
                version.language = kLanguageEnglishUs;
                version.data = ByteView{versionBytes.data(), versionBytes.size()};
                resources.push_back(version);
            }
            if (!options.icon.empty()) {
                std::vector<Resource> icons;
                try {
                    // iconGroup is passed in and lives at function scope, until after the write
                    // below.
                    icons = iconResources(icon.view(), iconGroup);
                } catch (const PackError& e) {
                    throw PackError("the icon " + options.icon + ": " + e.what());
                }
                resources.insert(resources.end(), icons.begin(), icons.end());
            }
            // Windows gives a console program its console and lets a command interpreter wait for
            // it; a console application is marked so, with the launcher's own reading of the key.
            const bool console = format::isSet(configurationValue(configurationView, format::key::console));
            image.rebuild(resources, console ? kSubsystemWindowsCui : kSubsystemWindowsGui, out, warnings);
        } else {
            const NativeImage image(launcher.view());
            if (!image.codeContains(launcherMark()))
                throw PackError(options.launcher + " is not a Karvelo launcher: it does not carry the launcher mark");
            // Icons and version information are not placed in an ELF launcher. keptResources is
            // called with both flags false, since there is nothing of either to replace.
            if (!options.icon.empty()) warnings.push_back("the native launcher has no icon; --icon is ignored");
            if (!versionBytes.empty())
                warnings.push_back("the native launcher has no version information; the version options are ignored");
            image.rebuild(withNew(keptResources(image.readResources(), false, false)), out);
        }
    } catch (const PackError& e) {
        // Every message names its file: the icon's already do, the launcher's get its path here.
        const std::string message = e.what();
        // Messages already starting with the launcher's path or with "the icon " pass through
        // unchanged. Others are prefixed, so "bad header" becomes "launcher.exe: bad header".
        if (message.rfind(options.launcher, 0) == 0 || message.rfind("the icon ", 0) == 0) throw;
        throw PackError(options.launcher + ": " + message);
    }

    std::error_code ec;
    // If the launcher's permissions cannot be read, commit falls back to owner read and write.
    const fs::perms permissions = fs::status(options.launcher, ec).permissions();
    // Created only after every check has passed, so an earlier failure leaves nothing behind.
    TemporaryFile temporary(output);
    // Example: a launcher with mode 4755 gives an output with mode 0755; the set-uid bit is
    // dropped and owner write is added.
    temporary.write(out);
    // The launcher's set-uid and set-gid bits are not passed on: the output is a new program.
    temporary.commit(output, ec ? fs::perms::owner_read | fs::perms::owner_write
                                : (permissions | fs::perms::owner_write) &
                                      ~(fs::perms::set_uid | fs::perms::set_gid | fs::perms::sticky_bit));
}

}  // namespace pack
