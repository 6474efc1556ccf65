// Win32 HTTP: WinHTTP with the system's proxy settings, 5 redirects at most, none from https to http.
#include "platform/http.h"

#include <windows.h>
#include <winhttp.h>

#include "platform/scoped_handle.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// WinHTTP handles are null on failure and are closed by WinHttpCloseHandle.
struct InternetTraits {
    using Handle = HINTERNET;
    static Handle invalid() noexcept { return nullptr; }
    static bool isValid(Handle handle) noexcept { return handle != nullptr; }
    static bool close(Handle handle) noexcept { return WinHttpCloseHandle(handle) != 0; }
};
using InternetHandle = ScopedHandle<InternetTraits>;

// The system's words for the last WinHTTP error, with its number.
std::string failure() {
    // Read before anything else runs, so the string building below cannot replace the error being
    // described.
    const DWORD error = GetLastError();
    const char* what = error == ERROR_WINHTTP_CANNOT_CONNECT      ? "the server cannot be reached"
                       : error == ERROR_WINHTTP_NAME_NOT_RESOLVED ? "the server's name is not known"
                       : error == ERROR_WINHTTP_CONNECTION_ERROR  ? "the connection broke off"
                       : error == ERROR_WINHTTP_SECURE_FAILURE    ? "the secure connection failed"
                       : error == ERROR_WINHTTP_REDIRECT_FAILED ? "it redirects more than 5 times or from https to http"
                       : error == ERROR_WINHTTP_TIMEOUT         ? "the server did not answer in time"
                                                                : "it failed";
    return what + std::string(" (WinHTTP error ") + std::to_string(error) + ")";
}

// Answers 0 when the header is absent or not a number, so a missing Content-Length reads the same
// as a length of zero.
DWORD numberHeader(HINTERNET request, DWORD which) {
    DWORD value = 0, size = sizeof value;
    return WinHttpQueryHeaders(request, which | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &value, &size, nullptr) ? value
                                                                                                        : 0;
}

}  // namespace

// Runs crack, session, connection, request, send and receive in that order; the answer goes to
// receiver.answer, then the body to receiver.body in pieces of at most 16 KB. Returns false with
// `why` filled only when a step fails.
bool httpGet(const std::string& url, std::uint64_t from, HttpReceiver& receiver, std::string& why) {
    const win32::WideText address = win32::widen(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // Lengths of -1 make WinHttpCrackUrl point into `address` instead of copying, so the
    // components are not NUL-terminated; hence the host copy with its own terminator below.
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    // A URL length of 0 tells WinHttpCrackUrl the address is NUL-terminated.
    if (!WinHttpCrackUrl(address.data(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        why = "the address is not an http or https address";
        return false;
    }
    win32::WideText host(parts.lpszHostName, parts.lpszHostName + parts.dwHostNameLength);
    host.push_back(0);
    // The path and the query after it run to the address's end.
    const wchar_t* path = parts.lpszUrlPath;
    // The system's proxy, as its own programs find it (Windows 8.1 and later); else the one configured.
    InternetHandle session(WinHttpOpen(L"Karvelo", 4 /* WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY */, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
        // The fallback for systems that reject the automatic-proxy access type.
        session.reset(WinHttpOpen(L"Karvelo", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0));
    }
    if (!session) {
        why = failure();
        return false;
    }
    const InternetHandle connection(WinHttpConnect(session.get(), host.data(), parts.nPort, 0));
    // A failed connection yields a null request, so the single check below covers both, with
    // GetLastError still holding WinHttpConnect's error.
    const InternetHandle request(connection ? WinHttpOpenRequest(connection.get(), L"GET", path, nullptr,
                                                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                                 parts.nScheme == INTERNET_SCHEME_HTTPS
                                                                     ? WINHTTP_FLAG_SECURE
                                                                     : 0)
                                            : nullptr);
    if (!request) {
        why = failure();
        return false;
    }
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    DWORD redirects = 5;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    WinHttpSetOption(request.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects);
    // Resuming asks for the bytes from `from` to the end: from = 1000 sends "Range: bytes=1000-".
    // A length of -1 means the header text is NUL-terminated.
    const win32::WideText range = win32::widen(from > 0 ? "Range: bytes=" + std::to_string(from) + "-" : "");
    if (!WinHttpSendRequest(request.get(), from == 0 ? WINHTTP_NO_ADDITIONAL_HEADERS : range.data(),
                            static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr)) {
        why = failure();
        return false;
    }
    HttpAnswer a;
    a.status = static_cast<int>(numberHeader(request.get(), WINHTTP_QUERY_STATUS_CODE));
    // 206 means the server honoured the range; any other status, such as 200, sends the body from
    // its first byte.
    a.partial = a.status == 206;
    a.length = numberHeader(request.get(), WINHTTP_QUERY_CONTENT_LENGTH);
    // The receiver may decline the answer; that is not a failure, and the handles close as the
    // function returns.
    if (!receiver.answer(a)) {
        return true;
    }
    unsigned char buffer[16384];
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(request.get(), buffer, sizeof buffer, &read)) {
            why = failure();
            return false;
        }
        // A read of zero bytes is the body's end; the receiver may also stop the transfer early,
        // which still counts as success.
        if (read == 0 || !receiver.body(buffer, read)) {
            return true;
        }
    }
}

}  // namespace platform
