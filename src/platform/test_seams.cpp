// The test seams of the console and the boxes, for both systems.
#include "platform/test_seams.h"

#include <functional>
#include <utility>

#include "platform/console.h"
#include "platform/desktop.h"

namespace platform {

namespace {
// Each seam stays unset while its function is empty, and every setter below replaces the previous
// one, so passing an empty function turns that seam off again.
std::function<void(const std::string&)> seamWrite;
std::function<void()> seamReadKey;
std::function<bool(const std::string&, const std::string&)> seamAnswer;
std::function<void(const std::string&, const std::string&)> seamError;
}  // namespace

namespace detail {

// Only the write seam counts here, so a test that sets just a read-key function still gets a real
// console.
bool consoleSeamSet() { return static_cast<bool>(seamWrite); }

bool consoleSeamWrite(const char* data, std::size_t size) {
    if (!seamWrite) {
        return false;
    }
    seamWrite(std::string(data, size));
    return true;
}

bool consoleSeamReadKey() {
    if (!seamReadKey) {
        return false;
    }
    seamReadKey();
    return true;
}

std::optional<bool> questionSeamAnswer(const std::string& text, const std::string& caption) {
    if (!seamAnswer) {
        return std::nullopt;
    }
    return seamAnswer(text, caption);
}

// The error seam comes first. Without it, the question seam sees the error box too and its answer
// is dropped, so a test that sets only the question seam still catches errors.
bool errorSeamShown(const std::string& text, const std::string& caption) {
    if (seamError) {
        seamError(text, caption);
        return true;
    }
    if (seamAnswer) {
        seamAnswer(text, caption);
        return true;
    }
    return false;
}

}  // namespace detail

// Both console seams are replaced together, so clearing one clears the other.
void setConsoleTestSeam(std::function<void(const std::string&)> write, std::function<void()> readKey) {
    seamWrite = std::move(write);
    seamReadKey = std::move(readKey);
}

void setQuestionBoxTestSeam(std::function<bool(const std::string&, const std::string&)> answer) {
    seamAnswer = std::move(answer);
}

void setErrorBoxTestSeam(std::function<void(const std::string&, const std::string&)> shown) {
    seamError = std::move(shown);
}

}  // namespace platform
