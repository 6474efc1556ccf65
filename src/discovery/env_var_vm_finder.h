// A candidate VM named by one environment variable (JAVA_HOME, JRE_HOME, JDK_HOME).
#pragma once

#include <string>
#include <vector>

#include "launch/vm_candidate.h"

class EnvVarVmFinder {
public:
    // No candidate when the variable is not set or empty; otherwise one whose home is the value,
    // unchanged, with no runtime library, the unset version and `origin`.
    static std::vector<VmCandidate> find(const std::string& variableName, const std::string& origin);
};
