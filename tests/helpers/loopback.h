#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>

namespace vantrel::testing {

// An IPv4 socket address for `port` on `host` (in host byte order).
inline sockaddr_in Ipv4SocketAddress(uint32_t host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(host);
    return address;
}

}  // namespace vantrel::testing
