// The embedded archive's one copy of the run.
#include <cstdint>

#include "config/resource_manager.h"
#include "format/archive_name.h"
#include "format/resource_ids.h"
#include "platform/conventions.h"
#include "platform/resources.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

bool ResourceManager::makeArchiveCopy(std::string& why) {
    // The packer's digest saves reading the whole archive; without it the copy computes its own.
    std::string digest;
    if (const std::optional<platform::ResourceBytes> stored = platform::findResource(category, format::archiveDigestId)) {
        digest.assign(reinterpret_cast<const char*>(stored->data), stored->size);
    }
    // The copy has the archive's own name, as an application that reads its JAR's name expects.
    std::string name = format::defaultArchiveName;
    if (const std::optional<platform::ResourceBytes> stored = platform::findResource(category, format::archiveNameId)) {
        const std::string given(reinterpret_cast<const char*>(stored->data), stored->size);
        std::string refused;
        if (!format::archiveNameFits(given, refused)) {
            trace("Archive name refused (" + refused + "): " + given);
        } else {
            name = given;
        }
    }
    return archiveCopy.make(jarData, jarSize, digest, ArchiveCopy::systemPlaces(), name, "Archive copy", why);
}
