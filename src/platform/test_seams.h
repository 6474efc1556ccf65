// The test seams of the console and the boxes, kept once for both systems' implementations: while a
// test has set one (setConsoleTestSeam, setQuestionBoxTestSeam, setErrorBoxTestSeam), the platform's
// function hands its work to it instead of the system.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform::detail {

// True while the console seam is set: openConsole opens nothing.
bool consoleSeamSet();
// True when the console seam took the bytes.
bool consoleSeamWrite(const char* data, std::size_t size);
// True when the console seam took the key wait.
bool consoleSeamReadKey();

// The question seam's answer; nullopt when it is not set.
std::optional<bool> questionSeamAnswer(const std::string& text, const std::string& caption);
// True when a seam took the error box: the error seam, else the question seam.
bool errorSeamShown(const std::string& text, const std::string& caption);

}  // namespace platform::detail
