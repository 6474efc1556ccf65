// The optional debug console and the free trace functions every part of the launcher reports through.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"

class TraceConsole {
public:
    TraceConsole();
    // Writes the line and a CR LF, unbuffered.
    void write(const std::string& line);
    // Shows "--PRESS A KEY--" and blocks until one key is pressed.
    void waitForKey();

private:
    platform::ConsoleHandle outputHandle;
    platform::ConsoleHandle inputHandle;
};

// The one console of the process; null when tracing is off. Owned here, released by the exit handler.
extern std::unique_ptr<TraceConsole> globalTraceConsole;

// Writes one line to the console when one is open; does nothing otherwise.
void trace(const std::string& line);
// Waits for a key on the console when one is open; returns at once otherwise.
void traceWaitForKey();
