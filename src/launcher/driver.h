// The launch driver: the order of a whole run, the exit handler and the process-wide objects.
#pragma once

#include <memory>

#include "config/resource_manager.h"

// The one configuration store of the process; released by the exit handler.
extern std::unique_ptr<ResourceManager> globalResourceManager;

namespace launcher {

// The driver behind the system entry point. `commandLine` is the command-line tail (may be empty).
// Returns 0 on every path.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);

// Registered with atexit: releases the console, then the configuration store, whose destructor
// deletes the temporary copies of the archive.
void exitHandler();

}  // namespace launcher
