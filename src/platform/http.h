// HTTP(S) downloads through the system's client: WinHTTP on Windows (the system's TLS, proxy and
// certificates), libcurl elsewhere. Redirects are followed up to 5 times, never from https to http.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// What the server answered before the body.
struct HttpAnswer {
    int status = 0;
    bool partial = false;      // 206: the body starts at the byte asked for
    std::uint64_t length = 0;  // the body's length; 0 when not said
};

// What a GET is told: the final answer first, then the body's bytes as they come; either may stop
// the transfer (false).
class HttpReceiver {
public:
    virtual bool answer(const HttpAnswer& answer) = 0;
    virtual bool body(const unsigned char* data, std::size_t size) = 0;
};

// GETs `url` (http or https), asking for the bytes from `from` on when it is above 0. True when the
// transfer ended as the server or the receiver meant it to; false with `why` when it failed (no
// connection, a refused one, a broken transfer...).
[[nodiscard]] bool httpGet(const std::string& url, std::uint64_t from, HttpReceiver& receiver, std::string& why);

}  // namespace platform
