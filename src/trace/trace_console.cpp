// The debug console: one line per traced event, CR LF line ends, a closing key wait.
#include "trace/trace_console.h"

std::unique_ptr<TraceConsole> globalTraceConsole;

TraceConsole::TraceConsole() {
    const platform::ConsoleHandles handles = platform::openConsole();
    outputHandle = handles.output;
    inputHandle = handles.input;
}

void TraceConsole::write(const std::string& line) {
    platform::consoleWrite(outputHandle, line.data(), line.size());
    platform::consoleWrite(outputHandle, "\r\n", 2);
}

void TraceConsole::waitForKey() {
    write("--PRESS A KEY--");
    platform::consoleReadKey(inputHandle);
}

void trace(const std::string& line) {
    if (globalTraceConsole) {
        globalTraceConsole->write(line);
    }
}

void traceWaitForKey() {
    if (globalTraceConsole) {
        globalTraceConsole->waitForKey();
    }
}
