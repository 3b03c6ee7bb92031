/*
 * Tests RecordMedia against HLS served over HTTP by a local AppServer: a whole VOD both clear and
 * AES-encrypted, a missing segment reported as a gap, an address that starts refusing midway, a
 * site that requires a Referer, and a live playlist stopped by a flag. It also tests how
 * NewRecordingPath names files. The media is generated once per process into a temporary folder,
 * and every recording goes to its "out" subfolder. The fixture's request handler maps URL prefixes
 * onto that folder, and along the way it imitates a Referer check and an expiring address.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "helpers/test_media.h"
#include "media/media_probe.h"
#include "platform/app_server.h"
#include "platform/child_stream.h"
#include "platform/port_search.h"
#include "session/media_recording.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using End = RecordingResult::End;

// The whole header line goes into request.headers as it stands, while the server compares only the
// Referer value.
constexpr const char* kReferer = "Referer: https://site.example/";

// The process id in the folder name keeps concurrent test processes apart, and the static builds
// the path only once.
const fs::path& Media() {
    static const fs::path folder =
        fs::temp_directory_path() / ("vantrel-recording-" + std::to_string(::getpid()));
    return folder;
}

// What the tests record, made once: a 20-second HLS VOD of H.264 and AAC,
// the same encrypted with AES-128, and the same with its fourth segment
// gone.
void MakeMedia() {
    // The flag is set before the ASSERTs, so a failed generation is not tried again by later
    // tests. An ASSERT failure only returns from this function.
    static bool made = false;
    if (made) return;
    made = true;
    const fs::path media = Media();
    // "live" is left empty here; the live test's child process fills it.
    for (const char* folder : {"vod", "aes", "gap", "live"}) fs::create_directories(media / folder);
    ASSERT_TRUE(
        testing::MakeMedia(testing::HlsVodArguments((media / "vod" / "index.m3u8").string(), 20)));
    ASSERT_TRUE(
        testing::MakeMedia(testing::HlsVodArguments((media / "gap" / "index.m3u8").string(), 20)));
    // With the fourth segment named index3.ts, the playlist still lists a file that now answers
    // 404.
    fs::remove(media / "gap" / "index3.ts");
    // One ASS dialogue line, from 1.00 s to 2.50 s; the Referer test expects it back converted to
    // SubRip.
    std::ofstream(media / "sub.ass")
        << "[Script Info]\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
           "MarginV, Effect, Text\nDialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,字幕\n";
    std::ofstream(media / "aes" / "key.bin", std::ios::binary) << "0123456789abcdef";
    // The key info file gives the key's URI, which is written into the playlist and is relative so
    // it is fetched through the same server and relay, followed by the local key path the encoder
    // reads.
    std::ofstream(media / "aes" / "key.info") << "key.bin\n"
                                              << (media / "aes" / "key.bin").string() << "\n";
    ASSERT_TRUE(testing::MakeMedia(
        testing::HlsVodArguments((media / "aes" / "index.m3u8").string(), 20, 2, "320x240",
                                 {"-hls_key_info_file", (media / "aes" / "key.info").string()})));
}

// Serves the media; under "/guarded/" only to requests with the site's
// Referer, as video sites do.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeMedia();
        // The handler returns true for every request, so the 404 at its end comes from here and
        // not from another route.
        server_.RouteOthers([this](const ServerRequest& request, ServerResponse& response) {
            std::string path = request.GetPath();
            // "/expiring/": an address that stops working at its sixth segment.
            if (path.starts_with("/expiring/")) {
                // index5.ts is the sixth segment. Once it is asked for, expired_ latches, and
                // every later request under the prefix, playlist included, gets 403.
                if (path.ends_with("/index5.ts")) expired_ = true;
                if (expired_) {
                    response.SetStatus(403);
                    return true;
                }
                // "/expiring" is 9 characters, so the leading slash stays:
                // "/expiring/vod/index.m3u8" becomes "/vod/index.m3u8", which then falls through
                // to the normal file lookup.
                path = path.substr(9);
            }
            if (path.starts_with("/guarded/")) {
                if (request.GetHeader("Referer") != "https://site.example/") {
                    response.SetStatus(403);
                    return true;
                }
                // "/guarded" is 8 characters: "/guarded/aes/key.bin" becomes "/aes/key.bin", so
                // the key and segments of a guarded playlist are guarded too.
                path = path.substr(8);
            }
            // substr(1) drops the leading slash; joining an absolute path with operator/ would
            // replace Media() instead of going under it.
            if (path.find("..") == std::string::npos &&
                response.SendFile((Media() / path.substr(1)).string())) {
                return true;
            }
            response.SetStatus(404);
            return true;
        });
        // The port returned must be positive for the test to go on.
        port_ = StartOnFreePort(server_, 18500);
        ASSERT_GT(port_, 0);
        fs::create_directories(Output());
    }
    void TearDown() override { relay_.Stop(); }

    static fs::path Output() { return Media() / "out"; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // An empty folder defaults to Output(). A null stop pointer lets the recording run until the
    // media ends.
    RecordOutcome Record(RecordRequest request, const std::atomic<bool>* stop = nullptr) {
        if (request.folder.empty()) request.folder = Output().string();
        return RecordMedia(relay_, request, stop, {});
    }

    // The handler sets and reads this on the server's side.
    std::atomic<bool> expired_{false};
    AppServer server_;
    int port_ = 0;
    MediaRelay relay_;
};

// A VOD to its end, clear or encrypted (the key comes through the same
// relay): the streams copied, as long as the source, finished as a plain MP4.
TEST_F(RecordingTest, RecordsAVodWholeWithItsOwnCodecs) {
    for (const char* source : {"/vod/index.m3u8", "/aes/index.m3u8"}) {
        SCOPED_TRACE(source);
        RecordRequest request;
        request.address = Url(source);
        // The slash in the title becomes "_" and ".m3u8" is dropped. A space and the time stamp
        // follow, which is why only the start of the name is checked.
        request.title = "新闻/直播.m3u8";
        const RecordOutcome outcome = Record(request);
        EXPECT_EQ(outcome.result.end, End::Complete) << outcome.result.problem;
        EXPECT_NEAR(outcome.durationSeconds, 20, 1);
        EXPECT_TRUE(outcome.gaps.empty());
        const fs::path path = outcome.result.path;
        EXPECT_EQ(path.parent_path(), Output());
        EXPECT_TRUE(path.filename().string().starts_with("新闻_直播 ")) << path;
        EXPECT_EQ(path.extension(), ".mp4");
        // No ".part.mp4" sibling may remain once the file is finished.
        EXPECT_FALSE(fs::exists(fs::path(path).replace_extension(".part.mp4")));
        const MediaProbe kept = ProbeMedia(path.string());
        ASSERT_TRUE(kept.info) << kept.problem;
        EXPECT_NEAR(kept.info->durationSeconds, 20, 1);
        ASSERT_NE(kept.info->First(MediaStream::Kind::Video), nullptr);
        EXPECT_EQ(kept.info->First(MediaStream::Kind::Video)->codec, "h264");
        ASSERT_NE(kept.info->First(MediaStream::Kind::Audio), nullptr);
        EXPECT_EQ(kept.info->First(MediaStream::Kind::Audio)->codec, "aac");
    }
}

// A segment that fails every attempt is skipped, and the gap is said.
TEST_F(RecordingTest, AMissingSegmentIsAReportedGap) {
    RecordRequest request;
    request.address = Url("/gap/index.m3u8");
    // With outputPath given, the recording is written there exactly and the title plays no part.
    request.outputPath = (Output() / "gap.mp4").string();
    const RecordOutcome outcome = Record(request);
    EXPECT_EQ(outcome.result.end, End::Complete) << outcome.result.problem;
    ASSERT_EQ(outcome.gaps.size(), 1u);
    EXPECT_TRUE(outcome.gaps[0].ends_with("/gap/index3.ts")) << outcome.gaps[0];
    EXPECT_EQ(outcome.result.path, request.outputPath);
    const MediaProbe kept = ProbeMedia(request.outputPath);
    ASSERT_TRUE(kept.info) << kept.problem;
    // More than 15 s rather than near 20, because one segment is skipped.
    EXPECT_GT(kept.info->durationSeconds, 15);
}

// An address that expires midway ends the recording with what came and why,
// rather than with every segment left skipped.
TEST_F(RecordingTest, AnAddressThatExpiresEndsItWithWhatCame) {
    RecordRequest request;
    request.address = Url("/expiring/vod/index.m3u8");
    request.outputPath = (Output() / "expiring.mp4").string();
    // The fixture's 403 from the sixth segment on turns into End::Failed with the HTTP status in
    // the problem text.
    const RecordOutcome outcome = Record(request);
    EXPECT_EQ(outcome.result.end, End::Failed);
    EXPECT_EQ(outcome.result.problem, "the address stopped working: HTTP 403");
    EXPECT_EQ(outcome.result.path, request.outputPath);
    const MediaProbe kept = ProbeMedia(request.outputPath);
    ASSERT_TRUE(kept.info) << kept.problem;
    EXPECT_NEAR(kept.info->durationSeconds, 10, 1.5);  // the five segments before
}

// A site that wants its Referer refuses the recording without it, with the
// reason, and gives every playlist, segment, key and subtitle with it; the
// cast's subtitle is kept beside the recording as UTF-8 SubRip.
TEST_F(RecordingTest, RequestHeadersReachEverySegment) {
    RecordRequest request;
    request.address = Url("/guarded/aes/index.m3u8");
    request.subtitle = Url("/guarded/sub.ass");
    request.outputPath = (Output() / "guarded.ts").string();
    // The first attempt has no Referer. The playlist itself gets 403, so nothing is written: no
    // path, no .ts file and no .srt file.
    const RecordOutcome refused = Record(request);
    EXPECT_EQ(refused.result.end, End::Failed);
    EXPECT_NE(refused.result.problem.find("403"), std::string::npos)
        << "[" << refused.result.problem << "]";
    EXPECT_TRUE(refused.result.path.empty());
    EXPECT_FALSE(fs::exists(request.outputPath));
    EXPECT_FALSE(fs::exists(Output() / "guarded.srt"));

    // The same request again, now with the Referer header.
    request.headers = {kReferer};
    const RecordOutcome recorded = Record(request);
    EXPECT_EQ(recorded.result.end, End::Complete) << recorded.result.problem;
    EXPECT_EQ(recorded.result.path, request.outputPath);
    const MediaProbe kept = ProbeMedia(request.outputPath);
    ASSERT_TRUE(kept.info) << kept.problem;
    EXPECT_EQ(kept.info->container, "mpegts");  // as the name asked
    EXPECT_NEAR(kept.info->durationSeconds, 20, 1);
    // The subtitle takes the output file's stem with ".srt" and sits beside it.
    EXPECT_EQ(recorded.subtitlePath, (Output() / "guarded.srt").string());
    std::ifstream subtitle(Output() / "guarded.srt", std::ios::binary);
    // A UTF-8 byte order mark and CRLF line ends; the ASS time 0:00:01.00 becomes 00:00:01,000.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(subtitle), {}),
              "\xEF\xBB\xBF"
              "1\r\n00:00:01,000 --> 00:00:02,500\r\n字幕\r\n\r\n");
}

// A live stream (a sliding playlist, written as it plays) records until it
// is stopped, and what came is kept playable.
TEST_F(RecordingTest, ALiveStreamRecordsUntilStopped) {
    ChildStream live;
    ASSERT_TRUE(live.Start(testing::LiveHlsArguments((Media() / "live" / "index.m3u8").string())));
    // Waits up to 15 s for the child to write its first playlist before the recording asks for it.
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (!fs::exists(Media() / "live" / "index.m3u8") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(100ms);
    std::atomic<bool> stop{false};
    // After 4 s the flag is raised; RecordMedia then ends with End::Stopped, keeping what it has.
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(4s);
        stop = true;
    });
    RecordRequest request;
    request.address = Url("/live/index.m3u8");
    request.title = "live";
    const RecordOutcome outcome = Record(request, &stop);
    // The thread is joined and the child stopped before the checks, so neither outlives the test.
    stopper.join();
    live.Stop();
    EXPECT_EQ(outcome.result.end, End::Stopped) << outcome.result.problem;
    EXPECT_EQ(outcome.durationSeconds, 0);  // live: no length known
    const MediaProbe kept = ProbeMedia(outcome.result.path);
    ASSERT_TRUE(kept.info) << kept.problem;
    EXPECT_GT(kept.info->durationSeconds, 1);
}

// A name is the cleaned title, a space, the stamp and the extension. Path, control and reserved
// characters become "_", ".m3u8" and leading dots are dropped, and an empty title becomes
// "recording".
TEST(NewRecordingPathTest, NamesFromTheTitleAndNeverOverwrites) {
    const fs::path folder = Media() / "names";
    fs::create_directories(folder);
    const struct {
        std::string title;
        const char* name;
    } cases[] = {
        {"新闻 & 天气", "新闻 & 天气 2026-12-14 07.30.05.mp4"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j 2026-12-14 07.30.05.mp4"},
        {"live.m3u8", "live 2026-12-14 07.30.05.mp4"},
        {"..hidden", "hidden 2026-12-14 07.30.05.mp4"},
        {"", "recording 2026-12-14 07.30.05.mp4"},
        {"line\nbreak", "line_break 2026-12-14 07.30.05.mp4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fs::path(NewRecordingPath(folder, c.title, "2026-12-14 07.30.05", ".mp4"))
                      .filename()
                      .string(),
                  c.name)
            << c.title;
    }
    // Both the plain name and its "(2)" are taken, so the next free one is "(3)".
    std::ofstream(folder / "x 2026-12-14 07.30.05.ts") << "taken";
    std::ofstream(folder / "x 2026-12-14 07.30.05 (2).ts") << "taken";
    EXPECT_EQ(fs::path(NewRecordingPath(folder, "x", "2026-12-14 07.30.05", ".ts")).filename(),
              "x 2026-12-14 07.30.05 (3).ts");
    // A long title is cut at a character's boundary.
    const std::string name =
        fs::path(
            NewRecordingPath(folder, std::string(200, 'a') + std::string(100, '\xe5'), "t", ".mp4"))
            .filename()
            .string();
    // The whole file name, with the stamp and extension, stays within 130 bytes.
    EXPECT_LE(name.size(), 130u);
}

}  // namespace
}  // namespace vantrel
