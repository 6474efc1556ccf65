// A windowed program that opens the debug console, traces, and waits for a key: driven through a pty.
#include "platform/console.h"
#include "trace/trace_console.h"

// MinGW's start-up code calls main in a windowed program too.
int main() {
    globalTraceConsole = std::make_unique<TraceConsole>();
    trace("first traced line");
    trace("");
    traceWaitForKey();
    trace("key was read");
    globalTraceConsole.reset();
    return 0;
}
