// How a VM's version is learnt: the release file of its home, else its tools' answer to -version.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/version_number.h"

namespace VmVersion {

// The JAVA_VERSION that the text of a VM's `release` file states: the value of its first such line,
// without the quotes around it and the blanks after it; "" when the line has no value, nullopt when
// there is no such line.
std::optional<std::string> releaseText(const std::string& text);
// The path of the release file of `home`.
std::string releaseFile(const std::string& home);
// The JAVA_VERSION text of the release file of `home`; nullopt when there is no home, file or line.
std::optional<std::string> releaseFileVersion(const std::string& home);
// The version that the release file of `home` states; unset when there is no home, file or line,
// or the text is no version.
VersionNumber fromReleaseFile(const std::string& home);

// Runs `exePath` with " -version" and returns the first version it prints; unset when none.
VersionNumber probeVersion(const std::string& exePath);

// A tool asked for the version when the release file states none.
struct ToolProbe {
    std::string executable;
    // Traces `origin: check version for <tool>` before and `<label> Version detected: <v>` after;
    // "" traces neither (the probe's own lines only).
    std::string label;
};

// The one rule for a version not known yet: the release file of `home` (traced as
// `origin: version from <file>`), else the tools in turn until one answers with a version.
VersionNumber resolve(const std::string& home, const std::string& origin, const std::vector<ToolProbe>& tools);

}  // namespace VmVersion
