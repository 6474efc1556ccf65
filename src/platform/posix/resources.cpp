// POSIX resources: the trailer appended to the executable file (layout in docs/resource-layout.md).
#include "platform/resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/resource_seam.h"

namespace platform {

namespace {

constexpr std::uint64_t trailerSize = 32;
constexpr char magic[] = {'K', 'A', 'R', 'V', 'R', 'E', 'S', '1'};
constexpr std::uint32_t formatVersion = 1;
// typeLength (2) + id (4) + offset (8) + size (8), without the type name.
constexpr std::uint64_t entryFixedSize = 22;

struct Entry {
    std::string type;
    std::int32_t id;
    std::uint64_t offset;  // into `data`, which starts at imageSize
    std::uint64_t size;
};

struct ModuleResources {
    std::vector<unsigned char> data;  // the file from imageSize up to tableOffset
    std::vector<Entry> entries;
};

std::uint64_t readLittleEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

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

// Any fault in the trailer or the table means: no resources at all.
ModuleResources readModuleResources(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || status.st_size < static_cast<off_t>(trailerSize)) {
        return {};
    }
    const std::uint64_t fileSize = static_cast<std::uint64_t>(status.st_size);
    unsigned char trailer[trailerSize];
    if (!readAt(fd, fileSize - trailerSize, trailer, trailerSize) ||
        std::memcmp(trailer + 24, magic, sizeof magic) != 0 ||
        readLittleEndian(trailer + 20, 4) != formatVersion) {
        return {};
    }
    const std::uint64_t imageSize = readLittleEndian(trailer, 8);
    const std::uint64_t tableOffset = readLittleEndian(trailer + 8, 8);
    const std::uint64_t count = readLittleEndian(trailer + 16, 4);
    const std::uint64_t tableEnd = fileSize - trailerSize;
    if (imageSize > tableOffset || tableOffset > tableEnd || count > (tableEnd - tableOffset) / entryFixedSize) {
        return {};
    }
    std::vector<unsigned char> table(tableEnd - tableOffset);
    if (!readAt(fd, tableOffset, table.data(), table.size())) {
        return {};
    }
    ModuleResources result;
    std::uint64_t position = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (table.size() - position < 2) {
            return {};
        }
        const std::uint64_t typeLength = readLittleEndian(&table[position], 2);
        position += 2;
        if (table.size() - position < typeLength + entryFixedSize - 2) {
            return {};
        }
        Entry entry;
        entry.type.assign(reinterpret_cast<const char*>(&table[position]), typeLength);
        position += typeLength;
        entry.id = static_cast<std::int32_t>(static_cast<std::uint32_t>(readLittleEndian(&table[position], 4)));
        const std::uint64_t offset = readLittleEndian(&table[position + 4], 8);
        entry.size = readLittleEndian(&table[position + 12], 8);
        position += entryFixedSize - 2;
        if (offset < imageSize || offset > tableOffset || entry.size > tableOffset - offset ||
            entry.size > UINT32_MAX) {
            return {};
        }
        entry.offset = offset - imageSize;
        result.entries.push_back(std::move(entry));
    }
    result.data.resize(tableOffset - imageSize);
    if (!readAt(fd, imageSize, result.data.data(), result.data.size())) {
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
            return ResourceBytes{resources.data.data() + entry.offset, static_cast<std::uint32_t>(entry.size)};
        }
    }
    return std::nullopt;
}

void setTestResource(const std::string& type, int id, std::optional<std::string> bytes) {
    detail::setTestResource(type, id, std::move(bytes));
}

void resetTestResources() {
    detail::resetTestResources();
}

}  // namespace platform
