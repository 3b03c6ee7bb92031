#pragma once

#include <cstdint>
#include <functional>

#include "app/app_state.h"
#include "app/main_view.h"

namespace vantrel {

// Starts the SSDP engine: empties the device list, hands `added` and
// `removed` (record numbers, on a worker or the receive thread) to the
// description workers, opens the socket (it reports its failures to the
// reporter the caller gave it), starts the receive thread, sends the first
// search ("发送失败" when it cannot be sent) and fetches the renderers
// remembered from earlier runs beside it. Searches are answered for the emulated renderer while it
// runs. False when the socket did not open.
bool StartDiscovery(AppState& state, MainView& view, std::function<void(int number)> added,
                    std::function<void(int number)> removed = {});

// The "N" button, after the device combo box was emptied: empties the list,
// forgets the locations that failed, searches again and fetches the
// remembered renderers. Returns the list's new generation.
uint64_t Rediscover(AppState& state);

}  // namespace vantrel
