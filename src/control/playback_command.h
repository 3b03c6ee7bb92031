#pragma once

#include <atomic>
#include <string>

#include "control/action_failure.h"
#include "devices/device_record.h"

namespace vantrel {

// One thing the user asks a renderer to do with what it plays.
struct PlaybackCommand {
    enum class Kind {
        Play,
        Pause,
        Stop,
        SeekTo,     // `value`: seconds from the start
        SeekBy,     // `value`: seconds from the current position, either way
        SetVolume,  // `value`: 0 to 100
        SetMute,    // `value`: 1 mute, 0 sound on
    };
    Kind kind = Kind::Play;
    int value = 0;
};

// Sends the command to `renderer` (instance 0; volume and mute on channel
// Master). Seeking takes REL_TIME; a target past the duration the renderer
// reports is refused without seeking. Volume and mute fail without sending
// anything when the renderer offers no RenderingControl.
ActionOutcome RunPlaybackCommand(const DeviceRecord& renderer, const PlaybackCommand& command,
                                 const std::atomic<bool>* cancel = nullptr);

}  // namespace vantrel
