#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One stream of a media file or address, as ffprobe reports it.
struct MediaStream {
    enum class Kind { Video, Audio, Subtitle, Other };
    Kind kind = Kind::Other;
    std::string codec;  // "h264", "hevc", "aac", "opus", ...
    int width = 0;      // video
    int height = 0;
    int channels = 0;      // audio
    std::string language;  // its "language" tag: "chi", "eng"; may be empty
    std::string title;     // its "title" tag: "简体中文"; may be empty
};

// What a probe learned of the media: container ("matroska,webm",
// "mov,mp4,m4a,3gp,3g2,mj2", "mpegts", "hls"), length and rate when known,
// and its streams in file order.
struct ProbedMedia {
    std::string container;
    double durationSeconds = 0;  // 0: unknown (a live stream)
    long long bitRate = 0;       // bits per second; 0: unknown
    long long sizeBytes = 0;     // 0: unknown
    std::vector<MediaStream> streams;

    // The first stream of that kind, or none.
    const MediaStream* First(MediaStream::Kind kind) const;
};

// Reads ffprobe's JSON (-print_format json -show_format -show_streams);
// nothing when it is not that (hostile or broken output is just that).
std::optional<ProbedMedia> ReadProbeJson(std::string_view json);

// The probe's result: the media, or why there is none.
struct MediaProbe {
    std::optional<ProbedMedia> info;
    std::string problem;       // ffprobe's own words, or that it timed out / is missing
    bool unavailable = false;  // ffprobe itself could not be run: nothing is known
};

// Probes a local file or an http(s) address with ffprobe as a child process,
// bounded by `timeout` and killed on `cancel`. Only the protocols the input
// needs are allowed: a remote playlist cannot make it read local files.
MediaProbe ProbeMedia(const std::string& input,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10),
                      const std::atomic<bool>* cancel = nullptr);

}  // namespace vantrel
