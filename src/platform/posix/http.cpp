// POSIX HTTP: libcurl's easy interface, http and https only, redirects kept on https once there.
#include "platform/http.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace platform {

namespace {

// Runs one GET through libcurl's easy interface: httpGet sets the options and performs the
// transfer, and receive, the write callback, turns the first call into the receiver's answer and
// each chunk into body bytes. Transfer carries the receiver and handle into the callback and
// records whether the answer was given and whether the receiver stopped, which httpGet reads
// afterwards.
struct Transfer {
    HttpReceiver& receiver;
    CURL* curl;
    bool answered = false;
    bool stopped = false;
};

// The answer is built on the first call, so its status and length are read from the handle only
// once body bytes arrive or the transfer has ended.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (!t.answered) {
        t.answered = true;
        HttpAnswer a;
        long status = 0;
        curl_off_t length = -1;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        a.status = static_cast<int>(status);
        a.partial = status == 206;
        // An unknown length (-1) and a zero one both become 0.
        a.length = length > 0 ? static_cast<std::uint64_t>(length) : 0;
        if (!t.receiver.answer(a)) {
            t.stopped = true;
            // The error return aborts curl_easy_perform; stopped lets httpGet treat that as a
            // success.
            return CURL_WRITEFUNC_ERROR;
        }
    }
    if (n > 0 && !t.receiver.body(reinterpret_cast<const unsigned char*>(data), n)) {
        t.stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

struct CurlTraits {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

bool httpGet(const std::string& url, std::uint64_t from, HttpReceiver& receiver, std::string& why) {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    const std::unique_ptr<CURL, CurlTraits> curl(ready ? curl_easy_init() : nullptr);
    if (!curl) {
        why = "the HTTP client could not be started";
        return false;
    }
    CURL* c = curl.get();
    Transfer t{receiver, c};
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // From an https address only https is allowed, for the request and each redirect.
    const bool secure = url.compare(0, 8, "https://") == 0;
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer that has stalled for a minute has failed.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Karvelo");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // A range, not a resume: a server that sends the whole file again is answered, not an error.
    const std::string range = std::to_string(from) + "-";
    if (from > 0) {
        curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());
    }
    const CURLcode result = curl_easy_perform(c);
    // A stop the receiver asked for is the ending it meant, although curl reports an error for it.
    if (t.stopped) {
        return true;
    }
    // With no body bytes receive never ran, so it runs once with none to hand over the answer
    // alone.
    if (result == CURLE_OK && !t.answered) {
        // An empty body: the answer is all there is.
        receive(nullptr, 0, 0, &t);
        return true;
    }
    if (result == CURLE_OK) {
        return true;
    }
    // libcurl's own message when it wrote one, else the generic text for the code.
    why = error[0] != '\0' ? error : curl_easy_strerror(result);
    return false;
}

}  // namespace platform
