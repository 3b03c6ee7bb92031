#pragma once

#include <string>
#include <string_view>

#include "diagnosis/diagnosis_report.h"
#include "platform/http_client.h"

namespace vantrel {

// How a fetch ended, from the HTTP client's outcome and the body it gave.
DescriptionFetch FetchOutcome(const HttpOutcome& outcome, std::string_view body,
                              int milliseconds);

// Fills `device`'s description findings and verdict from its fetch and the
// body fetched, as discovery would judge them: the renderers of the
// description (root or embedded, with AVTransport in any version) are
// listed, when the datagrams named a uuid; `ownUuid` (without "uuid:") is
// this program's emulated renderer.
void JudgeDevice(DeviceFinding& device, std::string_view body, const std::string& ownUuid);

}  // namespace vantrel
