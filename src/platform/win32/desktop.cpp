// Win32 desktop: MessageBoxW and ShellExecuteW.
#include "platform/desktop.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs windows.h before it
// clang-format on

#include "platform/win32/wide_text.h"

namespace platform {

namespace {
std::function<bool(const std::string&, const std::string&)> seamAnswer;
}  // namespace

bool askOkCancel(const std::string& text, const std::string& caption) {
    if (seamAnswer) {
        return seamAnswer(text, caption);
    }
    return MessageBoxW(nullptr, win32::widen(text).data(), win32::widen(caption).data(),
                       MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void shellOpen(const std::string& address) {
    ShellExecuteW(nullptr, L"open", win32::widen(address).data(), nullptr, L"", SW_HIDE);
}

void setQuestionBoxTestSeam(std::function<bool(const std::string&, const std::string&)> answer) {
    seamAnswer = std::move(answer);
}

}  // namespace platform
