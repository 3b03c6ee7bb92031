#include "app/startup.h"

#include "app/messages.h"
#include "platform/firewall.h"
#include "platform/service_controller.h"

namespace vantrel {

namespace {

constexpr const char* kFirewallDirection = "in";

}  // namespace

StartupSteps SystemStartupSteps(std::function<void()> pump) {
    StartupSteps steps;
    steps.addFirewallRule = [pump = std::move(pump)] {
        return AddFirewallRule(kFirewallRuleName, kFirewallDirection, pump);
    };
    steps.stopSsdpService = [] { return StopSsdpService(); };
    return steps;
}

void RunStartup(AppState& state, MainView& view, const StartupSteps& steps) {
    view.ClearDeviceCombo();

    if (steps.addFirewallRule && !steps.addFirewallRule()) {
        view.ShowMessage(std::string(messages::kFirewallFailed));
    }
    if (steps.stopSsdpService && !steps.stopSsdpService()) {
        view.ShowMessage(std::string(messages::kSsdpStopFailed));
    }

    state.dropTarget.Enable(steps.onFileDropped);
    state.ssdpSocket.SetErrorReporter([&view](const std::string& text) { view.ShowMessage(text); });

    if (!state.fileServer.Start()) {
        view.ShowMessage(std::string(messages::kFileServerFailed));
        return;
    }

    if (steps.startDiscovery) steps.startDiscovery();
}

void ReleaseAll(AppState& state) {
    // Threads first: once these return, no handler or receive loop can touch
    // the list or the components below.
    state.renderer.Stop();  // byebye while the socket still works
    state.renderer.SetForwardHook({});
    state.forwarder.Stop();
    state.ssdpEngine.Stop();
    state.announcementWorkers.Stop();  // cancels fetches under way
    state.playback.Stop();  // cancels its subscriptions
    state.fileServer.SetEventHandler({});
    state.fileServer.Stop();
    state.dropTarget.Disable();
    state.devices.Clear();
}

}  // namespace vantrel
