#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/media_relay.h"
#include "media/stream_recorder.h"

namespace vantrel {

// What to record, and where.
struct RecordRequest {
    std::string address;               // an http(s) address
    std::vector<std::string> headers;  // header lines its server wants ("Referer: …")
    std::string title;                 // names the file; empty: the address's last part
    // The file to write; empty: a new one in `folder`, named from the title
    // and the time. A ".ts" file is MPEG-TS, ".mp4" MP4; else the codecs choose.
    std::string outputPath;
    std::string folder;
    std::optional<int> variant;  // an HLS variant by number; none: the best
    // The cast's own subtitle address: kept beside the file, as UTF-8
    // SubRip of the same name, when the recording keeps one.
    std::string subtitle;
};

// How a recording went: the recorder's result, the length of the media
// when it is known (a VOD), and the gaps (segments that failed every
// attempt and were skipped).
struct RecordOutcome {
    RecordingResult result;
    double durationSeconds = 0;
    std::vector<std::string> gaps;
    std::string subtitlePath;     // the subtitle kept beside it
    std::string subtitleProblem;  // why the subtitle asked for is not
};

// Records `request` through the relay (so that request headers reach every
// segment and key, and HTTPS is checked by us), probing it first for its
// length and codecs; blocks until it ends (`stop` ends a live recording).
// `progress` is told each step with the media's length (0 when unknown).
RecordOutcome RecordMedia(MediaRelay& relay, const RecordRequest& request,
                          const std::atomic<bool>* stop,
                          const std::function<void(const RecordingProgress&, double)>& progress);

// Where recordings go: Vantrel/ in the user's videos folder; the current
// folder when there is no home to find that in.
std::string DefaultRecordingFolder();

// A file name for `title` recorded at `when` ("标题 2026-12-14 07.30.05.mp4")
// in `folder` that does not exist yet (" (2)" and on added): characters a
// file name cannot hold become "_".
std::string NewRecordingPath(const std::string& folder, const std::string& title,
                             const std::string& when, const std::string& extension);

}  // namespace vantrel
