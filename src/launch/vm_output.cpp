// The VM's printed lines: traced one by one, kept for the account of a VM that could not start.
#include "launch/vm_output.h"

#include <optional>

#include "platform/text.h"
#include "trace/trace_console.h"

namespace VmOutput {

namespace {
std::string lines;    // completed lines, each with its line feed
std::string partial;  // printed since the last line end
bool partialTraced = false;
}  // namespace

jint JNICALL printHook(FILE*, const char* format, va_list args) {
    const std::optional<std::string> text = platform::formatText(format, args);
    if (!text) {
        return -1;
    }
    take(*text);
    return static_cast<jint>(text->size());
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
