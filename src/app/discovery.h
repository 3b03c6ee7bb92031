#pragma once

#include <functional>

#include "app/app_state.h"
#include "app/main_view.h"
#include "devices/device_registry.h"
#include "renderer/renderer_endpoints.h"

namespace vantrel {

// The registry over the application state's list, lock and generation.
DeviceRegistry RegistryOf(AppState& state);

// The emulated renderer's fields of the application state.
RendererFields RendererFieldsOf(AppState& state);

// Starts the emulated renderer Quorlen (server, events, announcements);
// false when no port from 18889 could be used.
bool StartEmulatedRenderer(AppState& state, CaptureRoutine captureRoutine);
// Says byebye and stops it; requests in progress are answered first.
void StopEmulatedRenderer(AppState& state);

// Starts the SSDP engine: empties the device list, stores `notifier` for the
// registry, opens the socket (failures reach the user through
// socketErrorReporter), starts the receive thread and sends the first search
// ("发送失败" when it cannot be sent). False when the socket did not open.
bool StartDiscovery(AppState& state, MainView& view, std::function<void(int count)> notifier);

// The "N" button, after the device combo box was emptied: empties the list
// and searches again. Returns the list's new generation.
uint64_t Rediscover(AppState& state);

}  // namespace vantrel
