#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "control/file_server.h"
#include "control/push.h"
#include "control/sink_protocols.h"
#include "media/media_relay.h"
#include "media/relay_choice.h"

namespace vantrel {

// What the user asked of a push beyond the address.
struct PushOptions {
    std::optional<RelayStep> relay;    // forced: --relay=…, the window's push options
    std::vector<std::string> headers;  // "Referer: …" lines sent to the source
    // The subtitle: a file or an http(s) address (a cast's own); empty: a
    // local video's own file beside it, when it has one.
    std::string subtitle = {};
    int subtitleStream = -1;    // instead, the video's own subtitle stream (of SubtitleStreams)
    bool noSubtitle = false;    // none at all
    bool burnSubtitle = false;  // drawn into the picture (a transcode), for TVs that show none
};

// What to push: an address, or a local file our file server serves.
struct PushMedia {
    std::string value;
    bool isFile = false;
    std::string title;  // a phone app's own, when a cast is passed on
};

// A push and how the media reached the renderer.
struct MediaPushResult : PushResult {
    RelayStep step = RelayStep::Direct;
    Words done;          // "已转封装 " …; empty when played directly
    std::string detail;  // "MKV→TS"
    // The renderer refused the first step (`refused` says how) and took this one.
    bool fellBack = false;
    Failure refused;
    std::string address;                       // what the renderer was given
    std::string relayToken;                    // the relay's offer, when relayed
    std::string title;                         // the title the metadata gave
    std::optional<ResourceFacts> facts;        // what the metadata said of the media
    std::string subtitle;                      // the subtitle shown with it: "film.zh.srt"
    bool subtitleBurnt = false;                // drawn into the picture
    std::string subtitleProblem;               // why the subtitle asked for is not shown
    std::vector<MediaStream> subtitleStreams;  // the media's own, when it was probed
};

// Where a push gets its servers from.
struct PushServices {
    FileServer& files;
    MediaRelay& relay;
    SinkProtocolCache& sinks;
};

// Pushes `media` to `renderer`, through the relay when the renderer cannot
// play it as it is (its Sink list against ffprobe's reading of the media),
// or as `options` force. A refusal of SetAVTransportURI that says the format
// is the problem (714, 716, 701) makes it try the next step once. Without
// ffprobe, or when an address cannot be probed here, it is pushed as it is.
MediaPushResult PushMediaTo(const DeviceRecord& renderer, const PushMedia& media,
                            const PushOptions& options, PushServices services,
                            const std::atomic<bool>* cancel = nullptr);

// Seeks in a relayed remux or transcode (`pushed`, which `renderer`
// plays): renderers cannot seek in a stream made while it is sent, so the
// renderer is given the stream anew from `seconds` into the media, and its
// position then counts from there (ToMediaPosition).
ActionOutcome RestartRelayedAt(const DeviceRecord& renderer, const MediaPushResult& pushed,
                               MediaRelay& relay, double seconds,
                               const std::atomic<bool>* cancel = nullptr);

// A request header line the user gave: "Name: value", a token for a name,
// nothing that could end the line (a header of our own smuggled in).
bool IsHeaderLine(const std::string& line);

// The header lines of a text with one per line (blank lines skipped, each
// trimmed); none when a line is not a header line (`bad` gets it).
std::optional<std::vector<std::string>> ReadHeaderLines(const std::string& text,
                                                        std::string* bad = nullptr);

// "direct", "pass", "remux", "transcode" as a step; none for anything else.
std::optional<RelayStep> ReadRelayStep(const std::string& text);

}  // namespace vantrel
