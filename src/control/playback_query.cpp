/*
 * Fills a PlaybackState from a renderer's AVTransport and, when it offers one, its
 * RenderingControl. More actions are asked as the PlaybackQuery widens from Position to
 * Everything. Most fields change only when an answer carries them.
 */
#include "control/playback_query.h"

#include "captures/didl_lite.h"

#include "control/av_transport_client.h"
#include "control/rendering_control_client.h"

namespace vantrel {
namespace {

bool Answered(const ActionFailure& failure) {
    // The HTTP exchange got a reply, whatever it said, so a SOAP fault counts as answered.
    return failure.ended == HttpOutcome::Failure::None;
}

}  // namespace

void QueryPlayback(const DeviceRecord& renderer, PlaybackQuery query, PlaybackState& state,
                   const std::atomic<bool>* cancel) {
    const AvTransportClient transport(renderer, cancel);
    state.hasRenderingControl = FindService(renderer, kRenderingControlType).found;
    if (query != PlaybackQuery::Position) {
        const ActionResult<TransportInfo> info = transport.GetTransportInfo();
        if (info) state.transportState = info->state;
        state.reachable = info || Answered(info.Failure());
        // Without a reply to GetTransportInfo, nothing more is asked.
        if (!state.reachable) return;
    }
    const ActionResult<PositionInfo> position = transport.GetPositionInfo();
    if (position) {
        // Needed here because a Position query skips GetTransportInfo.
        state.reachable = true;
        state.position = KnownValue(position->relativeTime);
        state.duration = KnownValue(position->trackDuration);
        // An empty track URI or title keeps the previous one.
        if (!position->trackUri.empty()) state.uri = position->trackUri;
        const std::string title = ReadDidlLite(position->trackMetaData).title;
        if (!title.empty()) state.title = title;
    } else if (query == PlaybackQuery::Position && !Answered(position.Failure())) {
        state.reachable = false;
        return;
    }
    if (query != PlaybackQuery::Everything) return;
    // Everything is asked anew: a renderer that restarted has no address and
    // no title any more, whatever it played before.
    if (!position || position->trackUri.empty()) {
        // Asked only when the position answer has no track URI. Its answer replaces the address
        // and title, even with empty ones.
        const ActionResult<MediaInfo> media = transport.GetMediaInfo();
        if (media) {
            state.uri = media->currentUri;
            state.title = ReadDidlLite(media->currentUriMetaData).title;
        }
    }
    if (!state.hasRenderingControl) return;
    const RenderingControlClient rendering(renderer, cancel);
    // A failed read keeps the previous value.
    if (const ActionResult<int> volume = rendering.GetVolume()) state.volume = volume.Value();
    if (const ActionResult<bool> mute = rendering.GetMute()) state.mute = mute.Value();
}

}  // namespace vantrel
