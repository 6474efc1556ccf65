// One candidate Java VM and the two ways to start the application with it.
#pragma once

#include <cstdint>
#include <string>

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "launchers/launch_kinds.h"
#include "support/version_number.h"

class SunJVMLauncher {
public:
    // In-process start through the VM's runtime library.
    virtual bool run(const Configuration& configuration, ResourceManager& archive, const std::string& origin);
    // Child-process start of the VM's executable; probes the version first when it is unset.
    virtual bool runProc(const Configuration& configuration, ResourceManager& archive, ConsoleUse console,
                         const std::string& origin);

    std::string toString() const;
    // Runs `exePath` with " -version" and returns the first version it prints; unset when none.
    VersionNumber probeVersion(const std::string& exePath) const;
    // The version that the VM's `release` file in `home` states in its JAVA_VERSION line; unset
    // when there is no such file or line, or the text is no version.
    static VersionNumber releaseVersion(const std::string& home);
    // The path of that file.
    static std::string releaseFile(const std::string& home);
    static std::string heapSizeText(std::int32_t bytes);
    // The less-than of the versions, true when either is unset.
    static bool versionLess(const SunJVMLauncher& a, const SunJVMLauncher& b);

    bool runVM12Proc(const Configuration& configuration, ResourceManager& archive, ConsoleUse console,
                     const std::string& origin);
    bool runVM11Proc(const Configuration& configuration, ResourceManager& archive, ConsoleUse console,
                     const std::string& origin);
    // Starts `exePath` as a child with the configured class path, properties, heap sizes, main class
    // and arguments, and waits until it has ended; false when it could not be created.
    bool runExe(const std::string& exePath, HomeArchives homeArchives, const Configuration& configuration,
                ResourceManager& archive, ConsoleUse console, VMGeneration generation, const std::string& origin);
    bool runInProcess(const Configuration& configuration, ResourceManager& archive, const std::string& origin);
    bool runInProcess11(const Configuration& configuration, ResourceManager& archive, const std::string& origin);

    std::string runtimeLibPath;
    std::string javaHome;
    VersionNumber version;
};
