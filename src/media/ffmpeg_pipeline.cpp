#include "media/ffmpeg_pipeline.h"

#include <cstdio>

#include "media/ffmpeg_input.h"

namespace vantrel {

namespace {

// A path as a filter's option value inside a filter graph: escaped for the
// option (\ ' :), then for the graph (\ ' [ ] , ;).
std::string FilterPath(const std::string& path) {
    const auto escaped = [](const std::string& text, std::string_view special) {
        std::string out;
        for (char c : text) {
            if (special.find(c) != std::string_view::npos) out += '\\';
            out += c;
        }
        return out;
    };
    return escaped(escaped(path, "\\':"), "\\'[],;");
}

// Scaled to at most 1080p; with the subtitles drawn in at the media's own
// times (input seeking starts the timestamps at zero, so they are moved to
// the start and back around the drawing).
std::string VideoFilter(const PipelineJob& job) {
    const std::string scale =
        "scale=w='min(1920,iw)':h='min(1080,ih)':force_original_aspect_ratio="
        "decrease:force_divisible_by=2";
    if (job.burnSubtitle.empty()) return scale;
    const std::string draw =
        "subtitles=filename=" + FilterPath(job.burnSubtitle) + ":charenc=UTF-8";
    if (job.startSeconds <= 0) return scale + "," + draw;
    char start[32];
    std::snprintf(start, sizeof start, "%.3f", job.startSeconds);
    return scale + ",setpts=PTS+" + start + "/TB," + draw + ",setpts=PTS-STARTPTS";
}

}  // namespace

std::vector<std::string> PipelineArguments(const PipelineJob& job) {
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error"};
    const std::vector<std::string> options = InputOptions(job.input);
    argv.insert(argv.end(), options.begin(), options.end());
    if (job.startSeconds > 0) {
        char start[32];
        std::snprintf(start, sizeof start, "%.3f", job.startSeconds);
        argv.insert(argv.end(), {"-ss", start});
    }
    argv.insert(argv.end(),
                {"-i", InputName(job.input), "-map", "0:v:0?", "-map", "0:a:0?", "-sn", "-dn"});
    if (job.transcodeVideo) {
        // High profile 4.1 is what every H.264 TV decodes; never larger than
        // 1080p, never enlarged, even sizes as yuv420p needs.
        argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "21",
                                 "-profile:v", "high", "-level:v", "4.1", "-pix_fmt", "yuv420p",
                                 "-vf", VideoFilter(job), "-g", "48"});
    } else {
        argv.insert(argv.end(), {"-c:v", "copy"});
    }
    if (job.transcodeAudio) {
        argv.insert(argv.end(), {"-c:a", "aac", "-ac", "2", "-b:a", "192k"});
    } else {
        argv.insert(argv.end(), {"-c:a", "copy"});
    }
    if (job.mp4) {
        // Fragmented, so that it can be written to a pipe and played at once.
        argv.insert(argv.end(),
                    {"-f", "mp4", "-movflags", "frag_keyframe+empty_moov+default_base_moof"});
    } else {
        argv.insert(argv.end(), {"-f", "mpegts", "-muxdelay", "0"});
    }
    argv.push_back("pipe:1");
    return argv;
}

}  // namespace vantrel
