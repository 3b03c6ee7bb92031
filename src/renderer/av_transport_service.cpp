/*
 * Answers each AVTransport SOAP action of the emulated renderer by name through the kActions
 * table. It turns the request into calls on the RendererSession and builds reply values from its
 * state. SetAVTransportURI and SetNextAVTransportURI first offer the address to the capture
 * callback, and a rejected capture faults the action before the session changes. Actions that
 * alter playback reply through Changed. Queries and actions with nothing to do reply through
 * Answer with values or none.
 */
#include "renderer/av_transport_service.h"

#include <array>

#include "renderer/documents.h"
#include "renderer/renderer_identity.h"
#include "renderer/soap_answers.h"
#include "renderer/transport_answers.h"

namespace vantrel {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Both Answer and Changed reply under the AVTransport service type. Changed differs only in
// passing true as Reply's fourth argument, and every action that calls a session mutator uses it.
ActionReply Answer(const ActionContext& context, const Values& values = {}) {
    return Reply(renderer::kAvTransportType, context, values);
}

ActionReply Changed(const ActionContext& context) {
    return Reply(renderer::kAvTransportType, context, {}, true);
}

// These are the actions a controller may offer next: "Pause,Stop,Seek" while playing,
// "Play,Stop,Seek" while paused, and only "Play" in any other state.
std::string TransportActions(const std::string& state) {
    if (state == "PLAYING") return "Pause,Stop,Seek";
    if (state == "PAUSED_PLAYBACK") return "Play,Stop,Seek";
    return "Play";
}

// A set current address counts as one track and an empty one as none, the value both media and
// position info report.
std::string TrackCount(const RendererSession& session) {
    return session.Uri().empty() ? "0" : "1";
}

ActionReply SetAVTransportURI(const ActionContext& context) {
    // An empty CurrentURI clears the transport; it is not a cast.
    if (context.capture && !context.request.currentUri.empty() &&
        !context.capture({context.request.currentUri,
                          context.request.Argument("CurrentURIMetaData"), context.controller,
                          std::string(context.userAgent)})) {
        // When capture refuses, the session keeps its previous address, because SetUri is never
        // reached.
        return FaultReply(UpnpError::ActionFailed);
    }
    context.session.SetUri(context.request.currentUri,
                           context.request.Argument("CurrentURIMetaData"));
    // An empty CurrentURI skips capture but still reaches SetUri, so the session is cleared.
    return {std::string(renderer::kSetUriAnswer), 200, true};
}

// The item after the current one (the next episode): captured as a cast of
// its own, marked as the next one, and kept so that GetMediaInfo and Next
// know it; apps that queue with it go on only when it is accepted.
ActionReply SetNextAVTransportURI(const ActionContext& context) {
    const std::string uri = context.request.Argument("NextURI");
    const std::string metadata = context.request.Argument("NextURIMetaData");
    if (context.capture && !uri.empty() &&
        !context.capture(
            {uri, metadata, context.controller, std::string(context.userAgent), true})) {
        return FaultReply(UpnpError::ActionFailed);
    }
    // An empty NextURI is never captured, but it is still stored.
    context.session.SetNextUri(uri, metadata);
    return Changed(context);
}

ActionReply Next(const ActionContext& context) {
    context.session.PlayNext();
    return Changed(context);
}

ActionReply Play(const ActionContext& context) {
    context.session.Play(context.request.Argument("Speed"));
    return Changed(context);
}

ActionReply Pause(const ActionContext& context) {
    context.session.Pause();
    return Changed(context);
}

ActionReply Stop(const ActionContext& context) {
    context.session.Stop();
    return Changed(context);
}

ActionReply Seek(const ActionContext& context) {
    // A single-track renderer has no track to go to: TRACK_NR "1" is not
    // the first second.
    const std::string unit = context.request.Argument("Unit");
    // Units other than the two time units, such as TRACK_NR, are answered as accepted without
    // seeking. A missing Unit is read as a time.
    if (!unit.empty() && unit != "REL_TIME" && unit != "ABS_TIME") return Answer(context);
    context.session.Seek(SeekSeconds(context.request.Argument("Target")));
    return Changed(context);
}

ActionReply GetTransportInfo(const ActionContext& context) {
    const RendererPlayback now = context.session.Current();
    return Answer(context, TransportInfoValues({now.state, now.status, now.speed}));
}

ActionReply GetMediaInfo(const ActionContext& context) {
    // An empty MediaDuration is an error to some apps: "0:00:00".
    const std::string duration = RendererSession::TimeText(context.session.Current().duration);
    const auto [nextUri, nextMetadata] = context.session.NextUri();
    // The fields run in order: track count, duration, current address, an empty field, "NETWORK",
    // and the next item's address and metadata.
    return Answer(context,
                  MediaInfoValues({TrackCount(context.session), duration, context.session.Uri(), "",
                                   "NETWORK", nextUri, nextMetadata}));
}

ActionReply GetPositionInfo(const ActionContext& context) {
    const RendererPlayback now = context.session.Current();
    const std::string position = RendererSession::TimeText(now.position);
    // The same position text fills both the relative and the absolute time. The track duration
    // comes second, and an empty field precedes the current address.
    return Answer(context, PositionInfoValues({TrackCount(context.session),
                                               RendererSession::TimeText(now.duration), "",
                                               context.session.Uri(), position, position}));
}

ActionReply GetTransportSettings(const ActionContext& context) {
    return Answer(context, {{"PlayMode", "NORMAL"}, {"RecQualityMode", "NOT_IMPLEMENTED"}});
}

ActionReply GetCurrentTransportActions(const ActionContext& context) {
    return Answer(context, {{"Actions", TransportActions(context.session.TransportState())}});
}

ActionReply GetDeviceCapabilities(const ActionContext& context) {
    return Answer(context, {{"PlayMedia", "NETWORK"},
                            {"RecMedia", "NOT_IMPLEMENTED"},
                            {"RecQualityModes", "NOT_IMPLEMENTED"}});
}

// Actions a player of one network stream has nothing to do for; answered
// so that controllers that send them carry on.
ActionReply Accept(const ActionContext& context) {
    return Answer(context);
}

// Action names are mapped to handlers. Previous, SetPlayMode, Record and SetRecordQualityMode all
// share Accept, so they get an empty success reply.
constexpr std::array kActions{
    ActionEntry{"SetAVTransportURI", SetAVTransportURI},
    ActionEntry{"Play", Play},
    ActionEntry{"Pause", Pause},
    ActionEntry{"Stop", Stop},
    ActionEntry{"Seek", Seek},
    ActionEntry{"GetTransportInfo", GetTransportInfo},
    ActionEntry{"GetMediaInfo", GetMediaInfo},
    ActionEntry{"GetPositionInfo", GetPositionInfo},
    ActionEntry{"GetTransportSettings", GetTransportSettings},
    ActionEntry{"GetCurrentTransportActions", GetCurrentTransportActions},
    ActionEntry{"GetDeviceCapabilities", GetDeviceCapabilities},
    ActionEntry{"Next", Next},
    ActionEntry{"Previous", Accept},
    ActionEntry{"SetPlayMode", Accept},
    ActionEntry{"SetNextAVTransportURI", SetNextAVTransportURI},
    ActionEntry{"Record", Accept},
    ActionEntry{"SetRecordQualityMode", Accept},
};

}  // namespace

// This binds the table to the AVTransport service type for the dispatcher that looks actions up by
// name.
const ServiceActions kAvTransportActions{renderer::kAvTransportType, kActions};

std::string AvTransportEvent(const RendererSession& session) {
    return EventPropertySet({{"LastChange", session.AvTransportLastChange()}});
}

// Digits build up a part, and each ":" shifts the total by 60. So "1:02:03" gives ((1·60)+2)·60+3
// = 3723, and "62" gives 62.
int SeekSeconds(const std::string& text) {
    int total = 0;
    int part = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            part = part * 10 + (c - '0');
            // Each part and each running total is capped at 1000000, so the final total·60+part
            // stays below about 61 million and fits an int.
            if (part > 1000000) return 0;
        } else if (c == ':') {
            total = total * 60 + part;
            if (total > 1000000) return 0;  // hostile "999999:999999:..." would overflow
            part = 0;
        } else if (c == '.') {
            // Fractions are dropped, so "0:00:05.500" gives 5.
            break;
        } else {
            return 0;
        }
    }
    return total * 60 + part;
}

}  // namespace vantrel
