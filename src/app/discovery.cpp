#include "app/discovery.h"

#include "app/messages.h"
#include "renderer/renderer_documents.h"
#include "ssdp/local_addresses.h"

namespace vantrel {

DeviceRegistry RegistryOf(AppState& state) {
    return DeviceRegistry{state.deviceList, state.deviceListLock, state.deviceListGeneration};
}

RendererFields RendererFieldsOf(AppState& state) {
    return RendererFields{state.rendererServer, state.captureNotifier,  state.rendererFriendlyName,
                          state.rendererPort,   state.rendererHostPort, state.rendererSession,
                          state.rendererEvents};
}

bool StartEmulatedRenderer(AppState& state, CaptureRoutine captureRoutine) {
    if (!StartRenderer(RendererFieldsOf(state), std::string(renderer::kFriendlyName),
                       std::move(captureRoutine))) {
        return false;
    }
    state.ssdpAnnouncer.Start(state.rendererPort);
    return true;
}

void StopEmulatedRenderer(AppState& state) {
    state.ssdpAnnouncer.Stop();
    StopRenderer(RendererFieldsOf(state));
}

bool StartDiscovery(AppState& state, MainView& view, std::function<void(int count)> notifier) {
    {
        // No receive thread exists yet, and the combo box was emptied with
        // the list: the generation stays.
        SharedLock::WriteScope write(state.deviceListLock);
        state.deviceList.Clear();
    }
    state.deviceFoundNotifier = std::move(notifier);
    state.ssdpSocket.SetErrorReporter(state.socketErrorReporter);

    SsdpEngine::Hooks hooks;
    state.announcementWorkers.Start(RegistryOf(state), state.deviceFoundNotifier);
    hooks.onDatagram = [&state](const std::string& text, const std::string& sender) {
        state.announcementWorkers.Submit(text, sender);
    };
    hooks.isRendererRunning = [&state] { return state.rendererServer.IsRunning(); };
    hooks.rendererPort = [&state] { return state.rendererPort.load(); };
    hooks.onRendererHostPort = [&state](const std::string& hostPort) {
        state.rendererHostPort.Set(hostPort);
    };
    hooks.pickLocalAddress = [](const std::string& peer) { return PickLocalAddress(peer); };
    if (!state.ssdpEngine.Start(std::move(hooks))) {
        state.announcementWorkers.Stop();
        return false;
    }
    if (!state.ssdpEngine.SendSearch()) view.ShowMessage(std::string(messages::kSendFailed));
    return true;
}

uint64_t Rediscover(AppState& state) {
    const uint64_t generation = ClearDeviceRegistry(RegistryOf(state));
    state.ssdpEngine.SendSearch();  // a failure here is not shown
    return generation;
}

}  // namespace vantrel
