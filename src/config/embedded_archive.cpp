// The embedded archive's temporary copies and the class path resolved against the executable's directory.
#include <cstdint>

#include "config/resource_manager.h"
#include "platform/conventions.h"
#include "platform/files.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

bool ResourceManager::isJarEmbedded() const {
    return getProperty("embedjar") == "true";
}

std::string ResourceManager::saveJarInTempFile() {
    if (!isJarEmbedded()) {
        return "";
    }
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
