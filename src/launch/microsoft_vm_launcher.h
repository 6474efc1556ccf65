// The Microsoft VM, started through jview.
#pragma once

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "launch/launch_outcome.h"

class MicrosoftVmLauncher {
public:
    // Starts jview with the configured properties, class path and main class and waits until it has
    // ended (ran with its exit code); not started when the version bounds exclude the Microsoft VM or
    // jview could not be created.
    LaunchOutcome runAsChild(const Configuration& configuration, ResourceManager& archive,
                             const LaunchSettings& settings);
};
