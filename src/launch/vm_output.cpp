// The VM's printed lines: traced one by one, kept for the account of a VM that could not start.
#include "launch/vm_output.h"

#include <vector>

#include "trace/trace_console.h"

namespace VmOutput {

namespace {
std::string lines;    // completed lines, each with its line feed
std::string partial;  // printed since the last line end
bool partialTraced = false;
}  // namespace

jint JNICALL printHook(FILE*, const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    char small[512];
    const int size = std::vsnprintf(small, sizeof small, format, measure);
    va_end(measure);
    if (size < 0) {
        return size;
    }
    if (static_cast<std::size_t>(size) < sizeof small) {
        take(std::string(small, static_cast<std::size_t>(size)));
        return size;
    }
    std::vector<char> large(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(large.data(), large.size(), format, args);
    take(std::string(large.data(), static_cast<std::size_t>(size)));
    return size;
}

void take(const std::string& text) {
    for (const char c : text) {
        if (c != '\n') {
            partial += c;
            continue;
        }
        if (!partial.empty() && partial.back() == '\r') {
            partial.pop_back();
        }
        if (!partialTraced) {
            trace("VM: " + partial);
        }
        lines += partial + '\n';
        partial.clear();
        partialTraced = false;
    }
}

std::string text() {
    if (!partial.empty() && !partialTraced) {
        trace("VM: " + partial);
        partialTraced = true;
    }
    return lines + partial;
}

void forget() {
    lines.clear();
    partial.clear();
    partialTraced = false;
}

}  // namespace VmOutput
