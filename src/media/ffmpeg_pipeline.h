#pragma once

#include <string>
#include <vector>

namespace vantrel {

// What an ffmpeg pipeline makes of its input, written to its standard output.
struct PipelineJob {
    std::string input;            // a local path, or an address (our relay's, on loopback)
    bool mp4 = false;             // fragmented MP4; else MPEG-TS
    bool transcodeVideo = false;  // to H.264 at most 1920×1080, aspect ratio kept; else copied
    bool transcodeAudio = false;  // to AAC stereo; else copied
    double startSeconds = 0;      // where in the media it starts
    // A UTF-8 SubRip file drawn into the picture (with transcodeVideo), for
    // TVs that show no subtitle of their own.
    std::string burnSubtitle;
};

// ffmpeg's arguments for `job`: the first video and audio streams only
// (subtitles and data left out: MPEG-TS renderers choke on them), started
// at the position by input seeking, output paced by the reader.
std::vector<std::string> PipelineArguments(const PipelineJob& job);

}  // namespace vantrel
