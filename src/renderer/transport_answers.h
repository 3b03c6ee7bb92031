#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/transport_state.h"

namespace vantrel {

// What AVTransport's state queries answer, argument by argument in the
// order its service description lists them: the emulated renderer fills
// them from its session, 转推 from the real renderer's answers. Values left
// empty get the ones a renderer that does not say gives: status "OK",
// speed "1", play medium "NETWORK".

using AnswerValues = std::vector<std::pair<std::string, std::string>>;

AnswerValues TransportInfoValues(const TransportInfo& answer);
// RelCount and AbsCount are never known: the largest count.
AnswerValues PositionInfoValues(const PositionInfo& answer);
// RecordMedium and WriteStatus, and NextURI and its metadata when there is
// no next item: NOT_IMPLEMENTED.
AnswerValues MediaInfoValues(const MediaInfo& answer);

}  // namespace vantrel
