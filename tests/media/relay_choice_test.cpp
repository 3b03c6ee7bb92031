/*
 * Checks that ChooseRelay picks the expected step, MIME type and detail text for each pairing of a
 * probed file and a renderer's sink list. SetUpTestSuite runs ffmpeg once for the whole suite to
 * make six small files from lavfi test sources. It probes each file with ProbeMedia and keeps the
 * ProbedMedia in probes_, keyed by file name. The Sink constants model renderers by their
 * protocolInfo lists. Each row of TheLightestStepThatPlays fills a RelayInput from one of these
 * probes plus its source and renderer flags, and compares the plan with its expected values. The
 * encodes need ffmpeg with libx264, libx265, libmp3lame and libopus.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "media/media_probe.h"
#include "media/relay_choice.h"
#include "platform/child_program.h"

namespace vantrel {
namespace {

// Small media made with ffmpeg, probed as a push would probe them.
class RelayChoiceTest : public ::testing::Test {
protected:
    // Runs once for the suite, so every test reads the same files and probes without encoding
    // again.
    static void SetUpTestSuite() {
        // A 320x240, 25 fps, two-second picture; the tone below also lasts two seconds, and
        // -shortest ends the output at the shorter of the two inputs.
        const std::vector<std::string> video = {"-f", "lavfi", "-i",
                                                "testsrc=size=320x240:rate=25:duration=2"};
        const std::vector<std::string> tone = {"-f", "lavfi", "-i", "sine=duration=2"};
        const struct {
            const char* name;
            bool withVideo;
            std::vector<std::string> encode;
        } files[] = {
            {"h264-aac.mp4", true, {"-c:v", "libx264", "-c:a", "aac", "-shortest"}},
            {"hevc-mp3.mkv",
             true,
             {"-c:v", "libx265", "-x265-params", "log-level=error", "-c:a", "libmp3lame",
              "-shortest"}},
            {"mpeg4-mp3.mkv", true, {"-c:v", "mpeg4", "-c:a", "libmp3lame", "-shortest"}},
            {"vod.m3u8",
             true,
             {"-c:v", "libx264", "-c:a", "aac", "-shortest", "-f", "hls", "-hls_time", "1",
              "-hls_playlist_type", "vod"}},
            {"voice.opus", false, {"-c:a", "libopus"}},
            {"song.flac", false, {"-c:a", "flac"}},
        };
        // The arguments go in ffmpeg's order: global flags, inputs, encoder options, then the
        // output path last. For example, voice.opus gets only the tone input and libopus, with no
        // video.
        for (const auto& file : files) {
            std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
            if (file.withVideo) argv.insert(argv.end(), video.begin(), video.end());
            argv.insert(argv.end(), tone.begin(), tone.end());
            argv.insert(argv.end(), file.encode.begin(), file.encode.end());
            // The output path is also argv.back(), which the probe below reads.
            argv.push_back(::testing::TempDir() + "vantrel-relay-" + file.name);
            // The 120 s limit bounds each encode, the slower codecs included.
            const ProgramResult made = RunProgram(argv, {std::chrono::seconds(120)});
            // On failure, ffmpeg's error text is printed beside the file name.
            ASSERT_EQ(made.exitStatus, 0) << file.name << ": " << made.errors;
            const MediaProbe probe = ProbeMedia(argv.back());
            ASSERT_TRUE(probe.info) << file.name << ": " << probe.problem;
            // Keyed by the bare file name, which is what the rows of the test table use.
            probes_[file.name] = *probe.info;
        }
    }

    // Shared by every test in the suite and filled only by SetUpTestSuite; probes_.at throws for a
    // name that was never stored.
    static std::map<std::string, ProbedMedia> probes_;
};

// The static member needs this definition outside the class.
std::map<std::string, ProbedMedia> RelayChoiceTest::probes_;

using Sink = std::optional<std::vector<std::string>>;

// A TV that takes MPEG-TS with H.264 and AAC, and MP3 (most TVs of the 2010s).
const Sink kTsTv = std::vector<std::string>{"http-get:*:video/mp2t:DLNA.ORG_PN=AVC_TS_HD_EU_ISO",
                                            "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3"};
// One that names Matroska and an HEVC profile.
const Sink kHevcTv = std::vector<std::string>{"http-get:*:video/x-matroska:*",
                                              "http-get:*:video/mp4:DLNA.ORG_PN=HEVC_MP4_MAIN"};
// One that takes MP4 only.
const Sink kMp4Box = std::vector<std::string>{"http-get:*:video/mp4:*", "http-get:*:audio/mp4:*"};
// One that says it takes anything, and one that takes HLS.
const Sink kAnything = std::vector<std::string>{"http-get:*:*:*"};
const Sink kHlsBox = std::vector<std::string>{"http-get:*:application/x-mpegURL:*"};

// remote, https and headers describe the source, and sink is the renderer's list. A nullopt sink
// still gives Direct in the rows that use it. forced names a requested step: a forced Direct for
// the remote MPEG-4 file is kept, while a forced Remux of FLAC becomes Transcode.
TEST_F(RelayChoiceTest, TheLightestStepThatPlays) {
    const struct {
        const char* file;
        bool remote;
        bool https;
        bool headers;
        Sink sink;
        std::optional<RelayStep> forced;
        RelayStep step;
        const char* mime;
        const char* detail;
    } cases[] = {
        {"h264-aac.mp4", false, false, false, kAnything, {}, RelayStep::Direct, "video/mp4", ""},
        {"h264-aac.mp4", false, false, false, std::nullopt, {}, RelayStep::Direct, "video/mp4", ""},
        {"h264-aac.mp4", false, false, false, kTsTv, {}, RelayStep::Remux, "video/mp2t", "MP4→TS"},
        {"h264-aac.mp4",
         true,
         true,
         false,
         kAnything,
         {},
         RelayStep::PassThrough,
         "video/mp4",
         "HTTPS→HTTP"},
        {"h264-aac.mp4",
         true,
         false,
         true,
         kMp4Box,
         {},
         RelayStep::PassThrough,
         "video/mp4",
         "MP4"},
        {"h264-aac.mp4", true, false, false, kAnything, RelayStep::Remux, RelayStep::Remux,
         "video/mp2t", "MP4→TS"},
        {"hevc-mp3.mkv",
         false,
         false,
         false,
         kTsTv,
         {},
         RelayStep::Transcode,
         "video/mp2t",
         "HEVC→H.264"},
        {"hevc-mp3.mkv",
         false,
         false,
         false,
         kHevcTv,
         {},
         RelayStep::Direct,
         "video/x-matroska",
         ""},
        {"mpeg4-mp3.mkv",
         false,
         false,
         false,
         kAnything,
         {},
         RelayStep::Direct,
         "video/x-matroska",
         ""},
        {"mpeg4-mp3.mkv",
         false,
         false,
         false,
         kMp4Box,
         {},
         RelayStep::Transcode,
         "video/mp4",
         "MPEG-4→H.264"},
        {"mpeg4-mp3.mkv", true, false, false, kAnything, RelayStep::Direct, RelayStep::Direct,
         "video/x-matroska", ""},
        {"vod.m3u8", true, false, false, kTsTv, {}, RelayStep::Remux, "video/mp2t", "HLS→TS"},
        {"vod.m3u8",
         true,
         false,
         false,
         kHlsBox,
         {},
         RelayStep::Direct,
         "application/vnd.apple.mpegurl",
         ""},
        {"vod.m3u8",
         true,
         true,
         false,
         kHlsBox,
         {},
         RelayStep::PassThrough,
         "application/vnd.apple.mpegurl",
         "HTTPS→HTTP"},
        {"voice.opus",
         false,
         false,
         false,
         kTsTv,
         {},
         RelayStep::Transcode,
         "video/mp2t",
         "OPUS→AAC"},
        {"song.flac", false, false, false, std::nullopt, {}, RelayStep::Direct, "audio/flac", ""},
        // FLAC cannot be copied into MPEG-TS: a remux asked for re-encodes it.
        {"song.flac", false, false, false, kAnything, RelayStep::Remux, RelayStep::Transcode,
         "video/mp2t", "FLAC→AAC"},
        {"song.flac",
         false,
         false,
         false,
         kTsTv,
         {},
         RelayStep::Transcode,
         "video/mp2t",
         "FLAC→AAC"},
    };
    for (const auto& c : cases) {
        RelayInput input;
        input.media = probes_.at(c.file);
        input.remote = c.remote;
        input.https = c.https;
        input.needsHeaders = c.headers;
        // The sink is copied, so each row's RelayInput stands alone.
        input.sink = c.sink;
        input.forced = c.forced;
        const RelayPlan plan = ChooseRelay(input);
        // &c - cases is the row's index, since c refers into the array; the third row is labelled
        // "h264-aac.mp4 2".
        const std::string label = std::string(c.file) + " " + std::to_string(&c - cases);
        EXPECT_EQ(plan.step, c.step) << label;
        EXPECT_EQ(plan.mimeType, c.mime) << label;
        EXPECT_EQ(plan.detail, c.detail) << label;
        // Every step other than Direct must carry text in done.chinese, and a Direct plan must
        // carry none.
        EXPECT_EQ(plan.done.chinese.empty(), c.step == RelayStep::Direct) << label;
    }
}

}  // namespace
}  // namespace vantrel
