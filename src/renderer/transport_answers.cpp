/*
 * Turns the transport structs into ordered name-value lists for SoapAnswer, filling gaps with the
 * defaults a renderer that does not say would give.
 */
#include "renderer/transport_answers.h"

namespace vantrel {
namespace {

// An empty value is replaced by the fallback; any other value, whitespace included, is kept.
std::string Or(const std::string& value, const char* otherwise) {
    return value.empty() ? otherwise : value;
}

}  // namespace

AnswerValues TransportInfoValues(const TransportInfo& answer) {
    return {{"CurrentTransportState", answer.state},
            {"CurrentTransportStatus", Or(answer.status, "OK")},
            {"CurrentSpeed", Or(answer.speed, "1")}};
}

AnswerValues PositionInfoValues(const PositionInfo& answer) {
    // Every other field is passed through as given, even when empty; only the two counts are
    // fixed, at the largest signed 32-bit value.
    return {{"Track", answer.track},
            {"TrackDuration", answer.trackDuration},
            {"TrackMetaData", answer.trackMetaData},
            {"TrackURI", answer.trackUri},
            {"RelTime", answer.relativeTime},
            {"AbsTime", answer.absoluteTime},
            {"RelCount", "2147483647"},
            {"AbsCount", "2147483647"}};
}

AnswerValues MediaInfoValues(const MediaInfo& answer) {
    // NextURIMetaData follows nextUri rather than its own emptiness. Metadata without a next
    // address still reads NOT_IMPLEMENTED, and a next address without metadata gives an empty
    // value.
    return {
        {"NrTracks", answer.trackCount},
        {"MediaDuration", answer.mediaDuration},
        {"CurrentURI", answer.currentUri},
        {"CurrentURIMetaData", answer.currentUriMetaData},
        {"NextURI", Or(answer.nextUri, "NOT_IMPLEMENTED")},
        {"NextURIMetaData", answer.nextUri.empty() ? "NOT_IMPLEMENTED" : answer.nextUriMetaData},
        {"PlayMedium", Or(answer.playMedium, "NETWORK")},
        {"RecordMedium", "NOT_IMPLEMENTED"},
        {"WriteStatus", "NOT_IMPLEMENTED"}};
}

}  // namespace vantrel
