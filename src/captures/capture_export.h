#pragma once

#include <string>
#include <vector>

#include "captures/capture_record.h"

namespace vantrel {

// One capture as the JSON object scripts read: number, url, sent (what the
// controller sent, when the address was rewritten), title, class, type,
// from, userAgent and time (ISO 8601, local time with its offset). Members
// the capture lacks are left out.
std::string CaptureJson(const CaptureRecord& record);

// The captures as an extended M3U playlist, each with its title (else its
// address) on an #EXTINF line.
std::string CapturesM3u(const std::vector<CaptureRecord>& records);

// The captures as one JSON array of the objects CaptureJson writes.
std::string CapturesJsonArray(const std::vector<CaptureRecord>& records);

}  // namespace vantrel
