/*
 * Finds a TCP port that nothing answers on and starts the app server there. IsPortTaken probes one
 * port by connecting to the first local address, FindFreePortIn walks a range with it, and
 * FindFreePort and StartOnFreePort search the kPortCandidates ports from a start, e.g. 8080
 * through 8089.
 */
#include "platform/port_search.h"

#include "platform/local_addresses.h"
#include "platform/tcp_probe.h"

namespace vantrel {

bool IsPortTaken(int port) {
    const std::vector<std::string> addresses = GetLocalAddresses();
    if (addresses.empty()) return false;
    return TcpConnectSucceeds(addresses.front(), port);
}

int FindFreePortIn(int first, int last) {
    for (int candidate = first; candidate <= last; ++candidate) {
        if (!IsPortTaken(candidate)) return candidate;
    }
    return -1;
}

int FindFreePort(int start) {
    return FindFreePortIn(start, start + kPortCandidates - 1);
}

int StartOnFreePort(AppServer& server, int start, const std::function<void(int port)>& beforeStart,
                    ServerThreading threading) {
    const int last = start + kPortCandidates - 1;
    // After a Start that fails, the search resumes just past that port. Each port in the range is
    // therefore tried at most once, and a port that probed free but would not bind is not tried
    // again.
    for (int port = FindFreePortIn(start, last); port != -1;
         port = FindFreePortIn(port + 1, last)) {
        if (beforeStart) beforeStart(port);
        if (server.Start(port, threading)) return port;
    }
    return -1;
}

}  // namespace vantrel
