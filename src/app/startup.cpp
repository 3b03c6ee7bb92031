#include "app/startup.h"

#include "app/messages.h"
#include "app/ports.h"
#include "control/port_search.h"
#include "control/published_file.h"
#include "platform/firewall.h"
#include "platform/service_controller.h"

namespace vantrel {

namespace {

constexpr const char* kFirewallRuleName = "kmtz";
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

void BindPublishedFile(AppState& state) {
    state.fileServer.RegistPathFunc(
        [&state](const ServerRequest& request, ServerResponse& response) {
            return ServePublishedFile(state.publishedFilePath, request, response);
        },
        "/1");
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
    state.captureRowCount = 0;
    state.socketErrorReporter = [&view](const std::string& text) { view.ShowMessage(text); };

    BindPublishedFile(state);
    const int port = StartOnFreePort(state.fileServer, kFileServerFirstPort);
    if (port == -1) {
        view.ShowMessage(std::string(messages::kFileServerFailed));
        return;
    }
    state.fileServerPort = port;

    if (steps.startDiscovery) steps.startDiscovery();
}

void ReleaseAll(AppState& state) {
    // Threads first: once these return, no handler or receive loop can touch
    // the list, the lock or the texts below.
    state.ssdpAnnouncer.Stop();  // byebye while the socket still works
    state.ssdpEngine.Stop();
    state.announcementWorkers.Stop();  // cancels fetches under way
    state.rendererServer.Stop();
    state.rendererEvents.Stop();
    state.fileServer.Stop();
    state.dropTarget.Disable();

    {
        SharedLock::WriteScope write(state.deviceListLock);
        state.deviceList.Clear();
    }
    state.socketErrorReporter = nullptr;
    state.deviceFoundNotifier = nullptr;
    state.captureNotifier = nullptr;
    state.rendererFriendlyName.clear();
    state.rendererHostPort.Clear();
    state.publishedFilePath.Clear();
}

}  // namespace vantrel
