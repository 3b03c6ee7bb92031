#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantrel {

// Why an upstream fetch gave nothing (more).
enum class UpstreamProblem {
    None,
    Unreachable,  // no connection: refused, no route, name unknown
    TimedOut,     // no answer's head in time
    Certificate,  // the server's TLS certificate was not trusted
    Stalled,      // no bytes came for limits::kRelayStallTimeout
    Refused,      // a loopback address reached through a redirect
    Other,        // any other failure (the detail says which)
};

// The head of the upstream answer, after redirects.
struct UpstreamHead {
    int status = 0;
    std::string contentType;
    long long contentLength = -1;  // -1: not said
    std::string contentRange;
    bool acceptsRanges = false;
    std::string finalUrl;  // where the redirects ended
};

// An http(s) GET whose body is read while it arrives, for the relay: the
// transfer runs on a thread of its own into a bounded buffer (a renderer
// that pauses holds the upstream server back, not this program's memory).
// Follows redirects over http and https, but never from a remote address to
// this machine's loopback. TLS certificates are checked against the
// system's store, or the file SSL_CERT_FILE names when set.
class UpstreamStream {
public:
    UpstreamStream() = default;
    ~UpstreamStream() { Close(); }
    UpstreamStream(const UpstreamStream&) = delete;
    UpstreamStream& operator=(const UpstreamStream&) = delete;

    // Starts the request with the header lines given ("Referer: …") and,
    // when not empty, a Range header's value.
    void Open(const std::string& url, const std::vector<std::string>& headerLines,
              const std::string& range = {});
    // Waits for the answer's head; none when the fetch failed first (Problem
    // and Detail say why), `wait` passed (TimedOut), or `giveUp`, asked a
    // few times a second, says to stop waiting (a server shutting down).
    std::optional<UpstreamHead> WaitForHead(std::chrono::milliseconds wait,
                                            const std::function<bool()>& giveUp = {});
    // Reads the body: the number of bytes, 0 when none came within `wait`,
    // -1 at its end, -2 when the transfer failed.
    long Read(char* buffer, size_t capacity, std::chrono::milliseconds wait);
    // Reads the whole body, at most `maxBytes`; none on failure or when larger.
    std::optional<std::string> ReadAll(size_t maxBytes, std::chrono::milliseconds wait);
    // Stops the transfer and joins its thread.
    void Close();

    UpstreamProblem Problem() const;
    std::string Detail() const;  // libcurl's words, for the user

private:
    void Run(std::string url, std::vector<std::string> headerLines, std::string range);
    // Called from libcurl's callbacks on the transfer thread.
    friend struct UpstreamCallbacks;
    bool Deliver(const char* data, size_t size);
    void HeaderLine(std::string_view line);
    void Finish(UpstreamProblem problem, std::string detail);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> chunks_;  // guarded by mutex_
    size_t buffered_ = 0;
    UpstreamHead head_;  // being filled on the transfer thread
    bool headReady_ = false;
    bool finished_ = false;
    UpstreamProblem problem_ = UpstreamProblem::None;
    std::string detail_;
    std::atomic<bool> stop_{false};
    std::chrono::steady_clock::time_point lastBytes_;
    std::string origin_;  // the host first asked, to keep redirects off loopback
    std::thread thread_;
};

}  // namespace vantrel
