// Rules every launch shares: the version bounds.
#include "launch/launch_rules.h"

#include "support/string_tools.h"

namespace LaunchRules {

VersionBounds VersionBounds::read(const Configuration& configuration) {
    VersionBounds bounds;
    bounds.max = configuration.maxVersion;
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
    return !(max.isValid() && max < version);
}

}  // namespace LaunchRules
