/*
 * Turns a renderer's PlaybackState into the words and flags of the push page's playback area.
 * TransportStateText maps the UPnP transport state names to words in the chosen language, and
 * DescribePlayback fills in the title, times, volume and which controls are enabled.
 */
#include "session/playback_view.h"

#include "session/messages.h"

namespace vantrel {

namespace {

constexpr Words kPlaying{"播放中", "Playing"};
constexpr Words kPaused{"已暂停", "Paused"};
constexpr Words kStopped{"已停止", "Stopped"};
constexpr Words kBuffering{"缓冲中", "Buffering"};
constexpr Words kNoMedia{"无媒体", "No media"};

}  // namespace

std::string TransportStateText(const PlaybackState& state, Language language) {
    // Reachability is checked first, so the last known state of a renderer that does not answer is
    // never shown.
    if (!state.reachable) return std::string(messages::kUnreachable.In(language));
    const std::string& s = state.transportState;
    if (s == "PLAYING") return std::string(kPlaying.In(language));
    if (s == "PAUSED_PLAYBACK" || s == "PAUSED_RECORDING") return std::string(kPaused.In(language));
    if (s == "STOPPED") return std::string(kStopped.In(language));
    if (s == "TRANSITIONING") return std::string(kBuffering.In(language));
    if (s == "NO_MEDIA_PRESENT") return std::string(kNoMedia.In(language));
    // An unknown state is shown as the renderer sent it.
    return s;
}

PlaybackView DescribePlayback(const std::optional<PlaybackState>& state) {
    PlaybackView view;
    if (!state) return view;
    // Uses the default language, Chinese.
    view.stateText = TransportStateText(*state);
    view.titleText = state->title.empty() ? state->uri : state->title;
    // A missing or unparseable time counts as 0, which turns seeking off below.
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
