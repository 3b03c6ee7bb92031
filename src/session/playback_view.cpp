#include "session/playback_view.h"

#include "session/messages.h"

namespace vantrel {

std::string TransportStateText(const PlaybackState& state) {
    if (!state.reachable) return std::string(messages::kUnreachable.chinese);
    const std::string& s = state.transportState;
    if (s == "PLAYING") return "播放中";
    if (s == "PAUSED_PLAYBACK" || s == "PAUSED_RECORDING") return "已暂停";
    if (s == "STOPPED") return "已停止";
    if (s == "TRANSITIONING") return "缓冲中";
    if (s == "NO_MEDIA_PRESENT") return "无媒体";
    return s;
}

PlaybackView DescribePlayback(const std::optional<PlaybackState>& state) {
    PlaybackView view;
    if (!state) return view;
    view.stateText = TransportStateText(*state);
    view.titleText = state->title.empty() ? state->uri : state->title;
    view.positionSeconds = ParseMediaTime(state->position).value_or(0);
    view.durationSeconds = ParseMediaTime(state->duration).value_or(0);
    view.positionText = FormatMediaTime(view.positionSeconds);
    view.durationText = FormatMediaTime(view.durationSeconds);
    view.transportEnabled = state->reachable;
    view.seekEnabled = state->reachable && view.durationSeconds > 0;
    view.volumeEnabled = state->reachable && state->hasRenderingControl;
    view.volume = state->volume.value_or(0);
    view.muted = state->mute.value_or(false);
    return view;
}

}  // namespace vantrel
