#pragma once

#include <optional>
#include <string>
#include <vector>

#include "media/media_probe.h"
#include "support/words.h"

namespace vantrel {

// How media reaches a renderer, lightest first.
enum class RelayStep {
    Direct,       // the renderer fetches the address (or our file server's) itself
    PassThrough,  // through our relay: HTTPS to HTTP, the user's headers, HLS rewritten
    Remux,        // into another container, streams copied
    Transcode,    // the streams the renderer lacks re-encoded (H.264, AAC stereo)
};

// What the push knows when it chooses.
struct RelayInput {
    ProbedMedia media;
    bool remote = false;        // an address, not a local file
    bool https = false;         // the address is https://
    bool needsHeaders = false;  // the user gave request headers (Referer, User-Agent)
    // The renderer's Sink list; nothing when it did not say (then every
    // container is taken as playable, as a push without a probe would).
    std::optional<std::vector<std::string>> sink;
    std::optional<RelayStep> forced;  // --relay=…, or the window's push options
    bool burnSubtitle = false;        // subtitles drawn into the picture: the video re-encoded
};

// The choice: the step, what the renderer gets, and what the result says.
struct RelayPlan {
    RelayStep step = RelayStep::Direct;
    std::string mimeType;         // of what the renderer fetches
    bool transcodeVideo = false;  // to H.264, at most 1080p
    bool transcodeAudio = false;  // to AAC stereo
    Words done;                   // "已转封装 " / "已转码 " / "经中转 "; empty for Direct
    std::string detail;           // "MKV→TS", "HEVC→H.264", "HTTPS→HTTP"
};

// Chooses the lightest step that makes the media playable on the renderer:
// direct when its container and codecs are ones the renderer takes and the
// address needs nothing of us; else pass-through for HTTPS or headers; else
// a remux into MPEG-TS (or MP4 when only that is taken) for a container it
// lacks; else a transcode of the streams whose codecs it lacks. H.264,
// MPEG-2 video, AAC, MP3, AC-3 and MP2 count as playable everywhere; other
// codecs only where the Sink list names them (HEVC in a DLNA profile, ...).
RelayPlan ChooseRelay(const RelayInput& input);

// The MIME type of the container ffprobe named ("matroska,webm" is
// "video/x-matroska"); audio-only media gets the audio type.
std::string ContainerMimeType(const ProbedMedia& media);

}  // namespace vantrel
