// The launcher's text (ANSI code page) as UTF-16.
#include "platform/text.h"

#include <windows.h>

namespace platform {

std::u16string toUtf16(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (units <= 0) {
        return {};
    }
    std::u16string result(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), length, reinterpret_cast<wchar_t*>(result.data()), units);
    return result;
}

}  // namespace platform
