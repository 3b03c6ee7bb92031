#pragma once

#include <atomic>

#include "control/playback_state.h"
#include "devices/device_record.h"

namespace vantrel {

// What to ask a renderer for.
enum class PlaybackQuery {
    Position,   // GetPositionInfo only: the time moves, nothing else is evented
    Transport,  // GetTransportInfo and GetPositionInfo
    Everything, // and, with RenderingControl, GetVolume and GetMute
};

// Updates `state` from the renderer's answers. A renderer that does not answer
// GetTransportInfo (or GetPositionInfo, when that is all that is asked) is
// marked unreachable; one that refuses with a fault is reachable.
void QueryPlayback(const DeviceRecord& renderer, PlaybackQuery query, PlaybackState& state,
                   const std::atomic<bool>* cancel = nullptr);

}  // namespace vantrel
