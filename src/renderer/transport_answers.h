#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// What AVTransport's state queries answer, argument by argument in the
// order its service description lists them: the emulated renderer fills
// them from its session, 转推 from the real renderer's answers. Values left
// empty get the ones a renderer that does not say gives: status "OK",
// speed "1", play medium "NETWORK".

using AnswerValues = std::vector<std::pair<std::string, std::string>>;

struct TransportInfoAnswer {
    std::string state;
    std::string status;
    std::string speed;
};

struct PositionInfoAnswer {
    std::string track;
    std::string trackDuration;
    std::string trackMetaData;
    std::string trackUri;
    std::string relativeTime;
    std::string absoluteTime;
};

struct MediaInfoAnswer {
    std::string trackCount;
    std::string mediaDuration;
    std::string currentUri;
    std::string currentUriMetaData;
    std::string playMedium;
};

AnswerValues TransportInfoValues(const TransportInfoAnswer& answer);
// RelCount and AbsCount are never known: the largest count.
AnswerValues PositionInfoValues(const PositionInfoAnswer& answer);
// NextURI, its metadata, RecordMedium and WriteStatus: NOT_IMPLEMENTED.
AnswerValues MediaInfoValues(const MediaInfoAnswer& answer);

}  // namespace vantrel
