// Win32 desktop: MessageBoxA and ShellExecuteA.
#include "platform/desktop.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs windows.h before it
// clang-format on

namespace platform {

namespace {
std::function<bool(const std::string&, const std::string&)> seamAnswer;
}  // namespace

bool askOkCancel(const std::string& text, const std::string& caption) {
    if (seamAnswer) {
        return seamAnswer(text, caption);
    }
    return MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void shellOpen(const std::string& address) { ShellExecuteA(nullptr, "open", address.c_str(), nullptr, "", SW_HIDE); }

void setQuestionBoxTestSeam(std::function<bool(const std::string&, const std::string&)> answer) {
    seamAnswer = std::move(answer);
}

}  // namespace platform
