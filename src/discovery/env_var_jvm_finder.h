// A candidate VM named by one environment variable (JAVA_HOME, JRE_HOME, JDK_HOME).
#pragma once

#include <string>
#include <vector>

#include "launchers/sun_jvm_launcher.h"

class EnvVarJVMFinder {
public:
    // No candidate when the variable is not set or empty; otherwise one whose home is the value,
    // unchanged, with no runtime library and the unset version.
    static std::vector<SunJVMLauncher> find(const std::string& variableName);
};
