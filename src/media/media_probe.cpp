/*
 * Runs ffprobe as a bounded child process and turns its JSON into ProbedMedia, or into a problem
 * text when it cannot. ProbeMedia builds the command from the same InputOptions and InputName the
 * ffmpeg pipeline uses. It maps each way RunProgram can end to a message and hands clean output to
 * ReadProbeJson. The JSON readers below never throw on bad input: missing, mistyped or
 * out-of-range values become 0 or empty.
 */
#include "media/media_probe.h"

#include <cstdlib>

#include "captures/display_text.h"
#include "media/ffmpeg_input.h"
#include "platform/child_program.h"
#include "platform/json_text.h"
#include "platform/text_encoding.h"
#include "platform/text_search.h"

namespace vantrel {
namespace {

// ffprobe writes numbers of the format as text ("12.480000").
double NumberIn(const Json& object, const char* name) {
    // A numeric JSON value is taken as it is. A string must parse whole and be positive, so
    // "12.480000" gives 12.48, while "N/A", "0" or "12s" give 0.
    const auto value = object.find(name);
    if (value == object.end()) return 0;
    if (value->is_number()) return value->get<double>();
    if (!value->is_string()) return 0;
    const std::string text = value->get<std::string>();
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && number > 0 ? number : 0;
}

std::string TextIn(const Json& object, const char* name) {
    const auto value = object.find(name);
    return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

int IntegerIn(const Json& object, const char* name) {
    const auto value = object.find(name);
    // Only JSON integers from 1 to 999999 count. 1920 stays 1920, while a float, 0 or 1000000
    // gives 0, so a stray value cannot overflow int.
    if (value == object.end() || !value->is_number_integer()) return 0;
    const long long number = value->get<long long>();
    return number > 0 && number < 1000000 ? static_cast<int>(number) : 0;
}

MediaStream::Kind KindOf(const std::string& type) {
    if (type == "video") return MediaStream::Kind::Video;
    if (type == "audio") return MediaStream::Kind::Audio;
    if (type == "subtitle") return MediaStream::Kind::Subtitle;
    return MediaStream::Kind::Other;
}

}  // namespace

// The returned pointer points into streams and stays valid only while the vector is unchanged.
const MediaStream* ProbedMedia::First(MediaStream::Kind kind) const {
    for (const MediaStream& stream : streams)
        if (stream.kind == kind) return &stream;
    return nullptr;
}

std::optional<ProbedMedia> ReadProbeJson(std::string_view text) {
    // Parsing without exceptions yields a non-object on broken text, so this returns nothing
    // rather than throwing.
    const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) return std::nullopt;
    const auto format = json.find("format");
    // A format object is required. The streams array is optional, and entries that are not objects
    // are skipped.
    if (format == json.end() || !format->is_object()) return std::nullopt;
    ProbedMedia info;
    info.container = TextIn(*format, "format_name");
    info.durationSeconds = NumberIn(*format, "duration");
    info.bitRate = static_cast<long long>(NumberIn(*format, "bit_rate"));
    info.sizeBytes = static_cast<long long>(NumberIn(*format, "size"));
    if (const auto streams = json.find("streams"); streams != json.end() && streams->is_array()) {
        for (const Json& entry : *streams) {
            if (!entry.is_object()) continue;
            MediaStream stream;
            stream.kind = KindOf(TextIn(entry, "codec_type"));
            stream.codec = TextIn(entry, "codec_name");
            stream.width = IntegerIn(entry, "width");
            stream.height = IntegerIn(entry, "height");
            stream.channels = IntegerIn(entry, "channels");
            if (const auto tags = entry.find("tags"); tags != entry.end() && tags->is_object()) {
                // The language is cut to 32 bytes, and the title is made valid UTF-8 before
                // CutAtCharacter shortens it.
                stream.language = TextIn(*tags, "language").substr(0, 32);
                stream.title = CutAtCharacter(ValidUtf8(TextIn(*tags, "title")), 128);
            }
            info.streams.push_back(std::move(stream));
        }
    }
    return info;
}

MediaProbe ProbeMedia(const std::string& input, std::chrono::milliseconds timeout,
                      const std::atomic<bool>* cancel) {
    std::vector<std::string> argv = {"ffprobe", "-v",           "error",        "-print_format",
                                     "json",    "-show_format", "-show_streams"};
    const std::vector<std::string> options = InputOptions(input);
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(InputName(input));
    ProgramLimits limits;
    limits.timeout = timeout;
    limits.cancel = cancel;
    const ProgramResult result = RunProgram(argv, limits);
    MediaProbe probe;
    using End = ProgramResult::End;
    // Only a program that never started marks ffprobe unavailable. Timeouts, cancellation and
    // crashes leave the probe without info but not unavailable.
    switch (result.end) {
        case End::NotStarted:
            probe.problem = "ffprobe cannot be run (is the ffmpeg package installed?)";
            probe.unavailable = true;
            return probe;
        case End::TimedOut:
            probe.problem = "timed out";
            return probe;
        case End::Cancelled:
            probe.problem = "cancelled";
            return probe;
        case End::TooMuchOutput:
        case End::Signalled:
            probe.problem = "ffprobe failed";
            return probe;
        case End::Exited:
            break;
    }
    if (result.exitStatus != 0) {
        // A non-zero exit reports ffprobe's last error line, falling back to a generic text when
        // it wrote none.
        const std::string last = LastLine(result.errors);
        probe.problem = last.empty() ? "ffprobe failed" : last;
        return probe;
    }
    probe.info = ReadProbeJson(result.output);
    if (!probe.info) probe.problem = "ffprobe's answer could not be read";
    return probe;
}

}  // namespace vantrel
