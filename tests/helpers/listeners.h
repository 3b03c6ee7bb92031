#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "helpers/loopback.h"
#include "platform/unique_fd.h"

namespace vantrel::testing {

// A TCP socket bound to every IPv4 address on `port`; listening unless told
// otherwise. A bound socket that does not listen refuses connections (a port
// probe calls it free) yet keeps any server from binding the port.
inline UniqueFd OccupyPort(int port, bool listen = true) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = Ipv4SocketAddress(INADDR_ANY, port);
    // A listener may share the port with TIME_WAIT leftovers of earlier
    // tests; a socket that only holds the port must not share it at all.
    const int reuse = listen ? 1 : 0;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (!fd.Valid() ||
        ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listen && ::listen(fd.Get(), 16) != 0)) {
        return UniqueFd();
    }
    return fd;
}

}  // namespace vantrel::testing
