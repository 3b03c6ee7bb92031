/*
 * Sends a PlaybackCommand as the matching AVTransport or RenderingControl action and reports an
 * ActionOutcome. Seeks read GetPositionInfo first, so the target can be checked against the
 * duration, and a relative seek also takes its starting point from that same answer.
 */
#include "control/playback_command.h"

#include <algorithm>

#include "control/av_transport_client.h"
#include "control/playback_state.h"
#include "control/rendering_control_client.h"

namespace vantrel {
namespace {

// Success carries an empty failure; otherwise the failure is named after `action`.
ActionOutcome Outcome(const char* action, const ActionResult<ActionDone>& result) {
    if (result) return {true, {}};
    return {false, FailureOf(action, result.Failure())};
}

// Seeks to `target` seconds from the start. A target past the duration the
// renderer reports is refused here: gmediarender and Rygel take it and stop,
// or show a position past the end.
ActionOutcome SeekTo(const AvTransportClient& transport, int target,
                     const ActionResult<PositionInfo>& position) {
    // A failed GetPositionInfo does not block the seek: the target then goes unchecked.
    if (position) {
        // A duration of 0, or one that does not parse, leaves the target unchecked. With a
        // TrackDuration of 0:03:00 (180 seconds), a target of 200 is refused as SeekPastEnd.
        if (const std::optional<int> duration = ParseMediaTime(position->trackDuration);
            duration && *duration > 0 && target > *duration)
            return {false, {Failure::Kind::SeekPastEnd, "Seek", 0, FormatMediaTime(target),
                            FormatMediaTime(*duration)}};
    }
    return Outcome("Seek", transport.Seek("REL_TIME", FormatMediaTime(target)));
}

ActionOutcome SeekBy(const AvTransportClient& transport, int seconds) {
    const ActionResult<PositionInfo> position = transport.GetPositionInfo();
    if (!position) return {false, FailureOf("GetPositionInfo", position.Failure())};
    const std::optional<int> now = ParseMediaTime(position->relativeTime);
    if (!now) return {false, {Failure::Kind::NoPosition, "GetPositionInfo"}};
    // Going back past the start clamps to 0, so at 0:00:10 a step of -30 seeks to 0:00:00. The
    // same answer bounds the target, so GetPositionInfo is asked only once.
    return SeekTo(transport, std::max(0, *now + seconds), position);
}

}  // namespace

ActionOutcome RunPlaybackCommand(const DeviceRecord& renderer, const PlaybackCommand& command,
                                 const std::atomic<bool>* cancel) {
    using Kind = PlaybackCommand::Kind;
    const AvTransportClient transport(renderer, cancel);
    switch (command.kind) {
        case Kind::Play:
            return Outcome("Play", transport.Play());
        case Kind::Pause:
            return Outcome("Pause", transport.Pause());
        case Kind::Stop:
            return Outcome("Stop", transport.Stop());
        case Kind::SeekTo:
            // The duration, when the renderer knows it, bounds the target.
            return SeekTo(transport, command.value, transport.GetPositionInfo());
        case Kind::SeekBy:
            return SeekBy(transport, command.value);
        case Kind::SetVolume:
        case Kind::SetMute:
            break;
    }
    // Only SetVolume and SetMute get here.
    const char* action = command.kind == Kind::SetVolume ? "SetVolume" : "SetMute";
    if (!FindService(renderer, kRenderingControlType).found)
        return {false, {Failure::Kind::NoVolumeControl, action}};
    const RenderingControlClient rendering(renderer, cancel);
    // The volume is clamped before sending: 150 is sent as 100, and -5 as 0.
    if (command.kind == Kind::SetVolume)
        return Outcome(action, rendering.SetVolume(std::clamp(command.value, 0, 100)));
    // Any nonzero value mutes.
    return Outcome(action, rendering.SetMute(command.value != 0));
}

}  // namespace vantrel
