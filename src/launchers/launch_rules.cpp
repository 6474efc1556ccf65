// Rules every launch shares: the version bounds, starting a child VM.
#include "launchers/launch_rules.h"

#include "support/string_tools.h"

namespace LaunchRules {

VersionBounds VersionBounds::read(const Configuration& configuration) {
    VersionBounds bounds;
    bounds.max = configuration.maxVersion;
    bounds.min = configuration.minVersion;
    return bounds;
}

// An invalid version never passes, and an unset bound limits nothing. Both ends are inclusive: min
// 1.8 with no max admits 1.8 and 17 but not 1.7.
bool VersionBounds::admits(const VersionNumber& version) const {
    if (!version.isValid()) {
        return false;
    }
    if (min.isValid() && version < min) {
        return false;
    }
    return !(max.isValid() && max < version);
}

// Without a console the child gets detached streams; otherwise it shares the launcher's.
platform::ChildProcess startChild(const std::vector<std::string>& argv, const std::string& commandLine,
                                  ConsoleUse console) {
    platform::LaunchOptions options;
    options.streams = console == ConsoleUse::none ? platform::ChildStreams::detached : platform::ChildStreams::launcher;
    options.commandLine = commandLine;
    return platform::ChildProcess::start(argv, options);
}

}  // namespace LaunchRules
