/*
 * Wraps each AVTransport action of instance 0 in one call to the renderer's service. The setters
 * and commands pass their arguments by name and hand the answer to Done. The three Get methods
 * copy named values of the answer into plain structs.
 */
#include "control/av_transport_client.h"

namespace vantrel {
namespace {

// The argument list for actions whose only argument is the instance; actions with more arguments
// spell InstanceID out themselves.
const SoapArguments kInstance{{"InstanceID", "0"}};

}  // namespace

ActionResult<ActionDone> AvTransportClient::SetAVTransportURI(const std::string& uri,
                                                              const std::string& metadata) const {
    return Done(service_.Call(
        "SetAVTransportURI",
        {{"InstanceID", "0"}, {"CurrentURI", uri}, {"CurrentURIMetaData", metadata}}));
}

ActionResult<ActionDone> AvTransportClient::SetNextAVTransportURI(
    const std::string& uri, const std::string& metadata) const {
    return Done(
        service_.Call("SetNextAVTransportURI",
                      {{"InstanceID", "0"}, {"NextURI", uri}, {"NextURIMetaData", metadata}}));
}

ActionResult<ActionDone> AvTransportClient::Play(const std::string& speed) const {
    return Done(service_.Call("Play", {{"InstanceID", "0"}, {"Speed", speed}}));
}

ActionResult<ActionDone> AvTransportClient::Pause() const {
    return Done(service_.Call("Pause", kInstance));
}

ActionResult<ActionDone> AvTransportClient::Stop() const {
    return Done(service_.Call("Stop", kInstance));
}

ActionResult<ActionDone> AvTransportClient::Seek(const std::string& unit,
                                                 const std::string& target) const {
    return Done(service_.Call("Seek", {{"InstanceID", "0"}, {"Unit", unit}, {"Target", target}}));
}

ActionResult<TransportInfo> AvTransportClient::GetTransportInfo() const {
    const ActionResult<SoapMessage> answer = service_.Call("GetTransportInfo", kInstance);
    // A failed call returns its Failure unchanged, so no field is read from an answer that did not
    // arrive.
    if (!answer) return answer.Failure();
    // Values go into TransportInfo by position, so this order must follow the struct's fields:
    // state, status, speed.
    return TransportInfo{answer->Value("CurrentTransportState"),
                         answer->Value("CurrentTransportStatus"), answer->Value("CurrentSpeed")};
}

ActionResult<PositionInfo> AvTransportClient::GetPositionInfo() const {
    const ActionResult<SoapMessage> answer = service_.Call("GetPositionInfo", kInstance);
    if (!answer) return answer.Failure();
    // Also positional: Track, TrackDuration, TrackMetaData, TrackURI, RelTime and AbsTime must
    // match PositionInfo's fields in that order.
    return PositionInfo{answer->Value("Track"),         answer->Value("TrackDuration"),
                        answer->Value("TrackMetaData"), answer->Value("TrackURI"),
                        answer->Value("RelTime"),       answer->Value("AbsTime")};
}

ActionResult<MediaInfo> AvTransportClient::GetMediaInfo() const {
    const ActionResult<SoapMessage> answer = service_.Call("GetMediaInfo", kInstance);
    if (!answer) return answer.Failure();
    // Seven values go into MediaInfo by position; reordering either this list or the struct's
    // fields silently swaps text between them.
    return MediaInfo{answer->Value("NrTracks"),       answer->Value("MediaDuration"),
                     answer->Value("CurrentURI"),     answer->Value("CurrentURIMetaData"),
                     answer->Value("PlayMedium"),     answer->Value("NextURI"),
                     answer->Value("NextURIMetaData")};
}

}  // namespace vantrel
