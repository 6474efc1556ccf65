// Test helper: the JDK the build found (CMake hands its home in as KARVELO_JDK_HOME) and its version.
#pragma once

#include <fstream>
#include <string>

#ifndef KARVELO_JDK_HOME
#error "the test target needs KARVELO_JDK_HOME, the build's JDK"
#endif

inline std::string buildJdkHome() { return KARVELO_JDK_HOME; }

// The JDK's own word for its version: JAVA_VERSION="17.0.15" in its release file gives "17.0.15";
// empty when there is no such line.
inline std::string jdkReleaseVersion(const std::string& home) {
    std::ifstream release(home + "/release");
    const std::string key = "JAVA_VERSION=\"";
    for (std::string line; std::getline(release, line);) {
        if (line.compare(0, key.size(), key) == 0) {
            return line.substr(key.size(), line.find('"', key.size()) - key.size());
        }
    }
    return "";
}
