#pragma once

#include <functional>

namespace vantrel {

// The start-up steps whose subsystems are built elsewhere. An empty hook
// means that subsystem is not part of this build yet: its step is skipped
// without a message, never reported as done.
struct StartupSteps {
    // Opens the program's ports in the system firewall; false on refusal.
    std::function<bool()> addFirewallRule;
    // Stops a system SSDP service that holds UDP port 1900; false on refusal.
    std::function<bool()> stopSsdpService;
    // Opens the SSDP socket, starts its receive thread and sends the first
    // search; reports its own failures.
    std::function<void()> startDiscovery;
};

// The name the program's firewall rules carry.
inline constexpr const char* kFirewallRuleName = "kmtz";

// The firewall and system-service steps as this system performs them: the
// rule "kmtz" for inbound traffic, and stopping the system SSDP service.
// `pump` runs while the firewall commands wait.
StartupSteps SystemStartupSteps(std::function<void()> pump);

}  // namespace vantrel
