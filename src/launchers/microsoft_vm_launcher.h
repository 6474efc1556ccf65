// The Microsoft VM, started through jview.
#pragma once

#include "config/resource_manager.h"

class MicrosoftVMLauncher {
public:
    bool runProc(ResourceManager& resourceManager, bool noConsole);
};
