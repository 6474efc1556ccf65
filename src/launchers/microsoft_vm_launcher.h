// The Microsoft VM, started through jview.
#pragma once

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "launchers/launch_kinds.h"

class MicrosoftVMLauncher {
public:
    // Starts jview with the configured properties, class path and main class and waits until it has
    // ended; false when the version bounds exclude the Microsoft VM or jview could not be created.
    bool runProc(const Configuration& configuration, ResourceManager& archive, ConsoleUse console);
};
