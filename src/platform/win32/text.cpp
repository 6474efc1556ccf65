// The launcher's text (UTF-8) in the ANSI code pages of Windows, and printf formatting by its C runtime.
#include "platform/text.h"

#include <cstdio>

#include "format/utf8.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

UINT codePageNumber(AnsiCodePage codePage) {
    if (codePage == AnsiCodePage::process) {
        return GetACP();
    }
    // The system locale's code page, not the process's: the manifest makes this one's UTF-8.
    DWORD number = 0;
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&number), sizeof(number) / sizeof(wchar_t)) == 0) {
        return CP_ACP;
    }
    return number;
}

}  // namespace

bool fitsCodePage(const std::string& text, AnsiCodePage codePage) {
    const UINT number = codePageNumber(codePage);
    if (number == CP_UTF8 || text.empty()) {
        return true;
    }
    const win32::WideText wide = win32::widen(text);
    // No best fit: a character that would become a look-alike (Ł as L) does not fit either.
    BOOL defaultUsed = FALSE;
    const int size =
        WideCharToMultiByte(number, WC_NO_BEST_FIT_CHARS, wide.data(), -1, nullptr, 0, nullptr, &defaultUsed);
    return size > 0 && !defaultUsed;
}

bool fitsSystemCodePage(const std::string& text) { return fitsCodePage(text, AnsiCodePage::system); }

std::string inCodePage(const std::string& text, AnsiCodePage codePage) {
    const UINT number = codePageNumber(codePage);
    if (number == CP_UTF8 || text.empty()) {
        return text;
    }
    const win32::WideText wide = win32::widen(text);
    const int length = static_cast<int>(wide.size() - 1);
    const int size =
        WideCharToMultiByte(number, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return text;
    }
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(number, WC_NO_BEST_FIT_CHARS, wide.data(), length, result.data(), size, nullptr, nullptr);
    return result;
}

namespace win32 {

WideText widen(const std::string& text) {
    const std::u16string units = format::toUtf16(text);
    WideText wide(units.begin(), units.end());
    wide.push_back(L'\0');
    return wide;
}

std::string narrow(const wchar_t* units, std::size_t size) {
    if (size == 0) {
        return std::string();
    }
    const int length = static_cast<int>(size);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, units, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, units, length, &text[0], bytes, nullptr, nullptr);
    return text;
}

std::string narrow(const wchar_t* units) { return narrow(units, units != nullptr ? wcslen(units) : 0); }

}  // namespace win32

std::optional<std::string> formatText(const char* format, va_list arguments) {
    // The runtime's own functions: the standard names are MinGW's C99 printf, some 30 KB of the
    // launcher for this one use.
    va_list measure;
    va_copy(measure, arguments);
    const int size = _vscprintf(format, measure);
    va_end(measure);
    if (size < 0) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    if (_vsnprintf(text.data(), text.size(), format, arguments) != size) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(size));
    return text;
}

}  // namespace platform
