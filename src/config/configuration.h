// The configuration as the launcher uses it: every key read once from the store into one value, with
// the reading rules of format/configuration_keys.h and the variables replaced. The driver reads it
// once and hands it to the search and the launches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/resource_manager.h"
#include "support/version_number.h"

struct Configuration {
    std::string mainClass;  // mainclassname, as written
    // arguments: the argument text, as configured; the driver replaces it with the command-line tail.
    std::string arguments;
    // classpath: the ";"-separated entries, each relative one joined to the executable's
    // directory and currentdir, an absolute one as written.
    std::vector<std::string> classPath;
    bool embedsArchive = false;  // embedjar is "true"

    // currentdir as written: the driver makes it the process's current directory.
    std::string currentDirectory;
    // The executable's directory joined with currentdir (the executable's directory when unset); ""
    // when the store has no archive resource.
    std::string baseDirectory;

    std::string bundledVm;                    // bundledvm as written: relative to the base directory; "" for none
    std::string searchOrder;                  // jvmsearch as written; "" for the default order
    VersionNumber minVersion;                 // minversion; unset (invalid) when empty or unreadable
    std::string minVersionText;               // minversion as written, as the user is told it
    VersionNumber maxVersion;                 // maxversion; unset (invalid) when empty or unreadable
    // How many parts maxversion gives (1 to 3): it admits every version that begins with them.
    int maxVersionParts = 3;
    std::optional<std::int32_t> maxHeap;      // maxheap in bytes; absent when not configured
    std::optional<std::int32_t> initialHeap;  // initialheap in bytes; absent when not configured

    // jvmoptions split into options, as written: each launch replaces the variables in them and in the
    // options file's lines (replaceExecutableVariables, then replaceLaunchVariables).
    std::vector<std::string> vmOptions;
    // The options file beside the executable (`<directory><name without .exe>.jvmoptions`); read at
    // each launch, as a file may appear between two attempts.
    std::string optionsFile;
    // javaproperty_name_<i> / javaproperty_value_<i> for i below javapropertiescount (bounded by the
    // number of entries), values with the environment's and the executable's variables replaced; none
    // when the store has no archive resource.
    std::vector<JavaProperty> javaProperties;

    bool debug = false;           // skel_Debug not 0: the trace console
    bool singleProcess = false;   // skel_SingleProcess above 0: registry VMs in-process first
    bool console = false;         // skel_Console not 0: a console application
    bool passesExitCode = false;  // skel_ExitCode not 0; unset, a console application passes it
    std::string message;          // skel_Message: the question when no VM could be started
    std::string url;              // skel_URL: opened when the user says OK to it
    // skel_SingleInstance: while an application started with this name runs, another start of it
    // ends at once; "" for none.
    std::string singleInstance;
    // skel_AppUserModelId: the shell's id for the process's windows (the taskbar groups and pins them
    // by it); "" for none.
    std::string appUserModelId;
    // skel_RuntimeUrl and skel_RuntimeSha256, variables replaced: the Java runtime downloaded when no VM
    // fits, and the SHA-256 it must have (nothing is downloaded without one).
    std::string runtimeUrl;
    std::string runtimeSha256;
    // The copy of the splash image the executable carries, made by the driver; "" for none.
    std::string splashImage;
};

// The one reader of the store's keys. Traces the Java properties as it sets them up (and a
// javapropertiescount above the number of entries).
Configuration readConfiguration(const ResourceManager& store);

// The variables of configured texts, replaced in one place.
namespace ConfigurationVariables {

// The words the executable's variables stand for.
struct ExecutableWords {
    std::string directory;  // the executable's directory, ending with the directory separator
    std::string name;       // the executable's file name
    std::string computer;   // the computer name
    static ExecutableWords current();
};

// %NAME% from the environment, then ${EXECUTABLEPATH}, ${EXECUTABLENAME}, ${COMPUTERNAME}, each over
// the result of the previous one; inserted text is not searched again.
std::string replaceExecutableVariables(const std::string& text, const ExecutableWords& words);

// A launch's own variables: every ${VMSELECTION} replaced by `selection`, then every ${VMSPAWNTYPE}
// by `spawnType`.
std::string replaceLaunchVariables(const std::string& text, const std::string& selection, const std::string& spawnType);

}  // namespace ConfigurationVariables
