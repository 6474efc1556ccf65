// Test helper: opens a debug console whose output is kept in memory, for reading trace lines back.
#pragma once

#include <string>
#include <vector>

class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Everything written so far, bytes as written (CR LF line ends included).
    const std::string& text() const { return written; }
    // The lines written so far, split at CR LF.
    std::vector<std::string> lines() const;
    // True when `line` was traced exactly.
    bool has(const std::string& line) const;
    // Lines traced since the last clear.
    void clear() { written.clear(); }
    int keysRead() const { return keys; }

private:
    std::string written;
    int keys = 0;
};
