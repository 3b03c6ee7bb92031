/*
 * Checks ProbeMedia on real files made with ffmpeg and on input that must yield a reason rather
 * than a result, and checks ReadProbeJson on JSON that is missing, mistyped or out of range. Each
 * probe returns either info or a problem text, and the tests check both sides.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <string>

#include "media/media_probe.h"
#include "platform/child_program.h"
#include "platform/unique_fd.h"

namespace vantrel {
namespace {

using Kind = MediaStream::Kind;

// Small media made with ffmpeg for the tests: two seconds each.
std::string Made(const std::string& name, std::vector<std::string> encode) {
    // Files go to the gtest temp directory, named per case so cases never overwrite each other; a
    // failed encode is only an EXPECT, so the path still comes back and the probe that follows
    // reports why.
    const std::string path = ::testing::TempDir() + "vantrel-probe-" + name;
    std::vector<std::string> argv = {
        "ffmpeg", "-v",    "error", "-y",
        "-f",     "lavfi", "-i",    "testsrc=size=320x240:rate=25:duration=2",
        "-f",     "lavfi", "-i",    "sine=duration=2"};
    argv.insert(argv.end(), encode.begin(), encode.end());
    argv.push_back(path);
    const ProgramResult made = RunProgram(argv, {std::chrono::seconds(60)});
    EXPECT_EQ(made.exitStatus, 0) << name << ": " << made.errors;
    return path;
}

TEST(MediaProbeTest, KnowsTheContainerStreamsAndLength) {
    // The sine input is mono, so two cases expect one channel; the flac case maps only the audio
    // input and sets two channels with -ac 2, so it has no video stream.
    const struct {
        const char* name;
        std::vector<std::string> encode;
        const char* container;
        const char* video;  // empty: none
        const char* audio;
        int channels;
    } cases[] = {
        {"h264-aac.mp4", {"-c:v", "libx264", "-c:a", "aac", "-shortest"}, "mp4", "h264", "aac", 1},
        {"mpeg4-mp3.mkv",
         {"-c:v", "mpeg4", "-c:a", "libmp3lame", "-shortest"},
         "matroska",
         "mpeg4",
         "mp3",
         1},
        {"stereo.flac", {"-map", "1:a", "-ac", "2", "-c:a", "flac"}, "flac", "", "flac", 2},
    };
    for (const auto& c : cases) {
        const std::string path = Made(c.name, c.encode);
        const MediaProbe probe = ProbeMedia(path);
        ASSERT_TRUE(probe.info) << c.name << ": " << probe.problem;
        const ProbedMedia& info = *probe.info;
        // The container is matched as a substring, so a list of format names that contains it
        // passes.
        EXPECT_NE(info.container.find(c.container), std::string::npos) << info.container;
        EXPECT_NEAR(info.durationSeconds, 2.0, 0.2) << c.name;
        EXPECT_GT(info.bitRate, 0) << c.name;
        const MediaStream* video = info.First(Kind::Video);
        if (*c.video) {
            ASSERT_NE(video, nullptr) << c.name;
            EXPECT_EQ(video->codec, c.video);
            EXPECT_EQ(video->width, 320);
            EXPECT_EQ(video->height, 240);
        } else {
            EXPECT_EQ(video, nullptr) << c.name;
        }
        const MediaStream* audio = info.First(Kind::Audio);
        ASSERT_NE(audio, nullptr) << c.name;
        EXPECT_EQ(audio->codec, c.audio);
        EXPECT_EQ(audio->channels, c.channels);
    }
}

// Hostile or broken input is a reason, never a crash or a hang.
TEST(MediaProbeTest, BrokenMediaAndSilentAddressesAreReasons) {
    const std::string corrupt = ::testing::TempDir() + "vantrel-probe-corrupt.mkv";
    // Bytes that match no container make ffmpeg report invalid data, and the problem text must
    // carry that report.
    std::ofstream(corrupt) << std::string(4096, '\x1f') << "not a video";
    const MediaProbe broken = ProbeMedia(corrupt);
    EXPECT_FALSE(broken.info);
    EXPECT_NE(broken.problem.find("Invalid data"), std::string::npos) << broken.problem;

    const MediaProbe missing = ProbeMedia("/no/such/file.mp4");
    EXPECT_FALSE(missing.info);
    EXPECT_NE(missing.problem.find("No such file"), std::string::npos) << missing.problem;

    // A server that takes the connection and never answers.
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel pick a port; getsockname then reads the chosen port back.
    ASSERT_EQ(::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes handshakes into the backlog, but accept is never called, so the probe's
    // request is never answered.
    ASSERT_EQ(::listen(listener.Get(), 4), 0);
    ASSERT_EQ(::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    const auto start = std::chrono::steady_clock::now();
    const MediaProbe silent =
        ProbeMedia("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/live.m3u8",
                   std::chrono::milliseconds(1000));
    EXPECT_FALSE(silent.info);
    EXPECT_EQ(silent.problem, "timed out");
    // The whole probe, its one-second limit included, must finish in under three seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(MediaProbeTest, ReadsOnlyWhatIsThere) {
    // Only a JSON object whose format is itself an object is read; inside it, a wrong type, a
    // negative or unreadable duration, and an out-of-range width or height all become empty or
    // zero, and a stream entry that is not an object is skipped, so the last case keeps one of its
    // two entries.
    const struct {
        const char* json;
        bool read;
        const char* container;
        size_t streams;
    } cases[] = {
        {"", false, "", 0},
        {"[]", false, "", 0},
        {"{\"streams\":[]}", false, "", 0},
        {"{\"format\":\"mp4\"}", false, "", 0},
        {"{\"format\":{}}", true, "", 0},
        {"{\"format\":{\"format_name\":7,\"duration\":\"x\"},\"streams\":{}}", true, "", 0},
        {"{\"format\":{\"format_name\":\"hls\",\"duration\":\"-5\"},"
         "\"streams\":[1,{\"codec_type\":\"video\",\"width\":-3,\"height\":1e12}]}",
         true, "hls", 1},
    };
    for (const auto& c : cases) {
        const std::optional<ProbedMedia> info = ReadProbeJson(c.json);
        ASSERT_EQ(info.has_value(), c.read) << c.json;
        if (!info) continue;
        EXPECT_EQ(info->container, c.container) << c.json;
        EXPECT_EQ(info->streams.size(), c.streams) << c.json;
        // No case gives a usable duration: both "x" and "-5" read as 0.
        EXPECT_EQ(info->durationSeconds, 0) << c.json;
        for (const MediaStream& stream : info->streams) {
            EXPECT_EQ(stream.width, 0);
            EXPECT_EQ(stream.height, 0);
        }
    }
}

}  // namespace
}  // namespace vantrel
