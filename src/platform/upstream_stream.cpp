/*
 * Relays one HTTP or HTTPS response from a remote server through libcurl on a worker thread and
 * buffers its body for a consumer on another thread. Open starts Run, and Run's libcurl callbacks
 * record the final response's head and queue body chunks. The consumer calls WaitForHead, then
 * Read or ReadAll, until the end or a failure. All shared state is guarded by mutex_, and changed_
 * wakes whichever side waits: the consumer for the head, data or the end, and the worker for room
 * in a full buffer. Close stops the transfer and joins the thread, and Open calls Close before
 * starting again.
 */
#include "platform/upstream_stream.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/ascii_case.h"
#include "platform/curl_handles.h"
#include "platform/limits.h"
#include "platform/text_search.h"
#include "platform/url_parts.h"

namespace vantrel {
namespace {

// The body waiting to be sent on: a renderer that reads slowly holds the
// upstream transfer back once this much is buffered.
constexpr size_t kMaxBufferedBytes = 4 * 1024 * 1024;
// Up to eight redirects are followed; once there are more, libcurl fails the transfer, and
// ProblemOf maps that to Other.
constexpr long kMaxRedirects = 8;
constexpr long kReceiveBufferBytes = 256 * 1024;

bool IsLoopbackAddress(const curl_sockaddr& address) {
    if (address.family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address.addr);
        return (ntohl(in.sin_addr.s_addr) >> 24) == 127;
    }
    if (address.family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address.addr);
        return IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr) || IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr);
    }
    return false;
}

// Maps only the listed codes to a specific problem, and every other code becomes Other. A Stalled
// or Refused problem set by a callback is not replaced by this mapping, because Finish keeps the
// first problem recorded.
UpstreamProblem ProblemOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
            return UpstreamProblem::Unreachable;
        case CURLE_OPERATION_TIMEDOUT:
            return UpstreamProblem::TimedOut;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
            return UpstreamProblem::Certificate;
        default:
            return UpstreamProblem::Other;
    }
}

}  // namespace

// libcurl's C callbacks, befriended so that they reach the stream.
struct UpstreamCallbacks {
    // Returning anything but size * count makes libcurl abort the transfer. That happens when
    // Deliver returns false because Close set stop_.
    static size_t Body(char* data, size_t size, size_t count, void* user) {
        return static_cast<UpstreamStream*>(user)->Deliver(data, size * count) ? size * count : 0;
    }
    static size_t Header(char* data, size_t size, size_t count, void* user) {
        static_cast<UpstreamStream*>(user)->HeaderLine(std::string_view(data, size * count));
        return size * count;
    }
    // A nonzero return aborts the transfer. A stall is counted from lastBytes_, which Open sets
    // and each Deliver renews, so a server that sends nothing for kRelayStallTimeout is cut off
    // even before the body starts.
    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto& stream = *static_cast<UpstreamStream*>(user);
        if (stream.stop_) return 1;
        std::lock_guard lock(stream.mutex_);
        // A buffer that is full waits for the renderer, not for the server.
        const bool waitingForUs = stream.buffered_ >= kMaxBufferedBytes;
        if (!waitingForUs &&
            std::chrono::steady_clock::now() - stream.lastBytes_ > limits::kRelayStallTimeout) {
            stream.problem_ = UpstreamProblem::Stalled;
            return 1;
        }
        return 0;
    }
    // Each address libcurl is about to connect to passes through here, including those reached by
    // redirects. A loopback target is allowed only when the original host is loopback by
    // IsLoopbackHost or is written "[::1]". Returning CURL_SOCKET_BAD makes libcurl fail the
    // connection, and Refused is recorded first.
    static curl_socket_t OpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
        auto& stream = *static_cast<UpstreamStream*>(user);
        // A remote server's redirect must not make the relay fetch from this
        // machine's own services.
        if (IsLoopbackAddress(*address) && !IsLoopbackHost(stream.origin_) &&
            stream.origin_ != "[::1]") {
            std::lock_guard lock(stream.mutex_);
            stream.problem_ = UpstreamProblem::Refused;
            return CURL_SOCKET_BAD;
        }
        return ::socket(address->family, address->socktype, address->protocol);
    }
};

void UpstreamStream::Open(const std::string& url, const std::vector<std::string>& headerLines,
                          const std::string& range) {
    // Close joins any earlier worker first, so the state reset below cannot race a transfer that
    // is still running.
    Close();
    InitCurlOnce();
    stop_ = false;
    chunks_.clear();
    buffered_ = 0;
    head_ = {};
    headReady_ = finished_ = false;
    problem_ = UpstreamProblem::None;
    detail_.clear();
    lastBytes_ = std::chrono::steady_clock::now();
    origin_ = UrlHost(url, false);
    // The thread gets its own copies of the URL, header lines and range, so the caller's arguments
    // need not outlive this call.
    thread_ = std::thread(&UpstreamStream::Run, this, url, headerLines, range);
}

// Runs on the worker thread. Every path out of it calls Finish, so a consumer waiting on finished_
// always wakes.
void UpstreamStream::Run(std::string url, std::vector<std::string> headerLines, std::string range) {
    CurlHandle handle(curl_easy_init());
    if (!handle) {
        Finish(UpstreamProblem::Other, "curl_easy_init");
        return;
    }
    CURL* curl = handle.get();
    curl_slist* list = nullptr;
    bool hasUserAgent = false;
    for (const std::string& line : headerLines) {
        list = curl_slist_append(list, line.c_str());
        // The check compares the first 11 characters, the length of "User-Agent:", without regard
        // to ASCII case.
        hasUserAgent = hasUserAgent ||
                       EqualsIgnoringAsciiCase(std::string_view(line).substr(0, 11), "User-Agent:");
    }
    CurlHeaderList headers(list);
    // libcurl writes its message into this buffer during curl_easy_perform, so the buffer must
    // live until that call returns, as it does here on the stack.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, for the first request and for every redirect, so a Location
    // header cannot switch the transfer to another scheme.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    // With several threads, libcurl must not use signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // This bounds only connection setup. Waiting for the head is bounded by the consumer's
    // WaitForHead, and a silent body by the Progress stall check.
    curl_easy_setopt(
        curl, CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::chrono::milliseconds(limits::kRelayUpstreamHeadTimeout).count()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // Larger reads than libcurl's 16 KiB: a relayed film is read in bulk.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    // Servers that want a browser get one, unless the user named another.
    if (!hasUserAgent)
        curl_easy_setopt(curl, CURLOPT_USERAGENT,
                         "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko)");
    // CURLOPT_RANGE takes libcurl's bare "first-last" form, without a "bytes=" prefix.
    if (!range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    // Where tools are told of another trust store, this follows them.
    if (const char* bundle = std::getenv("SSL_CERT_FILE"); bundle && *bundle)
        curl_easy_setopt(curl, CURLOPT_CAINFO, bundle);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &UpstreamCallbacks::Body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &UpstreamCallbacks::Header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    // Without clearing NOPROGRESS, libcurl never calls the XFERINFO callback, and neither the stop
    // check nor the stall check would run.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &UpstreamCallbacks::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &UpstreamCallbacks::OpenSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
    // Blocks until the transfer ends, fails or is aborted. All the callbacks run on this thread in
    // the meantime.
    const CURLcode result = curl_easy_perform(curl);
    char* finalUrl = nullptr;
    // The effective URL is known only after the transfer ends, so a head that WaitForHead returned
    // earlier carries no finalUrl.
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &finalUrl) == CURLE_OK && finalUrl) {
        std::lock_guard lock(mutex_);
        if (head_.finalUrl.empty()) head_.finalUrl = finalUrl;
    }
    if (result == CURLE_OK) {
        Finish(UpstreamProblem::None, {});
    } else {
        // libcurl's error buffer is preferred because it is more specific than the generic text
        // for the code.
        Finish(ProblemOf(result), errorText[0] ? errorText : curl_easy_strerror(result));
    }
}

// A status line resets head_, so after redirects and interim responses only the fields of the last
// response remain. For example, "HTTP/1.1 206 Partial Content" gives status 206, and "HTTP/2 200"
// gives 200.
void UpstreamStream::HeaderLine(std::string_view line) {
    // libcurl hands each line with its CRLF: the blank line that ends the
    // head is "\r\n", and no value may keep it.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    std::lock_guard lock(mutex_);
    // Header lines that arrive after the head is complete are trailers, and they are ignored.
    if (headReady_) return;  // trailers
    if (line.starts_with("HTTP/")) {
        head_ = {};
        const size_t space = line.find(' ');
        if (space != std::string_view::npos)
            head_.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
        return;
    }
    const std::string_view trimmed = TrimSpaces(line);
    if (trimmed.empty()) {
        // The end of a head: a redirect's or an interim one is followed by another.
        if (head_.status >= 200 && (head_.status < 300 || head_.status >= 400)) {
            headReady_ = true;
            changed_.notify_all();
        }
        return;
    }
    const size_t colon = trimmed.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view name = trimmed.substr(0, colon);
    const std::string value(TrimSpaces(trimmed.substr(colon + 1)));
    if (EqualsIgnoringAsciiCase(name, "Content-Type")) head_.contentType = value;
    // A value that is not a number reads as 0.
    if (EqualsIgnoringAsciiCase(name, "Content-Length"))
        head_.contentLength = std::atoll(value.c_str());
    if (EqualsIgnoringAsciiCase(name, "Content-Range")) head_.contentRange = value;
    if (EqualsIgnoringAsciiCase(name, "Accept-Ranges"))
        head_.acceptsRanges = EqualsIgnoringAsciiCase(value, "bytes");
    if (EqualsIgnoringAsciiCase(name, "Location")) head_.finalUrl.clear();
}

// Runs on the worker thread with each piece of the body that libcurl hands over. It blocks libcurl
// while the buffer is full, which holds the upstream transfer back.
bool UpstreamStream::Deliver(const char* data, size_t size) {
    std::unique_lock lock(mutex_);
    if (!headReady_) {
        // A head marked ready here may still have status 0 if no status line came, and WaitForHead
        // does not return such a head.
        headReady_ = true;  // a body without a blank line first (HTTP/0.9-like servers)
        changed_.notify_all();
    }
    // The cap is checked before appending, so one chunk can take the buffer past it. For example,
    // with 4 MiB minus one byte buffered, a 256 KiB chunk is still accepted. stop_ also ends the
    // wait, so Close can join.
    changed_.wait(lock, [&] { return stop_ || buffered_ < kMaxBufferedBytes; });
    if (stop_) return false;
    chunks_.emplace_back(data, size);
    buffered_ += size;
    lastBytes_ = std::chrono::steady_clock::now();
    changed_.notify_all();
    return true;
}

// The first problem recorded is kept, so a Stalled or Refused problem set in a callback survives
// the libcurl error that follows it. The detail text changes only on failure.
void UpstreamStream::Finish(UpstreamProblem problem, std::string detail) {
    std::lock_guard lock(mutex_);
    if (problem_ == UpstreamProblem::None) problem_ = problem;
    if (problem != UpstreamProblem::None) detail_ = std::move(detail);
    finished_ = true;
    changed_.notify_all();
}

// Waits in 250 ms slices and calls giveUp between them. The lock is released during giveUp, so the
// callback may call back into this stream without deadlock. Giving up returns nothing and records
// no problem.
std::optional<UpstreamHead> UpstreamStream::WaitForHead(std::chrono::milliseconds wait,
                                                        const std::function<bool()>& giveUp) {
    constexpr auto kSlice = std::chrono::milliseconds(250);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::unique_lock lock(mutex_);
    while (!headReady_ && !finished_ && std::chrono::steady_clock::now() < deadline) {
        if (giveUp) {
            lock.unlock();
            const bool stop = giveUp();
            lock.lock();
            if (stop) return std::nullopt;
        }
        changed_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kSlice));
    }
    // A copy of the head is returned. A head without a status, set only by Deliver, counts as no
    // head.
    if (headReady_ && head_.status != 0) return head_;
    // A timeout marks the stream TimedOut only while the transfer still runs and no other problem
    // is recorded. The worker keeps running until Close.
    if (!finished_ && problem_ == UpstreamProblem::None) problem_ = UpstreamProblem::TimedOut;
    return std::nullopt;
}

// Returns 0 when `wait` passes without data and the transfer is still running. It returns -1 at a
// clean end and -2 after a failure, the same values as ServerResponse's kStreamEnd and
// kStreamFailed. Buffered data is always handed out before the end is reported.
long UpstreamStream::Read(char* buffer, size_t capacity, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [&] { return !chunks_.empty() || finished_; });
    if (chunks_.empty()) {
        if (!finished_) return 0;
        return problem_ == UpstreamProblem::None ? -1 : -2;
    }
    // As much as is waiting, up to the caller's room: fewer, larger writes.
    size_t n = 0;
    // For example, with a capacity of 64 KiB and two waiting chunks of 40 KiB each, the first is
    // taken whole and 24 KiB of the second, leaving 16 KiB at the front.
    while (n < capacity && !chunks_.empty()) {
        std::string& front = chunks_.front();
        const size_t take = std::min(capacity - n, front.size());
        std::memcpy(buffer + n, front.data(), take);
        n += take;
        if (take == front.size()) {
            chunks_.pop_front();
        } else {
            front.erase(0, take);
        }
    }
    buffered_ -= n;
    // Wakes Deliver if it is blocked on a full buffer.
    changed_.notify_all();
    return static_cast<long>(n);
}

// One deadline covers the whole body; a Read that returns 0 at the end of its wait loops back, and
// the loop then ends on the expired deadline. Exactly maxBytes is allowed, but one byte more fails
// the call.
std::optional<std::string> UpstreamStream::ReadAll(size_t maxBytes,
                                                   std::chrono::milliseconds wait) {
    std::string body;
    std::vector<char> buffer(64 * 1024);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        const long n = Read(buffer.data(), buffer.size(), left);
        // The end returns the body gathered so far, which may be empty.
        if (n == -1) return body;
        if (n < 0) return std::nullopt;
        body.append(buffer.data(), static_cast<size_t>(n));
        if (body.size() > maxBytes) return std::nullopt;
    }
}

// Setting stop_ under the lock and notifying releases a Deliver blocked on a full buffer, and the
// next Progress call aborts the transfer. The join then waits for Run to return. With no thread
// running, only stop_ is set.
void UpstreamStream::Close() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

UpstreamProblem UpstreamStream::Problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

std::string UpstreamStream::Detail() const {
    std::lock_guard lock(mutex_);
    return detail_;
}

}  // namespace vantrel
