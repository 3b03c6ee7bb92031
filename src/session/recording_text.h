#pragma once

#include <string>

#include "captures/capture_record.h"
#include "media/recording_progress.h"
#include "support/words.h"

namespace vantrel {

// A recording under way: "录制中：0:01:23，12.3 MB，45.6×，52%，剩余 0:00:40"
// (speed, share and time left where known; `durationSeconds` 0: a live stream).
std::string RecordingProgressText(const RecordingProgress& progress, double durationSeconds,
                                  Language language);

// How a capture's recording stands, for its row: "已录制：0:10:00",
// "录制失败：HTTP 403", "录制中断" ...; empty when it has none.
std::string RecordingStateText(const CaptureRecording& recording, Language language);

// " (2 segments could not be fetched and were skipped)".
std::string RecordingGapsText(size_t gaps, Language language);

}  // namespace vantrel
