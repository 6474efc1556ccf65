// A stand-in launcher for the packing tests: it carries the launcher mark and reads its own
// resources back through the launcher's resource service and configuration store.
// Usage: pack_probe <directory>; writes there 103.bin / 102.bin (or 103.absent / 102.absent),
// store.txt with what the configuration store saw, jar-copy.jar, the store's archive copy, and
// vm-options.txt, the options a 1.2+ VM would get, one a line.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "format/resource_ids.h"
#include "launch/launch_plan.h"
#include "platform/environment.h"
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
    // The archive's copy goes below the probe's directory, not into the user's.
    for (const char* name : {"LOCALAPPDATA", "XDG_CACHE_HOME"}) {
        platform::setEnvironmentVariable(name, dir + "cache");
    }
    for (int id : {format::configurationId, format::archiveId}) {
        const auto resource = platform::findResource(format::resourceType, id);
        if (resource)
            writeFile(dir + std::to_string(id) + ".bin",
                      std::string(reinterpret_cast<const char*>(resource->data), resource->size));
        else
            writeFile(dir + std::to_string(id) + ".absent", "");
    }
    ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
    const Configuration config = readConfiguration(store);
    writeFile(dir + "store.txt", "mainclassname=" + config.mainClass +
                                     "\nembedded=" + (config.embedsArchive ? "true" : "false") +
                                     "\nlastError=" + store.getLastError() + "\n");
    // Made before the plan, as the launcher does; none when the configuration does not embed the archive.
    std::string reason;
    if (config.embedsArchive && !store.makeArchiveCopy(reason)) {
        writeFile(dir + "copy-failure.txt", reason + "\n");
    }
    const LaunchPlan plan =
        LaunchPlan::make(config, store, LaunchRequest{"probe", SpawnType::inProcess, VmGeneration::vm12Plus, ""});
    const JniOptions vmOptions(plan);
    std::string options;
    for (const std::string& text : vmOptions.texts()) options += text + "\n";
    writeFile(dir + "vm-options.txt", options);
    if (!plan.archiveCopy.empty()) {
        std::ifstream in(plan.archiveCopy, std::ios::binary);
        writeFile(dir + "jar-copy.jar", std::string(std::istreambuf_iterator<char>(in), {}));
    }
    return 0;
}
