#pragma once

#include <string>
#include <string_view>

#include "diagnosis/diagnosis_report.h"
#include "platform/http_client.h"

namespace vantrel {

// How a fetch ended, as far as the HTTP client's outcome tells: a 2xx
// answer counts as Ok until JudgeDevice has read its body.
DescriptionFetch FetchOutcome(const HttpOutcome& outcome, int milliseconds);

// Reads the body fetched and fills `device`'s description findings and
// verdict (a body that is not XML, or not a device description, turns an
// Ok fetch into NotXml or NotDescription), as discovery would judge them: the renderers of the
// description (root or embedded, with AVTransport in any version) are
// listed, when the datagrams named a uuid; `ownUuid` (without "uuid:") is
// this program's emulated renderer.
void JudgeDevice(DeviceFinding& device, std::string_view body, const std::string& ownUuid);

}  // namespace vantrel
