#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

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

// A TCP listener on a loopback address (`host`, "127.0.0.9" standing for
// another host) that never accepts: connections to it are made by the
// kernel, and then nothing ever answers them, as with a hung device.
class SilentListener {
public:
    explicit SilentListener(const std::string& host = "127.0.0.1")
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), host_(host) {
        sockaddr_in address = Ipv4SocketAddress(INADDR_ANY, 0);
        socklen_t length = sizeof address;
        if (!fd_.Valid() || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
            ::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_.Get(), 512) != 0 ||
            ::getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    bool Valid() const { return port_ > 0; }
    std::string Url(const std::string& path = "") const {
        return "http://" + host_ + ":" + std::to_string(port_) + path;
    }

private:
    UniqueFd fd_;
    std::string host_;
    int port_ = 0;
};

}  // namespace vantrel::testing
