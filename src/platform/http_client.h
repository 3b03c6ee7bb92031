#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// How a request ended, for callers that tell the user why something failed.
struct HttpOutcome {
    enum class Failure {
        None,         // an answer came (any status)
        Unreachable,  // no connection: refused, no route, name unknown
        TimedOut,     // connected or connecting, but no complete answer in time
        TooLarge,     // the body exceeded limits::kHttpMaxBodyBytes
        Cancelled,    // the caller's cancel flag was raised
        Other,        // a malformed address or answer
    };
    Failure failure = Failure::Other;
    int status = 0;  // the final response's HTTP status, 0 when none came
    // The system's error number when the connection failed (ECONNREFUSED,
    // EHOSTUNREACH, ...), else 0.
    int systemError = 0;
};

enum class HttpMethod { Get, Post, Head };

// Which redirects a request follows.
enum class Redirects {
    // Only those back to the address the first answer came from (another
    // port or path of the same device); never to another host or loopback.
    SameHost,
    None,
};

// The optional parameters of HttpRequest, named as the callers use them.
struct HttpRequestParams {
    HttpMethod method = HttpMethod::Get;
    // The request body as text; used when `postBytes` is empty.
    std::string postText;
    // Cookies to send. Supplying them (even empty) keeps the process-wide
    // cookie store out of this request.
    std::optional<std::string> cookies;
    // Extra header lines separated by "\r\n"; extended in place with the
    // default headers and sent exactly as they then stand.
    std::string* extraHeaders = nullptr;
    Redirects redirects = Redirects::SameHost;
    // The request body as bytes; for POST and HEAD, when empty, it is
    // replaced in place by `postText`.
    std::string* postBytes = nullptr;
    // Proxy address; empty: a direct connection, whatever the environment says.
    std::string proxy;
    // Receives how the request ended.
    HttpOutcome* outcome = nullptr;
    // When raised (from any thread), the request ends soon with empty bytes.
    const std::atomic<bool>* cancel = nullptr;
    // The whole request may take this long; zero: limits::kHttpRequestTimeoutMs.
    std::chrono::milliseconds timeout{0};
};

// One HTTP request; returns the response body whatever the status, or empty
// bytes on any failure (refused, timed out, too large, malformed address).
// Keeps no state of its own besides the process-wide cookie store; calls on
// different threads may overlap.
std::string HttpRequest(const std::string& url, const HttpRequestParams& params = {});

// How many cookies the process-wide store holds; it never holds more than
// limits::kMaxStoredCookies once a request has ended.
size_t StoredCookieCount();

}  // namespace vantrel

namespace vantrel {

// The answer to a GENA request: its status (0 when none came) and its header
// lines as received, "\r\n" after each.
struct GenaAnswer {
    int status = 0;
    std::string headers;
};

// One GENA request (`method` SUBSCRIBE, UNSUBSCRIBE or NOTIFY) to `url` with
// the header lines and body given: no redirects, no cookies, no proxy;
// connect at most 2 s, whole request at most 5 s (limits::kEvent...), or
// until `cancel` is raised.
GenaAnswer SendGenaRequest(const std::string& method, const std::string& url,
                           const std::vector<std::string>& headerLines, const std::string& body,
                           const std::atomic<bool>* cancel = nullptr);

// Sends one GENA event: NOTIFY `url` with the header lines and body given,
// no redirects, no cookies, no proxy; connect at most 2 s, whole request at
// most 5 s (limits::kEvent...), or until `cancel` is raised. True when the
// subscriber answered 2xx.
bool SendEventNotify(const std::string& url, const std::vector<std::string>& headerLines,
                     const std::string& body, const std::atomic<bool>* cancel = nullptr);

}  // namespace vantrel
