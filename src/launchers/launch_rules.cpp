// Rules every launch shares: the version bounds, the variables in Java property values, starting a child VM.
#include "launchers/launch_rules.h"

#include "support/string_tools.h"

namespace LaunchRules {

VersionBounds VersionBounds::read(const ResourceManager& resourceManager) {
    VersionBounds bounds;
    bounds.max = VersionNumber(resourceManager.getProperty("maxversion"));
    bounds.min = VersionNumber(resourceManager.getProperty("minversion"));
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

std::string heapSizeText(std::int32_t bytes) {
    if (bytes > 1048576) {
        return StringTools::toString(bytes / 1048576) + "m";
    }
    if (bytes > 1024) {
        return StringTools::toString(bytes / 1024) + "k";
    }
    return StringTools::toString(bytes);
}

std::string replaceVmVariables(const std::string& value, const std::string& selection, const std::string& spawnType) {
    const std::string selected = StringTools::replaceAll(value, "${VMSELECTION}", selection);
    return StringTools::replaceAll(selected, "${VMSPAWNTYPE}", spawnType);
}

platform::ChildProcess startChild(const std::string& commandLine, ConsoleUse console) {
    platform::LaunchOptions options;
    options.streams = console == ConsoleUse::none ? platform::ChildStreams::detached : platform::ChildStreams::launcher;
    return platform::ChildProcess::start(commandLine, options);
}

}  // namespace LaunchRules
