// Test helper: opens a debug console whose output is kept in memory.
#include "helpers/trace_capture.h"

#include <algorithm>

#include "platform/console.h"
#include "trace/trace_console.h"

// The seam is installed before the console is created, so whatever the console writes from then on
// lands in `written`, and each key wait bumps `keys`.
TraceCapture::TraceCapture() {
    platform::setConsoleTestSeam([this](const std::string& bytes) { written += bytes; }, [this] { ++keys; });
    globalTraceConsole = std::make_unique<TraceConsole>();
}

// The console goes first, so anything it writes while closing is still captured; then the seam,
// whose lambdas hold `this`, is cleared.
TraceCapture::~TraceCapture() {
    globalTraceConsole.reset();
    platform::setConsoleTestSeam(nullptr, nullptr);
}

std::vector<std::string> TraceCapture::lines() const {
    std::vector<std::string> result;
    std::size_t start = 0;
    // Only text ended by CR LF becomes a line: "a\r\nb" gives just "a".
    for (std::size_t end; (end = written.find("\r\n", start)) != std::string::npos; start = end + 2) {
        result.push_back(written.substr(start, end - start));
    }
    return result;
}

bool TraceCapture::has(const std::string& line) const {
    const std::vector<std::string> all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
}
