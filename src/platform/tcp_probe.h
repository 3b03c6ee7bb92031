#pragma once

#include <chrono>
#include <string>

namespace vantrel {

// True when a TCP connection to address:port is accepted within `timeout`.
// A refused or timed-out connection, an unparsable address or a socket that
// cannot be made all count as false. The socket is closed at once.
bool TcpConnectSucceeds(const std::string& ipv4Address, int port,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

}  // namespace vantrel
