// The embedded archive's temporary copies.
#include <cstdint>

#include "config/resource_manager.h"
#include "platform/conventions.h"
#include "platform/files.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

std::string ResourceManager::saveJarInTempFile() {
    FileTools::TempFile temp = FileTools::createTempFile(".jar");
    trace("Created temporary filename to hold the jar (" + temp.path + ")");
    if (temp.file.isOpen()) {
        writeJarCopy(temp.file, temp.path);
    }
    return temp.path;
}

void ResourceManager::saveJarInFile(const std::string& path) {
    platform::OutputFile file = platform::createOrTruncateFile(path);
    if (file.isOpen()) {
        writeJarCopy(file, path);
    }
}

void ResourceManager::writeJarCopy(platform::OutputFile& file, const std::string& path) {
    // With the archive resource missing the copy is empty.
    bool complete = file.writeAll(jarData, jarSize);
    complete = file.close() && complete;
    if (!complete) {
        // A VM must never read a damaged archive.
        platform::deleteFile(path);
        trace("Could not write the whole jar, deleted " + path);
        return;
    }
    temporaryFiles.push_back(path);
}
