#pragma once

#include <set>
#include <string>
#include <string_view>

#include "devices/device_description.h"
#include "diagnosis/diagnosis_report.h"
#include "platform/http_client.h"

namespace vantrel {

// How a fetch ended, as far as the HTTP client's outcome tells: a 2xx
// answer counts as Ok until JudgeDevice has read its body.
DescriptionFetch FetchOutcome(const HttpOutcome& outcome, int milliseconds);

// Reads the body of a fetch that came back Ok; a body that is not XML, or
// not a device description, turns `fetch` into NotXml or NotDescription.
// Empty for any other fetch.
DeviceDescription ReadDescription(DescriptionFetch& fetch, std::string_view body);

// Fills `device`'s description findings and verdict from its fetch and the
// description read, as discovery would judge them: the renderers of the
// description (root or embedded, with AVTransport in any version) are
// listed, when the datagrams named a uuid; `ownUuids` (without "uuid:")
// are this machine's emulated renderers.
void JudgeDescription(DeviceFinding& device, const DeviceDescription& description,
                      const std::set<std::string>& ownUuids);

// ReadDescription, then JudgeDescription.
void JudgeDevice(DeviceFinding& device, std::string_view body,
                 const std::set<std::string>& ownUuids);

}  // namespace vantrel
