// Rules every launch shares: the version bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "launch/launch_kinds.h"
#include "support/version_number.h"

namespace LaunchRules {

// The configured `minversion` and `maxversion`; an empty or unreadable text is an unset bound.
struct VersionBounds {
    VersionNumber min;
    VersionNumber max;

    // The configuration's bounds.
    static VersionBounds read(const Configuration& configuration);
    // True when `version` is valid, not below a set minimum and not above a set maximum.
    bool admits(const VersionNumber& version) const;
};

}  // namespace LaunchRules
