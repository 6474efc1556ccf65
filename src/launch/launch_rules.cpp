// Rules every launch shares: the version bounds.
#include "launch/launch_rules.h"

#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace LaunchRules {

VersionBounds VersionBounds::read(const Configuration& configuration) {
    VersionBounds bounds;
    bounds.max = configuration.maxVersion;
    bounds.maxParts = configuration.maxVersionParts;
    bounds.min = configuration.minVersion;
    return bounds;
}

bool VersionBounds::admits(const VersionNumber& version) const {
    if (!version.isValid()) {
        return false;
    }
    if (min.isValid() && version < min) {
        return false;
    }
    if (!max.isValid()) {
        return true;
    }
    // A version whose first parts are 0 (0.5 under a maximum of 0) would be unset when cut.
    const VersionNumber cut = version.firstParts(maxParts);
    return cut.isValid() ? !(max < cut) : !(max < version);
}

}  // namespace LaunchRules
