/*
 * Starts and restarts SSDP discovery. StartDiscovery empties the device list and starts the
 * announcement workers with the callers' callbacks. It then points the engine's hooks at those
 * workers and at the emulated renderer, starts the engine, sends a search and fetches the
 * remembered renderers. Rediscover repeats the search for a new list generation.
 */
#include "app/discovery.h"

#include "app/messages.h"
#include "platform/local_addresses.h"

namespace vantrel {

bool StartDiscovery(AppState& state, MainView& view, std::function<void(int number)> added,
                    std::function<void(int number)> removed) {
    // No receive thread exists yet, and the combo box was emptied with the
    // list: the generation stays.
    state.devices.Clear();
    // The workers start before the engine, so the first datagram the receive thread hands over
    // already has somewhere to go.
    state.announcementWorkers.Start(state.devices, {std::move(added), std::move(removed)}, {},
                                    &state.rendererCache);

    SsdpEngine::Hooks hooks;
    hooks.onDatagram = [&state](const std::string& text, const std::string& sender) {
        state.announcementWorkers.Submit(text, sender);
    };
    hooks.advertised = [&state] { return state.renderer.Advertised(); };
    hooks.onAnswered = [&state](const std::string& hostPort) {
        state.renderer.OnSearchAnswered(hostPort);
    };
    hooks.pickLocalAddress = [](const std::string& peer) { return PickLocalAddress(peer); };
    if (!state.ssdpEngine.Start(std::move(hooks))) {
        // Without a socket, the workers are stopped again, so no worker is left running.
        state.announcementWorkers.Stop();
        return false;
    }
    // A failed first search only shows a message, and discovery still counts as started.
    if (!state.ssdpEngine.SendSearch()) view.ShowMessage(std::string(messages::kSendFailed));
    state.announcementWorkers.FetchRemembered();
    return true;
}

uint64_t Rediscover(AppState& state) {
    // The returned generation tells the combo box which list later events belong to.
    const uint64_t generation = state.devices.ClearForNewSearch();
    state.announcementWorkers.ForgetFailures();
    state.ssdpEngine.SendSearch();  // a failure here is not shown
    state.announcementWorkers.FetchRemembered();
    return generation;
}

}  // namespace vantrel
