// Packing a launcher: read the inputs, check them, rebuild the executable, write it atomically.
#include "packer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "format/properties_text.h"
#include "format/resource_ids.h"
#include "icon_file.h"
#include "native_image.h"
#include "pe_image.h"
#include "resources.h"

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
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    ByteView view() const { return ByteView{bytes.get(), size}; }
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

FileData readFile(const std::string& path, const std::string& what) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw PackError("cannot read the " + what + " " + path + ": it is a directory");
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) throw PackError("cannot read the " + what + " " + path + ": " + std::strerror(errno));
    const auto size = fs::file_size(path, ec);
    if (ec) throw PackError("cannot read the " + what + " " + path + ": " + ec.message());
    FileData data;
    data.size = static_cast<std::size_t>(size);
    data.bytes.reset(new unsigned char[data.size ? data.size : 1]);
    if (std::fread(data.bytes.get(), 1, data.size, f.get()) != data.size || std::fgetc(f.get()) != EOF)
        throw PackError("cannot read the " + what + " " + path + ": it changed while being read");
    return data;
}

// The size of a file and its last `count` bytes (fewer when the file is shorter).
Bytes readEnd(const std::string& path, const std::string& what, std::uint64_t& size, std::size_t count) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw PackError("cannot read the " + what + " " + path + ": it is a directory");
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) throw PackError("cannot read the " + what + " " + path + ": " + std::strerror(errno));
    size = fs::file_size(path, ec);
    if (ec) throw PackError("cannot read the " + what + " " + path + ": " + ec.message());
    Bytes end(static_cast<std::size_t>(std::min<std::uint64_t>(size, count)));
    if (std::fseek(f.get(), -static_cast<long>(end.size()), SEEK_END) != 0 ||
        std::fread(end.data(), 1, end.size(), f.get()) != end.size())
        throw PackError("cannot read the " + what + " " + path + ": " + std::strerror(errno));
    return end;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// The temporary output: removed unless committed, so a failure leaves nothing behind.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& target) {
        std::random_device device;
        std::mt19937_64 random(device() ^
                               static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::path dir = target.parent_path();
        for (int attempt = 0; attempt < 100 && !file; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(random()));
            fs::path candidate = dir / ("." + target.filename().string() + suffix);
            std::error_code ec;
            if (fs::exists(candidate, ec)) continue;
            path = candidate;
            file.reset(std::fopen(path.string().c_str(), "wb"));
            if (!file) throw PackError("cannot create " + path.string() + ": " + std::strerror(errno));
        }
        if (!file) throw PackError("cannot find a free temporary name beside " + target.string());
    }
    ~TemporaryFile() {
        file.reset();
        if (!committed) {
            std::error_code ec;
            fs::remove(path, ec);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Writes the pieces in order, copying file spans through one buffer, and fills in the
    // checksum the pieces ask for.
    void write(const Pieces& pieces) {
        PeChecksum checksum;
        Bytes buffer;
        for (const Pieces::Part& p : pieces.list()) {
            if (!p.file) {
                if (pieces.wantsChecksum()) checksum.add(p.data, p.size);
                if (std::fwrite(p.data, 1, p.size, file.get()) != p.size) fail();
                continue;
            }
            File in(std::fopen(p.file->path.c_str(), "rb"));
            if (!in) throw PackError("cannot read " + p.file->path + ": " + std::strerror(errno));
            buffer.resize(1 << 20);
            for (std::uint64_t left = p.file->size; left;) {
                const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
                if (std::fread(buffer.data(), 1, chunk, in.get()) != chunk)
                    throw PackError("cannot read " + p.file->path + ": it changed while being packed");
                if (pieces.wantsChecksum()) checksum.add(buffer.data(), chunk);
                if (std::fwrite(buffer.data(), 1, chunk, file.get()) != chunk) fail();
                left -= chunk;
            }
            if (std::fgetc(in.get()) != EOF)
                throw PackError("cannot read " + p.file->path + ": it changed while being packed");
        }
        if (pieces.wantsChecksum()) {
            unsigned char field[4];
            writeU32(field, checksum.value());
            if (std::fseek(file.get(), static_cast<long>(pieces.checksumOffset()), SEEK_SET) != 0 ||
                std::fwrite(field, 1, 4, file.get()) != 4)
                fail();
        }
        if (std::fflush(file.get()) != 0) fail();
        if (std::fclose(file.release()) != 0) fail();
    }
    void commit(const fs::path& target, fs::perms permissions) {
        std::error_code ec;
        fs::permissions(path, permissions, ec);
        if (ec) throw PackError("cannot set the permissions of " + path.string() + ": " + ec.message());
        fs::rename(path, target, ec);
        if (ec) throw PackError("cannot rename " + path.string() + " to " + target.string() + ": " + ec.message());
        committed = true;
    }

private:
    [[noreturn]] void fail() { throw PackError("cannot write " + path.string() + ": " + std::strerror(errno)); }

    fs::path path;
    File file;
    bool committed = false;
};

// Drops what the new resources replace: every "JAVA" resource, and the icons when there is a new one.
std::vector<Resource> keptResources(const std::vector<Resource>& existing, bool replaceIcons) {
    const ResourceName java = ResourceName::name(format::resourceType);
    std::vector<Resource> kept;
    for (const Resource& r : existing) {
        if (sameNameIgnoringCase(r.type, java)) continue;
        if (replaceIcons && !r.type.named && (r.type.id == kTypeIcon || r.type.id == kTypeGroupIcon)) continue;
        kept.push_back(r);
    }
    return kept;
}

Resource javaResource(int id, ByteView data, const FileSpan* file = nullptr) {
    Resource r;
    r.type = ResourceName::name(format::resourceType);
    r.name = ResourceName::number(static_cast<std::uint32_t>(id));
    r.data = data;
    r.file = file;
    return r;
}

}  // namespace

std::string launcherMark() {
    std::string mark = "1-REHCNUAL-OLEVRAK)#(@";
    std::reverse(mark.begin(), mark.end());
    return mark;
}

bool isZipArchive(ByteView end, std::uint64_t fileSize) {
    constexpr std::size_t kRecord = 22;
    if (end.size < kRecord || end.size > fileSize) return false;
    const std::uint64_t endStart = fileSize - end.size;
    for (std::size_t at = end.size - kRecord + 1; at-- > 0;) {
        const unsigned char* e = end.data + at;
        if (readU32(e) != 0x06054b50u) continue;
        if (at + kRecord + readU16(e + 20) > end.size) continue;
        const std::uint32_t directorySize = readU32(e + 12);
        const std::uint32_t directoryOffset = readU32(e + 16);
        // Zip64 archives keep the real values elsewhere and mark these fields as all ones.
        if (directoryOffset == 0xffffffffu || directorySize == 0xffffffffu) return true;
        if (fits(directoryOffset, directorySize, endStart + at)) return true;
    }
    return false;
}

std::string configurationValue(ByteView text, const std::string& key) {
    const char* data = reinterpret_cast<const char*>(text.data);
    std::size_t position = 0;
    std::string value;
    while (position < text.size) {
        format::PropertyEntry entry = format::readProperty(data, text.size, position);
        if (entry.key == key) value = std::move(entry.value);
    }
    return value;
}

void pack(const PackOptions& options, std::vector<std::string>& warnings) {
    const fs::path output(options.output);
    if (output.filename().empty()) throw PackError("the output " + options.output + " names no file");
    for (const auto& [input, what] :
         {std::pair{options.launcher, "launcher"}, std::pair{options.config, "configuration"},
          std::pair{options.jar, "archive"}, std::pair{options.icon, "icon"}})
        if (!input.empty() && sameFile(input, options.output))
            throw PackError("the output " + options.output + " is the " + std::string(what) +
                            " itself; choose another output");

    const FileData launcher = readFile(options.launcher, "launcher");
    const FileData config = readFile(options.config, "configuration");
    // The archive stays in its file: only its end is read here, for the ZIP check.
    FileSpan jar{options.jar, 0};
    Bytes jarEnd;
    if (!options.jar.empty()) jarEnd = readEnd(options.jar, "archive", jar.size, kZipEndSearch);
    FileData icon;
    if (!options.icon.empty()) icon = readFile(options.icon, "icon");

    if (config.size == 0) throw PackError("the configuration " + options.config + " is empty");
    if (!std::memchr(config.bytes.get(), '=', config.size))
        throw PackError("the configuration " + options.config + " has no key=value entry");
    if (config.size > 0x7fffffffu) throw PackError("the configuration " + options.config + " is too large");
    if (!options.jar.empty() && !isZipArchive(ByteView{jarEnd.data(), jarEnd.size()}, jar.size))
        throw PackError("the archive " + options.jar + " is not a JAR (ZIP) file");
    if (jar.size > 0x7fffffffu) throw PackError("the archive " + options.jar + " is too large (2 GB at most)");
    const bool embedded = configurationValue(config.view(), "embedjar") == "true";
    if (embedded && options.jar.empty())
        warnings.push_back("the configuration " + options.config +
                           " sets embedjar=true but no --jar is given: the launcher will find no archive");
    if (!embedded && !options.jar.empty())
        warnings.push_back("the configuration " + options.config +
                           " does not set embedjar=true: the launcher will not use the archive " + options.jar);

    const bool isPe = PeImage::looksLikePe(launcher.view());
    if (!isPe && !NativeImage::looksLikeElf(launcher.view()))
        throw PackError(options.launcher + " is not a Karvelo launcher: neither a Windows nor an ELF executable");

    Pieces out;
    Bytes iconGroup;
    auto withNew = [&](std::vector<Resource> resources) {
        resources.push_back(javaResource(format::configurationId, config.view()));
        if (!options.jar.empty())
            resources.push_back(javaResource(format::archiveId, ByteView{}, &jar));
        else
            resources.push_back(javaResource(format::archiveId, ByteView{kEmptyZip, sizeof kEmptyZip}));
        return resources;
    };
    try {
        if (isPe) {
            const PeImage image(launcher.view());
            if (!image.codeContains(launcherMark()))
                throw PackError(options.launcher + " is not a Karvelo launcher: it does not carry the launcher mark");
            std::vector<Resource> resources = withNew(keptResources(image.readResources(), !options.icon.empty()));
            if (!options.icon.empty()) {
                std::vector<Resource> icons;
                try {
                    icons = iconResources(icon.view(), iconGroup);
                } catch (const PackError& e) {
                    throw PackError("the icon " + options.icon + ": " + e.what());
                }
                resources.insert(resources.end(), icons.begin(), icons.end());
            }
            image.rebuild(resources, out, warnings);
        } else {
            const NativeImage image(launcher.view());
            if (!image.codeContains(launcherMark()))
                throw PackError(options.launcher + " is not a Karvelo launcher: it does not carry the launcher mark");
            if (!options.icon.empty()) warnings.push_back("the native launcher has no icon; --icon is ignored");
            image.rebuild(withNew(keptResources(image.readResources(), false)), out);
        }
    } catch (const PackError& e) {
        const std::string text = e.what();
        if (text.rfind("damaged", 0) == 0) throw PackError(options.launcher + ": " + text);
        throw;
    }

    std::error_code ec;
    const fs::perms permissions = fs::status(options.launcher, ec).permissions();
    TemporaryFile temporary(output);
    temporary.write(out);
    temporary.commit(output,
                     ec ? fs::perms::owner_read | fs::perms::owner_write : permissions | fs::perms::owner_write);
}

}  // namespace pack
