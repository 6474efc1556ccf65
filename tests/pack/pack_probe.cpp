// A stand-in launcher for the packing tests: it carries the launcher mark and reads its own
// resources back through the launcher's resource service and configuration store.
// Usage: pack_probe <directory>; writes there 103.bin / 102.bin (or 103.absent / 102.absent),
// store.txt with what the configuration store saw, and jar-copy.jar, the store's archive copy.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "config/resource_manager.h"
#include "format/resource_ids.h"
#include "platform/resources.h"

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pack_probe <directory>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    for (int id : {format::configurationId, format::archiveId}) {
        const auto resource = platform::findResource(format::resourceType, id);
        if (resource)
            writeFile(dir + std::to_string(id) + ".bin",
                      std::string(reinterpret_cast<const char*>(resource->data), resource->size));
        else
            writeFile(dir + std::to_string(id) + ".absent", "");
    }
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    writeFile(dir + "store.txt", "mainclassname=" + store.getMainClass() +
                                     "\nembedded=" + (store.isJarEmbedded() ? "true" : "false") +
                                     "\nlastError=" + store.getLastError() + "\n");
    const std::string copy = store.saveJarInTempFile();
    if (!copy.empty()) {
        std::ifstream in(copy, std::ios::binary);
        writeFile(dir + "jar-copy.jar", std::string(std::istreambuf_iterator<char>(in), {}));
    }
    return 0;
}
