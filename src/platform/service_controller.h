#pragma once

#include <string>

namespace vantrel {

// Service states, numbered as the programs that talk to service managers
// know them; 0 when the state cannot be read (no such unit, no systemctl).
enum ServiceState : int {
    kServiceStateUnknown = 0,
    kServiceStopped = 1,
    kServiceStartPending = 2,
    kServiceStopPending = 3,
    kServiceRunning = 4,
    kServiceContinuePending = 5,
    kServicePausePending = 6,
    kServicePaused = 7,
};

// Talks to systemd through systemctl. Holds nothing between calls.
class ServiceController {
public:
    // The unit's current state mapped to the seven states, or 0.
    int QueryServiceState(const std::string& name) const;
    // Asks systemd to stop the unit without waiting for it to stop; true when
    // the request was accepted.
    bool StopService(const std::string& name) const;
};

// The state for `systemctl show -p LoadState -p ActiveState -p FreezerState`
// output.
int ServiceStateFromShowOutput(const std::string& output);

// Stops the system SSDP service if it runs, so that the program's own socket
// can bind UDP port 1900. True unless it ran and refused to stop. On Linux
// there is no such service ("SSDPSRV"): other SSDP stacks share the port.
bool StopSsdpService();

}  // namespace vantrel
