// The launch driver: the order of a whole run, the exit handler and the process-wide objects.
#pragma once

namespace launcher {

// The driver behind the system entry point. `commandLine` is the command-line tail (may be empty).
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);

// Registered with atexit: releases the console and the configuration store.
void exitHandler();

}  // namespace launcher
