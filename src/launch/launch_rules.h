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
    // The parts max was written with: "17" admits 17.0.15, "1.4" admits 1.4.2 but not 1.5.0.
    int maxParts = 3;

    // The configuration's bounds.
    static VersionBounds read(const Configuration& configuration);
    // True when `version` is valid, not below a set minimum and, taken to as many parts as the
    // maximum was written with, not above a set maximum.
    bool admits(const VersionNumber& version) const;
};

}  // namespace LaunchRules
