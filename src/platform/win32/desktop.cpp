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

void showError(const std::string& text, const std::string& caption, bool console) {
    if (seamAnswer) {
        seamAnswer(text, caption);
        return;
    }
    if (console) {
        const std::string line = caption + ": " + text + "\r\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

void shellOpen(const std::string& address) { ShellExecuteA(nullptr, "open", address.c_str(), nullptr, "", SW_HIDE); }

void setQuestionBoxTestSeam(std::function<bool(const std::string&, const std::string&)> answer) {
    seamAnswer = std::move(answer);
}

}  // namespace platform
