#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "media/recording_arguments.h"
#include "media/recording_progress.h"

namespace vantrel {

// How a recording ended, and what it kept.
struct RecordingResult {
    enum class End {
        Complete,  // the media ended (a VOD to its end)
        Stopped,   // the user stopped it (a live stream)
        Failed,    // the source failed or expired midway, or ffmpeg could not read it
        DiskFull,  // the disk filled up
    };
    End end = End::Failed;
    // The playable file kept; empty when nothing was received.
    std::string path;
    RecordingProgress last;  // how much was received
    // Failed, DiskFull: ffmpeg's last words, or why it could not start.
    std::string problem;
};

// Records `job` with ffmpeg as a child process until the media ends, `stop`
// is raised or it fails, telling `progress` each block (about twice a
// second). A fragmented MP4 is then made a plain one at `finishedPath`
// (when that fails, the fragmented file is kept: it plays too); MPEG-TS is
// written at `finishedPath` directly. Whatever ends it, what was received
// is kept playable.
RecordingResult RecordStream(const RecordingJob& job, const std::string& finishedPath,
                             const std::atomic<bool>* stop,
                             const std::function<void(const RecordingProgress&)>& progress);

}  // namespace vantrel
