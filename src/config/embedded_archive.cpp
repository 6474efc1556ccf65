// The embedded archive's copy and the class path resolved against the executable's directory.
#include <cstdint>

#include "config/resource_manager.h"
#include "format/resource_ids.h"
#include "platform/conventions.h"
#include "platform/resources.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

bool ResourceManager::isJarEmbedded() const {
    return getProperty("embedjar") == "true";
}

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

std::vector<std::string> ResourceManager::getClassPathElements() const {
    const std::string base = FileTools::concPath(FileTools::getExecutableDirectory(), getProperty("currentdir"));
    std::vector<std::string> entries = StringTools::split(getProperty("classpath"), ";", "", false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i] = FileTools::concPath(base, entries[i]);
        trace("ClassPath element " + StringTools::toString(static_cast<std::int32_t>(i)) + "=" + entries[i]);
    }
    return entries;
}

std::string ResourceManager::getClassPathText() const {
    return StringTools::joinTerminated(getClassPathElements(), platform::classPathSeparator);
}
