// Rules every launch shares: the version bounds, the heap-size text, starting a child VM.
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

platform::ChildProcess startChild(const std::vector<std::string>& argv, const std::string& commandLine,
                                  ConsoleUse console) {
    platform::LaunchOptions options;
    options.streams = console == ConsoleUse::none ? platform::ChildStreams::detached : platform::ChildStreams::launcher;
    options.commandLine = commandLine;
    platform::ChildProcess child = platform::ChildProcess::start(argv, options);
    // It still runs and is waited for, but nothing ends it when the launcher is ended.
    if (child.created() && child.jobError() != 0) {
        trace("The VM is not in the launcher's job (error " + StringTools::toString(child.jobError()) +
              "): it is not ended with the launcher");
    }
    return child;
}

}  // namespace LaunchRules
