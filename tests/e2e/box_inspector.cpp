// Test program (Windows): finds the "No Java?" box of another process, prints what it shows and, when
// asked, presses one of its buttons as a user's click does.
//
// Usage: e2e_box_inspector <seconds to wait for the box> [<caption>, "No Java?" when not given]
//                          [<button id to press> [<window class>, the message box's "#32770" when not given]]
// Prints one line per finding, then exits 0; exits 1 when no box appeared in time:
//   caption: <title>
//   owner: none|<handle>
//   text: <the message>
//   button <id>: <text>              every button, by control id (IDOK 1, IDCANCEL 2, ...)
//   icon: question|error|warning|information|unknown|none
//   pressed: <id> closed|open    with a button to press: the box gone, or still there, 20 s later
// The icon is told by its pixels: the icon control's area of the screen is compared with each
// system icon drawn on the box's background.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Found {
    std::string text;
    std::vector<std::pair<int, std::string>> buttons;
    HWND icon = nullptr;
};

std::string windowText(HWND window) {
    char text[4096] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

BOOL CALLBACK visitChild(HWND child, LPARAM parameter) {
    Found& found = *reinterpret_cast<Found*>(parameter);
    char kind[64] = {};
    GetClassNameA(child, kind, sizeof kind);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    const int id = GetDlgCtrlID(child);
    if (lstrcmpiA(kind, "Button") == 0) {
        found.buttons.emplace_back(id, windowText(child));
    } else if (lstrcmpiA(kind, "Static") == 0) {
        if ((style & SS_TYPEMASK) == SS_ICON) {
            found.icon = child;
        } else if (!windowText(child).empty()) {
            found.text = windowText(child);
        }
    }
    return TRUE;
}

// The pixels of `width` x `height` at (x, y) of `source`.
std::vector<COLORREF> pixels(HDC source, int x, int y, int width, int height) {
    std::vector<COLORREF> result;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            result.push_back(GetPixel(source, x + column, y + row));
        }
    }
    return result;
}

// How many pixels of the screen's icon area differ from `icon` drawn on the box's background.
long difference(const std::vector<COLORREF>& screen, HICON icon, int width, int height, COLORREF background) {
    HDC screenDc = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screenDc);
    HBITMAP bitmap = CreateCompatibleBitmap(screenDc, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all = {0, 0, width, height};
    FillRect(memory, &all, brush);
    DrawIconEx(memory, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    const std::vector<COLORREF> drawn = pixels(memory, 0, 0, width, height);
    long differing = 0;
    for (std::size_t i = 0; i < drawn.size() && i < screen.size(); ++i) {
        differing += drawn[i] != screen[i] ? 1 : 0;
    }
    SelectObject(memory, old);
    DeleteObject(brush);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screenDc);
    return differing;
}

std::string iconName(HWND iconControl) {
    RECT area;
    GetWindowRect(iconControl, &area);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) {
        return "unknown";
    }
    HDC screenDc = GetDC(nullptr);
    const std::vector<COLORREF> screen = pixels(screenDc, area.left, area.top, width, height);
    ReleaseDC(nullptr, screenDc);
    // The box's background: the corner pixel of the icon area, which no system icon covers.
    const COLORREF background = screen.front();
    const struct {
        LPCSTR id;
        const char* name;
    } candidates[] = {
        {IDI_QUESTION, "question"}, {IDI_HAND, "error"}, {IDI_EXCLAMATION, "warning"}, {IDI_ASTERISK, "information"}};
    std::string best = "unknown";
    long bestDifference = -1;
    for (const auto& candidate : candidates) {
        const long differing = difference(screen, LoadIconA(nullptr, candidate.id), width, height, background);
        std::fprintf(stderr, "icon %s differs in %ld of %d pixels\n", candidate.name, differing, width * height);
        if (bestDifference < 0 || differing < bestDifference) {
            bestDifference = differing;
            best = candidate.name;
        }
    }
    // A match leaves at most a few pixels of edge blending apart.
    return bestDifference * 20 <= width * height ? best : "unknown";
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const char* caption = argc > 2 ? argv[2] : "No Java?";
    const int press = argc > 3 ? std::atoi(argv[3]) : 0;
    const char* windowClass = argc > 4 ? argv[4] : "#32770";
    HWND box = nullptr;
    for (int waited = 0; box == nullptr && waited < seconds * 10; ++waited) {
        box = FindWindowA(windowClass, caption);
        if (box == nullptr) {
            Sleep(100);
        }
    }
    if (box == nullptr) {
        std::printf("no box\n");
        return 1;
    }
    // Let the box finish painting before its pixels are read.
    Sleep(1500);
    Found found;
    EnumChildWindows(box, visitChild, reinterpret_cast<LPARAM>(&found));
    std::printf("caption: %s\n", windowText(box).c_str());
    const HWND owner = GetWindow(box, GW_OWNER);
    if (owner == nullptr) {
        std::printf("owner: none\n");
    } else {
        std::printf("owner: %p\n", static_cast<void*>(owner));
    }
    std::printf("text: %s\n", found.text.c_str());
    for (const auto& [id, text] : found.buttons) {
        std::printf("button %d: %s\n", id, text.c_str());
    }
    std::printf("icon: %s\n", found.icon != nullptr ? iconName(found.icon).c_str() : "none");
    std::fflush(stdout);
    if (press != 0) {
        // A click: the button's own window procedure, in the box's thread, tells the box.
        const HWND button = GetDlgItem(box, press);
        if (button != nullptr) {
            PostMessageA(button, BM_CLICK, 0, 0);
        }
        int waited = 0;
        for (; IsWindow(box) && waited < 200; ++waited) {
            Sleep(100);
        }
        std::printf("pressed: %d %s\n", press, IsWindow(box) ? "open" : "closed");
    }
    return 0;
}
