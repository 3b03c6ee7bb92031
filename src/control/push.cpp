#include "control/push.h"

#include "captures/didl_lite.h"
#include "control/action_failure.h"
#include "control/av_transport_client.h"

namespace vantrel {
namespace {

// Rygel and Samsung TVs show the title only from the metadata, and some
// Samsung models refuse empty metadata with 402 (dlnap #5, #22); some
// Panasonic models take nothing but empty metadata (UMS #2307). Metadata goes
// first; a renderer that answers with any refusal is asked once without.
bool ShouldRetryWithoutMetadata(const ActionFailure& failure) {
    return failure.ended == HttpOutcome::Failure::None && failure.httpStatus != 0;
}

// Renderers busy in another transport state refuse with 701 or 705 until
// they are stopped (jellyfin-plugin-dlna #220; go2tv retries after 701).
bool ShouldRetryAfterStop(const ActionFailure& failure) {
    return failure.Is(UpnpError::TransitionNotAvailable) || failure.Is(UpnpError::TransportLocked);
}

// Rygel switches to the new address on SetAVTransportURI while playing and
// then refuses Play with 701: it plays what was asked.
bool PlaysAlready(const AvTransportClient& transport, const ActionFailure& playFailure) {
    if (!playFailure.Is(UpnpError::TransitionNotAvailable)) return false;
    const ActionResult<TransportInfo> info = transport.GetTransportInfo();
    return info && info->state == "PLAYING";
}

}  // namespace

PushResult PushToRecord(const DeviceRecord& renderer, const std::string& mediaAddress,
                        const std::atomic<bool>* cancel, const std::string& localPath,
                        const std::string& title, const ResourceFacts* facts) {
    const AvTransportClient transport(renderer, cancel);
    const std::string metadata = DidlLiteFor(mediaAddress, localPath, title, facts);
    ActionResult<ActionDone> set = transport.SetAVTransportURI(mediaAddress, metadata);
    if (!set && ShouldRetryAfterStop(set.Failure())) {
        transport.Stop();
        set = transport.SetAVTransportURI(mediaAddress, metadata);
    }
    if (!set && ShouldRetryWithoutMetadata(set.Failure()))
        set = transport.SetAVTransportURI(mediaAddress, {});
    if (!set) return {false, FailureOf("SetAVTransportURI", set.Failure())};
    const ActionResult<ActionDone> play = transport.Play();
    if (play || PlaysAlready(transport, play.Failure())) return {true, {}};
    return {false, FailureOf("Play", play.Failure())};
}

}  // namespace vantrel
