// How a VM's version is learnt: the release file of its home, else its tools' answer to -version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/configuration.h"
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

// How long a VM's tool may take to answer -version.
inline constexpr std::uint32_t probeTimeLimitSeconds = 15;

// Runs `exePath` with " -version" and returns the first version it prints; unset when none, and
// when the tool has not ended within `limitSeconds`: it is then ended and its output removed.
VersionNumber probeVersion(const std::string& exePath, std::uint32_t limitSeconds = probeTimeLimitSeconds);

// A tool asked for the version when the release file states none.
struct ToolProbe {
    std::string executable;
    // Traces `origin: check version for <tool>` before and `<label> Version detected: <v>` after;
    // "" traces neither (the probe's own lines only).
    std::string label;
};

// The one rule for a version not known yet: the release file of `home` (traced as
// `origin: version from <file>`), else the tools in turn until one answers with a version. A tool
// that does not end in time ends the search: the VM is skipped rather than waited for again.
VersionNumber resolve(const std::string& home, const std::string& origin, const std::vector<ToolProbe>& tools);

// The configured `minversion` and `maxversion`, which every launch applies to the version it learnt;
// an empty or unreadable text is an unset bound.
struct Bounds {
    VersionNumber min;
    VersionNumber max;
    // The parts max was written with: "17" admits 17.0.15, "1.4" admits 1.4.2 but not 1.5.0.
    int maxParts = 3;

    // The configuration's bounds.
    static Bounds read(const Configuration& configuration);
    // True when `version` is valid, not below a set minimum and, taken to as many parts as the
    // maximum was written with, not above a set maximum.
    bool admits(const VersionNumber& version) const;
};

}  // namespace VmVersion
