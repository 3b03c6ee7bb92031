/*
 * Probes whether something accepts TCP connections at an IPv4 address and port. It uses a
 * non-blocking connect bounded by poll, so a silent host costs at most the timeout.
 */
#include "platform/tcp_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <cerrno>

#include "platform/unique_fd.h"

namespace vantrel {

bool TcpConnectSucceeds(const std::string& ipv4Address, int port,
                        std::chrono::milliseconds timeout) {
    // Ports outside 1 to 65535 are refused before any socket is made.
    if (port <= 0 || port > 65535) return false;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, ipv4Address.c_str(), &target.sin_addr) != 1) return false;

    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return false;
    // A non-blocking connect can finish at once, as it may to a local address. Otherwise
    // EINPROGRESS means the attempt is under way, and any other error ends the probe.
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) return false;

    pollfd waiter{fd.Get(), POLLOUT, 0};
    int ready = 0;
    do {
        ready = ::poll(&waiter, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    // Zero means the timeout passed; a negative value is a poll failure other than EINTR.
    if (ready <= 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    // Writability says only that the attempt ended, and SO_ERROR holds its outcome, e.g.
    // ECONNREFUSED when nothing listens.
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    return error == 0;
}

}  // namespace vantrel
