// The launch driver: the order of a whole run, the exit handler and the process-wide objects.
#include "launcher/driver.h"

#include <cstdlib>

#include "trace/trace_console.h"

namespace launcher {

void exitHandler() {
    globalTraceConsole.reset();
}

int WinMain(void*, void*, const char*, int) {
    std::atexit(exitHandler);
    return 0;
}

}  // namespace launcher
