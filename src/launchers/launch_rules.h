// Rules every launch shares: the version bounds, the variables in Java property values, the program in a command line.
#pragma once

#include <string>

#include "config/resource_manager.h"
#include "support/version_number.h"

namespace LaunchRules {

// The configured `minversion` and `maxversion`; an empty or unreadable text is an unset bound.
struct VersionBounds {
    VersionNumber min;
    VersionNumber max;

    // Read fresh from the configuration on every call.
    static VersionBounds read(const ResourceManager& resourceManager);
    // True when `version` is valid, not below a set minimum and not above a set maximum.
    bool admits(const VersionNumber& version) const;
};

// `value` with every ${VMSELECTION} replaced by `selection`, then every ${VMSPAWNTYPE} by `spawnType`.
std::string replaceVmVariables(const std::string& value, const std::string& selection, const std::string& spawnType);

// The program of a child's command line: `exePath` itself, or between double quotes when it holds a
// blank or a tab, so that the system cannot start a file named by a piece of it.
std::string commandLineProgram(const std::string& exePath);

}  // namespace LaunchRules
