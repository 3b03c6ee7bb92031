#pragma once

#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/main_view.h"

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
    // The drop callback handed to the drop target.
    DropTarget::Callback onFileDropped;
};

// The name the program's firewall rules carry.
inline constexpr const char* kFirewallRuleName = "kmtz";

// The firewall and system-service steps as this system performs them: the
// rule "kmtz" for inbound traffic, and stopping the system SSDP service.
// `pump` runs while the firewall commands wait.
StartupSteps SystemStartupSteps(std::function<void()> pump);

// Runs once on the user-interface thread when the main window exists. Every
// step runs whatever the one before it did, except that without any file
// server port the network services are not started.
void RunStartup(AppState& state, MainView& view, const StartupSteps& steps);

// Stops every thread and server before the state they use is freed. Runs on
// the user-interface thread after the window has closed; safe to call twice.
void ReleaseAll(AppState& state);

}  // namespace vantrel
