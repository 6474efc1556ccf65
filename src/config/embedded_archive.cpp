// The embedded archive's one copy of the run.
#include <cstdint>

#include "config/resource_manager.h"
#include "format/resource_ids.h"
#include "platform/conventions.h"
#include "platform/resources.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

bool ResourceManager::makeArchiveCopy(std::string& reason) {
    // The packer's digest saves reading the whole archive; without it the copy computes its own.
    std::string digest;
    if (const std::optional<platform::ResourceBytes> stored = platform::findResource(category, format::archiveDigestId)) {
        digest.assign(reinterpret_cast<const char*>(stored->data), stored->size);
    }
    archiveCopy = ArchiveCopy::make(jarData, jarSize, digest, ArchiveCopy::systemPlaces());
    reason = archiveCopy.failure();
    return archiveCopy.ready();
}
