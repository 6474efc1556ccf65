// Packing: a launcher, a configuration and optionally an archive and an icon become one executable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "version_info.h"

namespace pack {

struct PackOptions {
    std::string launcher;
    std::string config;
    std::string jar;   // "" for none
    std::string icon;    // "" for none
    std::string splash;  // "" for none (the JAR's SplashScreen-Image, if any)
    // A local copy of the Java runtime archive the launcher downloads from `runtimeUrl` when no VM
    // fits: its SHA-256 goes into the configuration with the address. Both or neither.
    std::string runtime;
    std::string runtimeUrl;
    bool readManifest = true;  // take defaults from the JAR's manifest
    std::string output;
    VersionTexts version;  // written as the VERSIONINFO resource when any is given
};

// Writes the packed launcher to options.output through a temporary file in the same directory,
// renamed into place only when complete. Warnings that do not stop packing go to `warnings`, what
// was taken from the JAR's manifest to `notes`. Throws PackError; the output is then untouched and
// no temporary file is left.
void pack(const PackOptions& options, std::vector<std::string>& warnings, std::vector<std::string>& notes);

// What the executable at `path` carries (see describeExecutable), after a "file:" line naming it.
// Throws PackError, naming the file, for one that cannot be read or is not an executable.
std::string showExecutable(const std::string& path);

// The bytes every Karvelo launcher carries in its code and data; never written as one literal
// here, so that the packer itself does not pass for a launcher.
std::string launcherMark();

// True when `end`, the last bytes of a file of `fileSize` bytes, holds a ZIP end-of-central-directory
// record whose central directory lies inside the file.
bool isZipArchive(ByteView end, std::uint64_t fileSize);

// The value of `key` in a configuration text as the launcher reads it: the last key=value entry
// wins, the value trimmed and unescaped; "" when absent.
std::string configurationValue(ByteView text, const std::string& key);

}  // namespace pack
