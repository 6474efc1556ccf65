// Resources of the own executable: the bytes of a resource given by type and numeric id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"

namespace platform {

// A resource's bytes. They stay valid, unchanged, until the process ends.
struct ResourceBytes {
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
};

// The resource (type, id) of the running executable; nullopt when it has none.
// Windows: the module's PE resource named "#<id>" of that type. POSIX: the resource trailer
// appended to the executable file (docs/resource-layout.md).
std::optional<ResourceBytes> findResource(const std::string& type, int id);

// Writes `size` bytes from `data` to `file`, like file.writeAll. Bytes of the executable's own
// resources are copied file to file by the kernel where it can (POSIX): a large archive's pages are
// then not faulted into the process one by one first, which took three times as long as the copy.
[[nodiscard]] bool writeResourceBytes(OutputFile& file, const unsigned char* data, std::size_t size);

// Test seam. A test program carries no resources of its own, so tests choose them here:
//
//     platform::setTestResource("JAVA", 103, "mainclassname=Main\n");   // present with these bytes
//     platform::setTestResource("JAVA", 102, std::nullopt);             // explicitly absent
//     ResourceManager store("JAVA", 103, 102);                           // reads the chosen bytes
//     platform::resetTestResources();                                    // back to the real module
//
// From the first setTestResource until resetTestResources, findResource answers from the test
// resources only: every (type, id) not set, or set to nullopt, is absent. The bytes handed out
// stay valid for the rest of the process, also after a reset or a new set of the same id, so a
// store built on them may outlive the test that chose them.
void setTestResource(const std::string& type, int id, std::optional<std::string> bytes);
void resetTestResources();

}  // namespace platform
