#pragma once

#include <functional>

#include "platform/app_server.h"

namespace vantrel {

// A port is taken when a TCP connection to it succeeds on this computer's
// primary IPv4 address (the first of GetLocalAddresses). With no address at
// all the port counts as free.
bool IsPortTaken(int port);

// The first port in [first, last] that is not taken, or -1.
int FindFreePortIn(int first, int last);

// The first free port among the ten from `start`, or -1.
int FindFreePort(int start);

// Starts `server` on the first of the ten ports from `start` that is free and
// that the server can actually bind; the probe reserves nothing, and a port
// bound without listening (or only on another address) looks free to it.
// `beforeStart` is told each port just before the server tries it.
// Returns the port, or -1 when none of the ten could be started.
int StartOnFreePort(AppServer& server, int start,
                    const std::function<void(int port)>& beforeStart = {},
                    ServerThreading threading = ServerThreading::Pool);

// Ten candidates from each start.
inline constexpr int kPortCandidates = 10;

}  // namespace vantrel
