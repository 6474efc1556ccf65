// Win32 desktop: MessageBoxW, ShellExecuteW and the standard error.
#include "platform/desktop.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs windows.h before it
// clang-format on

#include "platform/library.h"
#include "platform/test_seams.h"
#include "platform/win32/wide_text.h"

namespace platform {

bool askOkCancel(const std::string& text, const std::string& caption) {
    if (const std::optional<bool> answer = detail::questionSeamAnswer(text, caption)) {
        return *answer;
    }
    return MessageBoxW(nullptr, win32::widen(text).data(), win32::widen(caption).data(),
                       MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

bool askYesNo(const std::string& text, const std::string& caption) {
    if (const std::optional<bool> answer = detail::questionSeamAnswer(text, caption)) {
        return *answer;
    }
    return MessageBoxW(nullptr, win32::widen(text).data(), win32::widen(caption).data(), MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

void showError(const std::string& text, const std::string& caption, bool console) {
    if (detail::errorSeamShown(text, caption)) {
        return;
    }
    if (console) {
        writeStandardError(caption + ": " + text + "\r\n");
        return;
    }
    MessageBoxW(nullptr, win32::widen(text).data(), win32::widen(caption).data(), MB_OK | MB_ICONERROR);
}

void writeStandardError(const std::string& text) {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) {
        return;
    }
    DWORD written = 0;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        const win32::WideText wide = win32::widen(text);
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size() - 1), &written, nullptr);
        return;
    }
    const char* data = text.data();
    std::size_t size = text.size();
    while (size > 0 && WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) && written > 0) {
        data += written;
        size -= written;
    }
}

void shellOpen(const std::string& address) {
    // What the shell starts would inherit a VM's directory on the DLL search path.
    forgetLibraryDirectory();
    // Shown: a browser that is not running yet starts with the window this asks for.
    ShellExecuteW(nullptr, L"open", win32::widen(address).data(), nullptr, L"", SW_SHOWNORMAL);
}

bool setAppUserModelId(const std::string& id, std::string& why) {
    // Looked up: Windows before 7 has no such call. Shell32 is loaded for ShellExecuteW already.
    using SetFunction = HRESULT(WINAPI*)(PCWSTR);
    const HMODULE shell = GetModuleHandleW(L"shell32.dll");
    const auto set = shell != nullptr ? reinterpret_cast<SetFunction>(reinterpret_cast<void (*)()>(
                                            GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")))
                                      : nullptr;
    if (set == nullptr) {
        why = "the system has no application ids";
        return false;
    }
    const HRESULT result = set(win32::widen(id).data());
    if (FAILED(result)) {
        why = "error " + std::to_string(static_cast<unsigned long>(result));
        return false;
    }
    return true;
}

}  // namespace platform
