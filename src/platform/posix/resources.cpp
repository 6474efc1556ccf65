// POSIX resources: the trailer appended to the executable file (layout in docs/resource-layout.md).
// The resources' region is mapped, not read, so that a start that only needs the archive's size and
// digest (its copy already made by an earlier run) does not read the archive's bytes.
#include "platform/resources.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "format/native_trailer.h"
#include "platform/resource_seam.h"

namespace platform {

namespace {

struct Entry {
    std::string type;
    std::int32_t id;
    std::uint64_t offset;  // into `data`, which starts at imageSize
    std::uint64_t size;
};

struct ModuleResources {
    const unsigned char* data = nullptr;  // the file from imageSize up to tableOffset
    std::uint64_t dataOffset = 0;         // where `data` starts in the file
    std::uint64_t dataSize = 0;
    std::vector<Entry> entries;
};

bool readAt(int fd, std::uint64_t offset, unsigned char* buffer, std::uint64_t size) {
    while (size > 0) {
        const ssize_t got = pread(fd, buffer, size, static_cast<off_t>(offset));
        if (got <= 0) {
            return false;
        }
        buffer += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::uint64_t>(got);
    }
    return true;
}

// The file's bytes [offset, offset + size), kept for the rest of the process: mapped read-only
// (pages are read when first touched), else read into memory; nullptr when neither works.
const unsigned char* keepBytes(int fd, std::uint64_t offset, std::uint64_t size) {
    if (size == 0) {
        static const unsigned char none = 0;
        return &none;
    }
    const long page = sysconf(_SC_PAGESIZE);
    const std::uint64_t start = page > 0 ? offset - offset % static_cast<std::uint64_t>(page) : offset;
    void* mapped = mmap(nullptr, size + (offset - start), PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
    if (mapped != MAP_FAILED) {
        return static_cast<const unsigned char*>(mapped) + (offset - start);
    }
    static std::vector<unsigned char> read;
    read.resize(size);
    return readAt(fd, offset, read.data(), size) ? read.data() : nullptr;
}

// Any fault in the trailer or the table means: no resources at all.
ModuleResources readModuleResources(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || status.st_size < static_cast<off_t>(format::trailerSize)) {
        return {};
    }
    const std::uint64_t fileSize = static_cast<std::uint64_t>(status.st_size);
    unsigned char last[format::trailerSize];
    format::Trailer trailer;
    if (!readAt(fd, fileSize - format::trailerSize, last, sizeof last) ||
        format::decodeTrailer(last, fileSize, trailer) != format::TrailerFault::none) {
        return {};
    }
    std::vector<unsigned char> table(fileSize - format::trailerSize - trailer.tableOffset);
    std::vector<format::TrailerEntry> entries;
    if (!readAt(fd, trailer.tableOffset, table.data(), table.size()) ||
        format::decodeTrailerEntries(table.data(), table.size(), trailer, entries) != format::TrailerFault::none) {
        return {};
    }
    ModuleResources result;
    for (format::TrailerEntry& entry : entries) {
        // A resource's size must fit ResourceBytes.
        if (entry.size > UINT32_MAX) {
            return {};
        }
        result.entries.push_back(Entry{std::move(entry.type), static_cast<std::int32_t>(entry.id),
                                       entry.offset - trailer.imageSize, entry.size});
    }
    result.dataOffset = trailer.imageSize;
    result.dataSize = trailer.tableOffset - trailer.imageSize;
    result.data = keepBytes(fd, result.dataOffset, result.dataSize);
    if (result.data == nullptr) {
        return {};
    }
    return result;
}

// Read once, on first use, and kept to the end of the process.
const ModuleResources& moduleResources() {
    static const ModuleResources resources = [] {
        ModuleResources read;
        const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            read = readModuleResources(fd);
            ::close(fd);
        }
        return read;
    }();
    return resources;
}

}  // namespace

std::optional<ResourceBytes> findResource(const std::string& type, int id) {
    if (const auto chosen = detail::findTestResource(type, id)) {
        return *chosen;
    }
    const ModuleResources& resources = moduleResources();
    for (const Entry& entry : resources.entries) {
        if (entry.type == type && entry.id == id) {
            return ResourceBytes{resources.data + entry.offset, static_cast<std::uint32_t>(entry.size)};
        }
    }
    return std::nullopt;
}

bool writeResourceBytes(OutputFile& file, const unsigned char* data, std::size_t size) {
#ifdef __linux__
    const ModuleResources& resources = moduleResources();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(resources.data);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(data);
    if (file.isOpen() && resources.data != nullptr && at >= start && at - start <= resources.dataSize &&
        size <= resources.dataSize - (at - start)) {
        // /proc/self/exe opens the file this process runs, even when its path now names another.
        const Descriptor source(open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
        loff_t offset = static_cast<loff_t>(resources.dataOffset + (at - start));
        while (source.valid() && size > 0) {
            const ssize_t copied = copy_file_range(source.get(), &offset, file.nativeHandle().get(), nullptr, size, 0);
            if (copied < 0 && errno == EINTR) {
                continue;
            }
            // Not supported here (an old kernel, another file system): the rest is written from memory.
            if (copied <= 0) {
                break;
            }
            data += copied;
            size -= static_cast<std::size_t>(copied);
        }
    }
#endif
    return file.writeAll(data, size);
}

void setTestResource(const std::string& type, int id, std::optional<std::string> bytes) {
    detail::setTestResource(type, id, std::move(bytes));
}

void resetTestResources() { detail::resetTestResources(); }

}  // namespace platform
