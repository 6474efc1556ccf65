// Win32 progress: a small window of its own (text, the common progress bar, Cancel), its messages
// handled between two pieces of the download; a console program's line on standard error instead.
#include <windows.h>
#include <commctrl.h>

#include "platform/desktop.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// Shared by showProgress and endProgress across calls: the window and the two controls that get
// updated, whether Cancel or closing was asked for, the mode last used and the line last shown.
HWND window = nullptr;
HWND label = nullptr;
HWND bar = nullptr;
bool cancelled = false;
bool console = false;
std::string shown;

// Any command or request to close only sets the flag that showProgress returns. Returning 0 for
// WM_CLOSE keeps the window open until endProgress destroys it.
LRESULT CALLBACK progressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The Cancel button is the one control that sends commands.
    if (message == WM_COMMAND || message == WM_CLOSE) {
        cancelled = true;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Controls sit 16 pixels from the left of the global window, so that window must exist before any
// control is made.
HWND child(const wchar_t* type, const wchar_t* text, DWORD style, int y, int width, int height, HMENU id) {
    return CreateWindowExW(0, type, text, WS_CHILD | WS_VISIBLE | style, 16, y, width, height, window, id, nullptr,
                           nullptr);
}

}  // namespace

bool showProgress(const std::string& caption, const std::string& text, std::uint64_t done, std::uint64_t total,
                  bool consoleProgram) {
    // For done 30 of total 120 the line is the text plus " 25%". With total 0 the text stands
    // alone and the bar gets 0.
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    const std::string line = total > 0 ? text + " " + std::to_string(percent) + "%" : text;
    console = consoleProgram;
    if (consoleProgram) {
        // The carriage return writes each new line over the last one. An unchanged line is not
        // written again.
        if (line != shown) writeStandardError("\r" + line);
    } else {
        if (window == nullptr) {
            InitCommonControls();
            WNDCLASSW type{};
            type.lpfnWndProc = progressProc;
            type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
            type.lpszClassName = L"KarveloProgress";
            RegisterClassW(&type);
            window = CreateWindowExW(0, type.lpszClassName, win32::widen(caption).data(),
                                     WS_CAPTION | WS_SYSMENU | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 460, 170,
                                     nullptr, nullptr, nullptr, nullptr);
            label = child(L"STATIC", L"", 0, 12, 410, 36, nullptr);
            bar = child(PROGRESS_CLASSW, L"", 0, 52, 410, 20, nullptr);
            child(L"BUTTON", L"Cancel", BS_DEFPUSHBUTTON, 84, 90, 26, reinterpret_cast<HMENU>(IDCANCEL));
        }
        if (line != shown) {
            SetWindowTextW(label, win32::widen(line).data());
            SendMessageW(bar, PBM_SETPOS, percent, 0);
        }
        MSG message;
        // Drains every pending message without waiting, so clicks and redraws since the last piece
        // are handled before the download goes on.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    shown = line;
    return !cancelled;
}

void endProgress() {
    // Ends the console line only if one was written. The flag is cleared so that a later progress
    // starts uncancelled.
    if (console && !shown.empty()) writeStandardError("\r\n");
    if (window != nullptr) DestroyWindow(window);
    window = nullptr;
    shown.clear();
    cancelled = false;
}

}  // namespace platform
