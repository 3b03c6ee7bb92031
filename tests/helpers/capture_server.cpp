/*
 * Serves HTTP on a loopback address from one background thread, one connection at a time. Serve
 * accepts a connection, reads until the head and its Content-Length body are in, records the raw
 * request under the mutex and sends whatever the reply callback returns. An eventfd is the shared
 * stop signal: every poll in Serve and SendAll also waits on it, and the destructor writes to it
 * and then joins the thread. The listener binds to port 0, so the kernel picks a free port, which
 * is read back with getsockname.
 */
#include "helpers/capture_server.h"

#include <arpa/inet.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "helpers/loopback.h"

namespace vantrel::testing {
namespace {

// Waits until `fd` has `events` or `wake` fires; false on wake or error.
bool WaitFor(int fd, short events, int wake) {
    // Returns false when poll fails or the wake eventfd is readable, even if `fd` is ready too. It
    // also returns false when `fd` reports only POLLERR or POLLHUP without the wanted events.
    pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    return ::poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN) && (fds[0].revents & events);
}

bool WaitReadable(int fd, int wake) { return WaitFor(fd, POLLIN, wake); }

size_t ContentLength(const std::string& head) {
    // Only the exact-case and all-lower-case header names are matched. stoul skips the space after
    // the colon and stops at the CR. With no header the body length is taken as 0.
    for (const char* name : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
        const size_t at = head.find(name);
        if (at != std::string::npos) return std::stoul(head.substr(at + std::string(name).size()));
    }
    return 0;
}

}  // namespace

// If the host does not parse, or bind, listen or getsockname fails, the constructor returns with
// port_ still 0 and no thread. Port() then reports 0 and nothing is served.
CaptureServer::CaptureServer(Reply reply, bool endless, std::string host)
    : reply_(std::move(reply)),
      endless_(endless),
      listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
      wake_(::eventfd(0, EFD_CLOEXEC)),
      host_(std::move(host)) {
    in_addr bindTo{};
    if (::inet_pton(AF_INET, host_.c_str(), &bindTo) != 1) return;
    sockaddr_in address = Ipv4SocketAddress(ntohl(bindTo.s_addr), 0);
    socklen_t length = sizeof address;
    if (::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_.Get(), 16) != 0 ||
        ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

CaptureServer::~CaptureServer() {
    const uint64_t one = 1;
    // The eventfd is never read, so after this write it stays readable. Every later poll in Serve
    // or SendAll therefore returns at once and the thread winds down.
    [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
}

std::string CaptureServer::SoapAnswer(const std::string& element, const std::string& values) {
    return Answer(200,
                  "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/"
                  "envelope/\"><s:Body><u:" +
                      element + " xmlns:u=\"urn:x\">" + values + "</u:" + element +
                      "></s:Body></s:Envelope>");
}

std::string CaptureServer::Url(const std::string& path) const {
    return "http://" + host_ + ":" + std::to_string(port_) + path;
}

std::vector<std::string> CaptureServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string CaptureServer::Answer(int status, const std::string& body,
                                  const std::string& extraHeaders) {
    // The reason phrase is always "Status", whatever the code. Each extra header must end in CRLF,
    // because the blank line follows directly. For example, Answer(404, "no") gives "HTTP/1.1 404
    // Status", Content-Length 2, Connection close, then "no".
    return "HTTP/1.1 " + std::to_string(status) +
           " Status\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

void CaptureServer::Serve() {
    while (WaitReadable(listener_.Get(), wake_.Get())) {
        // A failed accept just goes back to waiting on the listener.
        UniqueFd connection(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.Valid()) continue;
        std::string raw;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        bool complete = false;
        while (!complete && WaitReadable(connection.Get(), wake_.Get())) {
            const ssize_t n = ::recv(connection.Get(), buffer, sizeof buffer, 0);
            if (n <= 0) break;
            raw.append(buffer, static_cast<size_t>(n));
            if (headEnd == std::string::npos) headEnd = raw.find("\r\n\r\n");
            // If the head ends at index 100 and says Content-Length 10, the request is complete
            // once raw holds 100 + 4 + 10 = 114 bytes.
            complete = headEnd != std::string::npos &&
                       raw.size() >= headEnd + 4 + ContentLength(raw.substr(0, headEnd + 2));
        }
        // A connection that closes, or is woken, before its request is complete is dropped
        // unrecorded and unanswered.
        if (!complete) continue;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(raw);
        }
        // The callback runs on the server thread, outside the mutex.
        const std::optional<std::string> answer = reply_(raw);
        if (!answer) {
            // Never answer: hold the connection until the server goes away.
            pollfd waiter{wake_.Get(), POLLIN, 0};
            ::poll(&waiter, 1, -1);
            // Returning ends Serve, so no later connection is accepted.
            return;
        }
        // The connection closes when `connection` goes out of scope at the end of this pass.
        SendAll(connection.Get(), *answer);
    }
}

void CaptureServer::SendAll(int connection, const std::string& bytes) const {
    const std::string filler(64 * 1024, 'x');
    const std::string* pending = &bytes;
    do {
        // Sends are non-blocking and each is preceded by a POLLOUT wait, so a send never blocks
        // past a wake. On EAGAIN the loop goes back through that wait.
        for (size_t sent = 0; sent < pending->size();) {
            if (!WaitFor(connection, POLLOUT, wake_.Get())) return;
            const ssize_t n = ::send(connection, pending->data() + sent, pending->size() - sent,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EAGAIN) continue;
            if (n <= 0) return;  // the client hung up
            sent += static_cast<size_t>(n);
        }
        // After the answer, an endless server keeps sending 64 KiB of filler until a send fails or
        // the wake fires.
        pending = &filler;
    } while (endless_);
}

}  // namespace vantrel::testing
