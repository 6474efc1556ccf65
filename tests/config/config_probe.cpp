// Reads its own resources back through the launcher's resource service, configuration store and
// launch plan and prints what it saw, one fact a line; packed by karvelo_add_launcher for tests/config/readback.sh.
// Usage: config_probe [temporary directory]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "format/resource_ids.h"
#include "launch/launch_plan.h"
#include "platform/console.h"
#include "platform/conventions.h"
#include "platform/environment.h"
#include "platform/resources.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace {

// Released at exit, like the launcher's own store, so that its archive copies go then.
std::unique_ptr<ResourceManager> store;

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    // Set here rather than by the caller: Wine gives a program the prefix's own TMP and TEMP.
    if (argc > 1) {
        for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
            platform::setEnvironmentVariable(name, std::string(argv[1]));
        }
    }
    // The user's directory for the archive's copy.
    if (argc > 2) {
        for (const char* name : {"LOCALAPPDATA", "XDG_CACHE_HOME"}) {
            platform::setEnvironmentVariable(name, std::string(argv[2]));
        }
    }
    std::string archive;
    for (int id : {format::configurationId, format::archiveId}) {
        const auto resource = platform::findResource(format::resourceType, id);
        say("resource " + std::to_string(id) + ": " +
            (resource ? std::to_string(resource->size) + " bytes" : "absent"));
        if (resource && id == format::archiveId) {
            archive.assign(reinterpret_cast<const char*>(resource->data), resource->size);
        }
    }
    std::atexit([] { store.reset(); });
    store = std::make_unique<ResourceManager>(format::resourceType, format::configurationId, format::archiveId);
    // Read before the trace console exists, as the launcher does.
    const Configuration configuration = readConfiguration(*store);

    // Trace lines go to standard output, each as "trace: <line>".
    std::string pending;
    platform::setConsoleTestSeam(
        [&pending](const std::string& bytes) {
            pending += bytes;
            for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos; pending.erase(0, end + 2)) {
                say("trace: " + pending.substr(0, end));
            }
        },
        [] {});
    globalTraceConsole = std::make_unique<TraceConsole>();

    say("lastError=" + store->getLastError());
    say("mainclass=" + configuration.mainClass);
    say("currentDirectory=" + configuration.baseDirectory);
    say("executableDirectory=" + FileTools::getExecutableDirectory());
    say("executableFileName=" + FileTools::getExecutableFileName());
    say("computerName=" + FileTools::getComputerName());
    store->traceConfiguration(configuration.baseDirectory);
    for (const JavaProperty& property : configuration.javaProperties) {
        say("javaproperty " + property.getName() + "=" + property.getValue());
    }
    const LaunchPlan plan =
        LaunchPlan::make(configuration, *store, {"probe", SpawnType::childProcess, VmGeneration::vm12Plus, ""});
    say("classpath=" + StringTools::joinTerminated(plan.classPath, platform::classPathSeparator));
    // Made twice: the second finds the first's copy.
    for (int i = 0; i < 2; ++i) {
        std::string reason;
        if (!configuration.embedsArchive) {
            say("copy: none");
        } else if (!store->makeArchiveCopy(reason)) {
            say("copy: failed: " + reason);
        } else {
            const std::string copy = store->archiveCopyPath();
            say("copy: " + copy + (readFile(copy) == archive && FileTools::fileExists(copy) ? " holds the archive" : " differs"));
        }
    }
    globalTraceConsole.reset();
    platform::setConsoleTestSeam(nullptr, nullptr);
    std::fflush(stdout);
    return 0;
}
