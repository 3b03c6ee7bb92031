#pragma once

#include <optional>
#include <string>
#include <vector>

#include "media/media_probe.h"

namespace vantrel {

// What a recording writes, and from what.
struct RecordingJob {
    std::string input;       // a local path, or an address (our relay's, on loopback)
    std::string outputPath;  // the file ffmpeg writes while it records
    bool mpegTs = false;     // MPEG-TS; else fragmented MP4
    // An HLS variant by its number in the master playlist; none: the best
    // (ffmpeg's own choice: the highest resolution, the most channels).
    std::optional<int> variant;
    // The audio is AAC: from MPEG-TS (HLS) it comes with ADTS headers, which
    // MP4 cannot take as they are.
    bool aacAudio = false;
};

// ffmpeg's arguments for `job`: the streams copied, never re-encoded (no
// subtitles or data: MP4 cannot take WebVTT copied); MP4 fragmented every
// second with an empty index up front, so that whatever was received plays
// even when the recording is killed; progress as key=value lines on its
// standard output.
std::vector<std::string> RecordingArguments(const RecordingJob& job);

// ffmpeg's arguments that turn the fragmented MP4 `fragmented` into a plain
// one at `finished`, its index at the front (players seek in it at once).
std::vector<std::string> FinishingArguments(const std::string& fragmented,
                                            const std::string& finished);

// Whether every video and audio stream of `media` can be copied into MP4;
// else the recording is MPEG-TS.
bool FitsMp4(const ProbedMedia& media);

}  // namespace vantrel
