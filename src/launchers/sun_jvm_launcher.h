// One candidate Java VM and the two ways to start the application with it.
#pragma once

#include <string>

#include "config/resource_manager.h"
#include "support/version_number.h"

class SunJVMLauncher {
public:
    // In-process start through the VM's runtime library.
    virtual bool run(ResourceManager& resourceManager, const std::string& origin);
    // Child-process start of the VM's executable; probes the version first when it is unset.
    virtual bool runProc(ResourceManager& resourceManager, bool noConsole, const std::string& origin);

    std::string toString() const;
    // Runs `exePath` with " -version" and returns the first version it prints; unset when none.
    VersionNumber probeVersion(const std::string& exePath) const;
    static std::string heapSizeText(std::int32_t bytes);
    static bool versionLess(const SunJVMLauncher& a, const SunJVMLauncher& b);

    bool runVM12Proc(ResourceManager& resourceManager, bool noConsole, const std::string& origin);
    bool runVM11Proc(ResourceManager& resourceManager, bool noConsole, const std::string& origin);
    bool runExe(const std::string& exePath, bool expandHomeArchives, ResourceManager& resourceManager, bool noConsole,
                const std::string& versionLabel, const std::string& origin);
    bool runInProcess(ResourceManager& resourceManager, const std::string& origin);
    bool runInProcess11(ResourceManager& resourceManager, const std::string& origin);

    std::string runtimeLibPath;
    std::string javaHome;
    VersionNumber version;
};
