/*
 * Turns forwarding on and off. StartForwarding starts the forwarder first and only then routes
 * captures and the renderer's requests to it. StopForwarding removes both routes before it stops
 * the forwarder, so neither route reaches a forwarder that is not running.
 */
#include "app/forwarding.h"

namespace vantrel {

bool StartForwarding(AppState& state, CaptureList& captures, const DeviceRecord& target) {
    const bool started = state.forwarder.Start(
        target, [&captures](int64_t number, const std::string& outcome) {
            captures.OnForwarded(number, outcome);
        });
    if (!started) return false;
    captures.SetForward([&state](const CaptureRecord& record) { state.forwarder.Forward(record); });
    state.renderer.SetForwardHook([&state](std::string_view serviceType, const RendererRequest& request) {
        return state.forwarder.Handle(serviceType, request);
    });
    return true;
}

void StopForwarding(AppState& state, CaptureList& captures) {
    state.renderer.SetForwardHook({});
    captures.SetForward({});
    state.forwarder.Stop();
}

}  // namespace vantrel
