/*
 * Builds ffmpeg command lines for recordings. RecordingArguments copies the input's streams into
 * fragmented MP4 or MPEG-TS and reports progress on standard output. FinishingArguments rewrites a
 * fragmented MP4 so its index sits at the front. FitsMp4 checks probed codecs against the MP4
 * lists below, which decides which of the two containers a recording uses.
 */
#include "media/recording_arguments.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "media/ffmpeg_input.h"

namespace vantrel {
namespace {

// Codecs ffmpeg's MP4 muxer takes as they are.
constexpr std::array<std::string_view, 8> kMp4Video = {
    "h264", "hevc", "av1", "vp9", "mpeg4", "mpeg2video", "mpeg1video", "mjpeg"};
constexpr std::array<std::string_view, 9> kMp4Audio = {"aac",  "mp3",  "ac3", "eac3", "opus",
                                                       "flac", "alac", "mp2", "dts"};

// A linear search by exact name; a codec missing from the list counts as not fitting.
template <size_t N>
bool Among(const std::array<std::string_view, N>& codecs, const std::string& codec) {
    return std::find(codecs.begin(), codecs.end(), codec) != codecs.end();
}

}  // namespace

std::vector<std::string> RecordingArguments(const RecordingJob& job) {
    std::vector<std::string> argv = {"ffmpeg",  "-hide_banner", "-nostdin",  "-loglevel",
                                     "warning", "-nostats",     "-progress", "pipe:1"};
    // Input options go before -i because ffmpeg applies options to the input that follows them.
    const std::vector<std::string> options = InputOptions(job.input);
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-i", InputName(job.input)});
    if (job.variant) {
        // "0:p:N" picks program N of the first input, and the trailing "?" makes each map
        // optional, so a variant with no video or no audio still records. For example, variant 2
        // maps "0:p:2:v?" and "0:p:2:a?".
        const std::string program = "0:p:" + std::to_string(*job.variant);
        argv.insert(argv.end(), {"-map", program + ":v?", "-map", program + ":a?"});
    }
    argv.insert(argv.end(), {"-sn", "-dn", "-c", "copy"});
    if (job.mpegTs) {
        argv.insert(argv.end(), {"-f", "mpegts"});
    } else {
        // The bitstream filter is added only for MP4; the MPEG-TS branch takes ADTS audio as it
        // is.
        if (job.aacAudio) argv.insert(argv.end(), {"-bsf:a", "aac_adtstoasc"});
        argv.insert(argv.end(), {"-f", "mp4", "-movflags", "empty_moov+default_base_moof",
                                 "-frag_duration", "1000000"});
    }
    // -y overwrites a file already at the output path instead of stopping to ask.
    argv.insert(argv.end(), {"-y", InputName(job.outputPath)});
    return argv;
}

std::vector<std::string> FinishingArguments(const std::string& fragmented,
                                            const std::string& finished) {
    return {"ffmpeg", "-hide_banner",        "-nostdin",   "-loglevel", "error",
            "-i",     InputName(fragmented), "-map",       "0",         "-c",
            "copy",   "-movflags",           "+faststart", "-y",        InputName(finished)};
}

bool FitsMp4(const ProbedMedia& media) {
    // Streams other than video and audio are skipped because the recording drops them. Media with
    // no streams therefore fits.
    for (const MediaStream& stream : media.streams) {
        if (stream.kind == MediaStream::Kind::Video && !Among(kMp4Video, stream.codec))
            return false;
        if (stream.kind == MediaStream::Kind::Audio && !Among(kMp4Audio, stream.codec))
            return false;
    }
    return true;
}

}  // namespace vantrel
