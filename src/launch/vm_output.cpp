// The VM's printed lines: kept and traced while the VM is created, then passed on to standard error.
#include "launch/vm_output.h"

#include <optional>

#include "platform/desktop.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "trace/trace_console.h"

namespace VmOutput {

namespace {
// The VM prints from any of its threads.
platform::Lock lock;
bool passingOn = false;
std::string lines;    // completed lines, each with its line feed
std::string partial;  // printed since the last line end
bool partialTraced = false;
bool full = false;  // a line did not fit: nothing more is kept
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
    const platform::LockHeld held(lock);
    if (passingOn) {
        platform::writeStandardError(text);
        return;
    }
    for (const char c : text) {
        if (c != '\n') {
            // A line longer than all that is kept is not kept, however long it grows.
            if (partial.size() <= keptAtMost) {
                partial += c;
            }
            continue;
        }
        if (!partial.empty() && partial.back() == '\r') {
            partial.pop_back();
        }
        if (!partialTraced) {
            trace("VM: " + partial);
        }
        full = full || lines.size() + partial.size() + 1 > keptAtMost;
        if (!full) {
            lines += partial + '\n';
        }
        partial.clear();
        partialTraced = false;
    }
}

void creationEnded(bool created) {
    const platform::LockHeld held(lock);
    passingOn = true;
    if (created) {
        platform::writeStandardError(lines + partial);
        lines.clear();
        partial.clear();
        partialTraced = false;
        full = false;
    }
}

std::string text() {
    const platform::LockHeld held(lock);
    if (!partial.empty() && !partialTraced) {
        trace("VM: " + partial);
        partialTraced = true;
    }
    return full ? lines : lines + partial;
}

void forget() {
    const platform::LockHeld held(lock);
    passingOn = false;
    lines.clear();
    partial.clear();
    partialTraced = false;
    full = false;
}

}  // namespace VmOutput
