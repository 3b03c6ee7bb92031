#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/fake_view.h"
#include "captures/didl_lite.h"
#include "control/file_server.h"
#include "helpers/cast_request.h"
#include "helpers/child_process.h"
#include "helpers/processes.h"
#include "helpers/raw_http.h"
#include "media/media_probe.h"
#include "media/media_relay.h"
#include "media/relayed_position.h"
#include "platform/app_server.h"
#include "platform/child_program.h"
#include "platform/html_escape.h"
#include "platform/http_client.h"
#include "platform/unique_fd.h"
#include "renderer/renderer_identity.h"
#include "session/media_push.h"
#include "session/push_result_text.h"
#include "session/session.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// Of this run only: two runs at once (the configurations of a CI run, a
// developer's run beside it) must not remake each other's media and CA.
std::string Folder() {
    static const std::string folder =
        ::testing::TempDir() + "vantrel-relay-push-" + std::to_string(::getpid()) + "/";
    return folder;
}

void Make(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(output);
    const ProgramResult made = RunProgram(argv, {std::chrono::seconds(120)});
    ASSERT_EQ(made.exitStatus, 0) << output << ": " << made.errors;
}

// What a TV found in what it fetched.
struct Played {
    std::string container;
    std::string video;
    std::string audio;
    double duration = 0;
};

// A TV of the 2010s: it plays MPEG-TS with H.264 and AAC, nothing else, and
// refuses any other type in the metadata with 714. On Play it fetches the
// address it was given, and ffprobe says what it got. `claimed` types are
// listed in its Sink but refused all the same (a TV that lists Matroska and
// then cannot play it).
class FixtureTv {
public:
    // `stopsInstead`: a claimed type is taken, then playback stops (a TV
    // that accepts what it cannot decode).
    explicit FixtureTv(std::string claimed = {}, bool stopsInstead = false)
        : claimed_(std::move(claimed)), stopsInstead_(stopsInstead) {
        server_.Route("/AVTransport/control",
                      [this](const ServerRequest& request, ServerResponse& response) {
                          return Transport(request, response);
                      });
        server_.Route("/ConnectionManager/control",
                      [this](const ServerRequest&, ServerResponse& response) {
                          std::string sink = "http-get:*:video/mp2t:DLNA.ORG_PN=AVC_TS_HD_NA_ISO";
                          if (!claimed_.empty()) sink += ",http-get:*:" + claimed_ + ":*";
                          response.WriteText(Answer("ConnectionManager", "GetProtocolInfo",
                                                    "<Source></Source><Sink>" + sink + "</Sink>"));
                          return true;
                      });
        server_.Start(0);
    }

    DeviceRecord Record() const {
        DeviceRecord record;
        record.uuid = "fixture-tv";
        record.friendlyName = "Fixture TV";
        record.baseUrl = "http://127.0.0.1:" + std::to_string(server_.Port()) + "/";
        record.services = {{"urn:schemas-upnp-org:service:AVTransport:1", "AVTransport",
                            "/AVTransport/control", "", ""},
                           {"urn:schemas-upnp-org:service:ConnectionManager:1", "ConnectionManager",
                            "/ConnectionManager/control", "", ""}};
        return record;
    }
    Played LastPlayed() {
        std::lock_guard lock(mutex_);
        return played_;
    }
    std::vector<std::string> Refusals() {
        std::lock_guard lock(mutex_);
        return refusals_;
    }
    // The CurrentURIMetaData of the last SetAVTransportURI, unescaped once.
    std::string LastMetadata() {
        std::lock_guard lock(mutex_);
        return metadata_;
    }

private:
    static std::string Answer(const std::string& service, const std::string& action,
                              const std::string& body = {}) {
        return "<?xml version=\"1.0\"?><s:Envelope "
               "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:" +
               action + "Response xmlns:u=\"urn:schemas-upnp-org:service:" + service + ":1\">" +
               body + "</u:" + action + "Response></s:Body></s:Envelope>";
    }

    bool Transport(const ServerRequest& request, ServerResponse& response) {
        const std::string action = request.GetHeader("SOAPAction");
        const std::string& body = request.GetPostData();
        if (action.find("#SetAVTransportURI") != std::string::npos) {
            const size_t start = body.find("<CurrentURI>") + 12;
            std::string uri = body.substr(start, body.find("</CurrentURI>") - start);
            for (size_t at; (at = uri.find("&amp;")) != std::string::npos;) uri.replace(at, 5, "&");
            const bool typeOk = body.find("http-get:*:video/mp2t:") != std::string::npos;
            const size_t metaStart = body.find("<CurrentURIMetaData>") + 20;
            const std::string metadata = HtmlspecialcharsDecode(
                body.substr(metaStart, body.find("</CurrentURIMetaData>") - metaStart));
            std::lock_guard lock(mutex_);
            metadata_ = metadata;
            playable_ = typeOk;
            if (!typeOk && !stopsInstead_) {
                refusals_.push_back(uri);
                response.SetStatus(500);
                response.WriteText(
                    "<?xml version=\"1.0\"?><s:Envelope "
                    "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
                    "<faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                    "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>714</"
                    "errorCode><errorDescription>Illegal MIME-type</errorDescription></"
                    "UPnPError></detail></s:Fault></s:Body></s:Envelope>");
                return true;
            }
            uri_ = uri;
            response.WriteText(Answer("AVTransport", "SetAVTransportURI"));
            return true;
        }
        if (action.find("#Play") != std::string::npos) {
            std::string uri;
            {
                std::lock_guard lock(mutex_);
                uri = uri_;
            }
            Played played;
            HttpOutcome outcome;
            HttpRequestParams params;
            params.outcome = &outcome;
            params.timeout = 30s;
            const std::string bytes = HttpRequest(uri, params);
            const std::string file = Folder() + "tv-fetched.ts";
            std::ofstream(file, std::ios::binary) << bytes;
            if (const MediaProbe probe = ProbeMedia(file); probe.info) {
                played.container = probe.info->container;
                played.duration = probe.info->durationSeconds;
                if (auto* v = probe.info->First(MediaStream::Kind::Video)) played.video = v->codec;
                if (auto* a = probe.info->First(MediaStream::Kind::Audio)) played.audio = a->codec;
            }
            std::lock_guard lock(mutex_);
            played_ = played;
            response.WriteText(Answer("AVTransport", "Play"));
            return true;
        }
        if (action.find("#GetTransportInfo") != std::string::npos) {
            std::lock_guard lock(mutex_);
            response.WriteText(Answer(
                "AVTransport", "GetTransportInfo",
                std::string("<CurrentTransportState>") + (playable_ ? "PLAYING" : "STOPPED") +
                    "</CurrentTransportState><CurrentTransportStatus>OK"
                    "</CurrentTransportStatus><CurrentSpeed>1</CurrentSpeed>"));
            return true;
        }
        if (action.find("#GetPositionInfo") != std::string::npos) {
            response.WriteText(Answer("AVTransport", "GetPositionInfo",
                                      "<Track>1</Track><TrackDuration>0:00:08</TrackDuration>"
                                      "<RelTime>0:00:01</RelTime><AbsTime>0:00:01</AbsTime>"));
            return true;
        }
        response.WriteText(
            Answer("AVTransport",
                   action.substr(action.find('#') + 1, action.rfind('"') - action.find('#') - 1)));
        return true;
    }

    const std::string claimed_;
    const bool stopsInstead_;
    bool playable_ = false;  // guarded by mutex_
    AppServer server_;
    std::mutex mutex_;
    std::string uri_;
    std::string metadata_;
    Played played_;
    std::vector<std::string> refusals_;
};

// The ffmpeg and ffprobe children of this process.
std::vector<pid_t> MediaChildren() {
    std::vector<pid_t> children = testing::ChildrenNamed("ffmpeg");
    const std::vector<pid_t> probes = testing::ChildrenNamed("ffprobe");
    children.insert(children.end(), probes.begin(), probes.end());
    return children;
}

// A port that takes connections and never answers.
class SilentServer {
public:
    SilentServer() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket_.Get(), 8);
        socklen_t length = sizeof address;
        ::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    std::string Address(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    UniqueFd socket_;
    int port_ = 0;
};

class RelayPushTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string folder = Folder();
        ::mkdir(folder.c_str(), 0700);
        ::mkdir((folder + "vod").c_str(), 0700);
        const std::vector<std::string> video = {"-f", "lavfi", "-i",
                                                "testsrc=size=320x240:rate=25:duration=3"};
        const std::vector<std::string> tone = {"-f", "lavfi", "-i", "sine=duration=3"};
        auto with = [&](std::vector<std::string> encode, bool longer = false) {
            std::vector<std::string> argv = video;
            argv.insert(argv.end(), tone.begin(), tone.end());
            argv.insert(argv.end(), encode.begin(), encode.end());
            if (longer) {
                argv[3] = "testsrc=size=320x240:rate=25:duration=8";
                argv[7] = "sine=duration=8";
            }
            return argv;
        };
        Make(with({"-c:v", "libx264", "-c:a", "aac"}), folder + "h264-aac.mkv");
        Make(with({"-c:v", "libx264", "-c:a", "aac"}), folder + "h264-aac.mp4");
        Make(with({"-c:v", "mpeg4", "-c:a", "flac"}, true), folder + "mpeg4-flac.mkv");
        Make(with({"-c:v", "libx264", "-c:a", "aac", "-f", "hls", "-hls_time", "1",
                   "-hls_playlist_type", "vod"}),
             folder + "vod/index.m3u8");
        Make(with({"-c:v", "libx264", "-c:a", "aac"}), folder + "h264-aac.ts");
        std::ofstream(folder + "corrupt.mkv") << std::string(4096, '\x5a');
        // Subtitles: one beside the TS film in GBK, a WebVTT on the origin,
        // and a SubRip stream inside an MKV.
        std::ofstream(folder + "h264-aac.zh.srt", std::ios::binary)
            << "1\r\n00:00:00,500 --> 00:00:02,000\r\n\xc4\xe3\xba\xc3\xa3\xac\xca\xc0\xbd\xe7\r\n";
        std::ofstream(folder + "sub.vtt") << "WEBVTT\n\n00:00.500 --> 00:02.000\n<i>hello</i>\n";
        Make({"-i", folder + "h264-aac.mkv", "-sub_charenc", "GB18030", "-i",
              folder + "h264-aac.zh.srt", "-map", "0", "-map", "1", "-c", "copy", "-c:s", "srt"},
             folder + "with-subtitle.mkv");
        // A certificate authority of the test's own, and the origin's certificate.
        const std::string ca = folder + "ca";
        const std::string host = folder + "origin";
        for (const std::string& step :
             {"openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Vantrel-Test-CA "
              "-keyout " +
                  ca + ".key -out " + ca + ".pem 2>/dev/null",
              "openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + host +
                  ".key -out " + host + ".csr 2>/dev/null",
              "printf 'subjectAltName=IP:127.0.0.1' > " + host + ".ext",
              "openssl x509 -req -in " + host + ".csr -CA " + ca + ".pem -CAkey " + ca +
                  ".key -CAcreateserial -days 2 -extfile " + host + ".ext -out " + host +
                  ".pem 2>/dev/null"}) {
            ASSERT_EQ(std::system(step.c_str()), 0) << step;
        }
    }

    static void TearDownTestSuite() { std::filesystem::remove_all(Folder()); }

    void SetUp() override {
        origin_ = std::make_unique<testing::ChildProcess>(
            std::vector<std::string>{"python3", VANTREL_MEDIA_ORIGIN, "--root", Folder(), "--cert",
                                     Folder() + "origin.pem", "--key", Folder() + "origin.key"});
        const std::optional<std::string> ready = origin_->ReadLine(10s);
        ASSERT_TRUE(ready && ready->starts_with("ready ")) << ready.value_or("");
        httpPort_ = std::atoi(ready->c_str() + 6);
        httpsPort_ = std::atoi(ready->c_str() + ready->rfind(' ') + 1);
        ::setenv("SSL_CERT_FILE", (Folder() + "ca.pem").c_str(), 1);
        ASSERT_TRUE(files_.Start());
        ASSERT_TRUE(relay_.Start());
    }
    void TearDown() override {
        relay_.Stop();
        files_.Stop();
        ::unsetenv("SSL_CERT_FILE");
    }

    MediaPushResult Push(FixtureTv& tv, const std::string& value, bool isFile,
                         PushOptions options = {}) {
        return PushMediaTo(tv.Record(), {value, isFile, {}}, options, {files_, relay_, sinks_});
    }
    std::string Http(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(httpPort_) + path;
    }

    std::unique_ptr<testing::ChildProcess> origin_;
    int httpPort_ = 0;
    int httpsPort_ = 0;
    FileServer files_;
    MediaRelay relay_;
    SinkProtocolCache sinks_;
};

// Each kind of source reaches a TS-only TV as H.264 and AAC in MPEG-TS, by
// the lightest step, and the result says which.
TEST_F(RelayPushTest, EverySourcePlaysOnATsOnlyTv) {
    const struct {
        std::string value;
        bool isFile;
        std::vector<std::string> headers;
        RelayStep step;
        const char* detail;
    } cases[] = {
        {Folder() + "h264-aac.mkv", true, {}, RelayStep::Remux, "MKV→TS"},
        {"https://127.0.0.1:" + std::to_string(httpsPort_) + "/h264-aac.mkv",
         false,
         {},
         RelayStep::Remux,
         "MKV→TS"},
        {Http("/vod/index.m3u8"), false, {}, RelayStep::Remux, "HLS→TS"},
        {Http("/guarded/h264-aac.mp4"),
         false,
         {"Referer: https://video.example/"},
         RelayStep::Remux,
         "MP4→TS"},
        {Folder() + "mpeg4-flac.mkv", true, {}, RelayStep::Transcode, "MPEG-4→H.264 FLAC→AAC"},
    };
    for (const auto& c : cases) {
        FixtureTv tv;
        PushOptions options;
        options.headers = c.headers;
        const MediaPushResult result = Push(tv, c.value, c.isFile, options);
        ASSERT_TRUE(result.ok) << c.value << ": " << result.failure.text;
        EXPECT_EQ(result.step, c.step) << c.value;
        EXPECT_EQ(result.detail, c.detail) << c.value;
        EXPECT_FALSE(result.fellBack) << c.value;
        const Played played = tv.LastPlayed();
        EXPECT_EQ(played.container, "mpegts") << c.value;
        EXPECT_EQ(played.video, "h264") << c.value;
        EXPECT_EQ(played.audio, "aac") << c.value;
        EXPECT_GT(played.duration, 1.5) << c.value;
    }
}

// The first push of a run may be the first to need the relay: an HTTPS
// address is probed through it, started then.
TEST_F(RelayPushTest, TheRelayStartsForTheFirstAddressThatNeedsIt) {
    FixtureTv tv;
    MediaRelay notYetStarted;
    const MediaPushResult result = PushMediaTo(
        tv.Record(),
        {"https://127.0.0.1:" + std::to_string(httpsPort_) + "/h264-aac.mkv", false, {}}, {},
        {files_, notYetStarted, sinks_});
    ASSERT_TRUE(result.ok) << result.failure.text;
    EXPECT_EQ(result.step, RelayStep::Remux);
    EXPECT_EQ(tv.LastPlayed().container, "mpegts");
}

// A renderer that asks for a time lands there: the stream from npt=5 of
// eight seconds holds the last three.
TEST_F(RelayPushTest, ATimeSeekRestartsTheTranscodeAtThatTime) {
    FixtureTv tv;
    const MediaPushResult result = Push(tv, Folder() + "mpeg4-flac.mkv", true);
    ASSERT_TRUE(result.ok);
    const std::string target = result.address.substr(result.address.find("/r/"));
    const testing::RawResponse answer = testing::Exchange(
        relay_.Port(), testing::Request("GET", target, "TimeSeekRange.dlna.org: npt=5.0-\r\n"));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.Header("timeseekrange.dlna.org"), "npt=5.000-8.000/8.000");
    const std::string file = Folder() + "seeked.ts";
    std::ofstream(file, std::ios::binary) << answer.body;
    const MediaProbe probe = ProbeMedia(file);
    ASSERT_TRUE(probe.info) << probe.problem;
    EXPECT_NEAR(probe.info->durationSeconds, 3.0, 2.0);
}

// Our own seek in a transcoded stream gives the TV the stream anew from the
// target, and the position it then reports counts from there.
TEST_F(RelayPushTest, ASeekRestartsThePipelineAndPositionsCountFromTheTarget) {
    FixtureTv tv;
    const MediaPushResult pushed = Push(tv, Folder() + "mpeg4-flac.mkv", true);
    ASSERT_TRUE(pushed.ok);
    ASSERT_EQ(pushed.step, RelayStep::Transcode);
    const ActionOutcome seek = RestartRelayedAt(tv.Record(), pushed, relay_, 5.0);
    ASSERT_TRUE(seek.ok);
    const Played played = tv.LastPlayed();
    EXPECT_EQ(played.video, "h264");
    EXPECT_NEAR(played.duration, 3.0, 2.0);  // lands within 2 s of the target
    PlaybackState state;
    state.uri = relay_.AddressAt(pushed.relayToken, 5.0, tv.Record().baseUrl);
    state.position = "0:00:01";
    state.duration = "0:00:03";
    ToMediaPosition(state);
    EXPECT_EQ(state.position, "0:00:06");
    EXPECT_EQ(state.duration, "0:00:08");
}

// A TV that lists Matroska and refuses it with 714 gets the remux on the
// second try, and the result says why.
TEST_F(RelayPushTest, ARefusedFormatFallsBackToTheNextStep) {
    FixtureTv tv("video/x-matroska");
    const MediaPushResult result = Push(tv, Folder() + "h264-aac.mkv", true);
    ASSERT_TRUE(result.ok) << result.failure.text;
    // Refused as it was (with metadata, then without), then taken remuxed.
    ASSERT_FALSE(tv.Refusals().empty());
    for (const std::string& refused : tv.Refusals())
        EXPECT_NE(refused.find("/1?"), std::string::npos) << refused;
    EXPECT_TRUE(result.fellBack);
    EXPECT_EQ(result.refused.code, 714);
    EXPECT_EQ(result.step, RelayStep::Remux);
    EXPECT_EQ(tv.LastPlayed().container, "mpegts");
}

// A TV that takes Matroska and then stops: after a few seconds the push
// tries the remux, and says why.
TEST_F(RelayPushTest, ARendererThatStopsAtOnceGetsTheNextStep) {
    FixtureTv tv("video/x-matroska", /*stopsInstead=*/true);
    const auto before = std::chrono::steady_clock::now();
    const MediaPushResult result = Push(tv, Folder() + "h264-aac.mkv", true);
    ASSERT_TRUE(result.ok) << result.failure.text;
    EXPECT_TRUE(result.fellBack);
    EXPECT_EQ(result.refused.kind, Failure::Kind::StoppedAtOnce);
    EXPECT_EQ(result.step, RelayStep::Remux);
    EXPECT_EQ(tv.LastPlayed().container, "mpegts");
    EXPECT_LT(std::chrono::steady_clock::now() - before, 8s);
}

// The SubRip every TV gets for the GBK file "你好，世界" from 0.5 s to 2 s.
constexpr const char* kHelloSrt =
    "\xEF\xBB\xBF"
    "1\r\n00:00:00,500 --> 00:00:02,000\r\n你好，世界\r\n\r\n";

// The subtitle address a TV was given: in a text/srt res, in Samsung's
// CaptionInfoEx and CaptionInfo, all the same.
std::string AnnouncedSubtitle(const std::string& metadata) {
    const DidlLiteItem read = ReadDidlLite(metadata);
    for (const char* element :
         {"sec:CaptionInfoEx sec:type=\"srt\">", "sec:CaptionInfo sec:type=\"srt\">",
          "<res protocolInfo=\"http-get:*:text/srt:*\">"}) {
        if (metadata.find(element + read.subtitle + "<") == std::string::npos) return "";
    }
    return read.subtitle;
}

// 转推: a phone's cast of an HLS VOD, which the TS-only TV cannot take as
// it is, reaches it remuxed, and the capture's row says how.
TEST_F(RelayPushTest, ACastPassedOnIsRelayedAsAPushIs) {
    FixtureTv tv;
    testing::FakeView view;
    Session session(view);
    ASSERT_TRUE(session.StartSniffing());
    ASSERT_TRUE(session.StartForwarding(tv.Record()));
    EXPECT_EQ(testing::Soap(session.SniffingPort(), std::string(renderer::kAvTransportControlPath),
                            testing::SetUriBody(Http("/vod/index.m3u8")))
                  .status,
              200);
    for (int i = 0; i < 5 && view.Events().size() < 2; ++i) view.RunPostedUntil(2);
    ASSERT_EQ(view.Events().size(), 2u);
    EXPECT_EQ(view.Events()[1], "outcome 1 完成（已转封装 HLS→TS）");
    EXPECT_EQ(tv.LastPlayed().container, "mpegts");
    EXPECT_EQ(tv.LastPlayed().audio, "aac");

    // A cast's own subtitle goes with it, as UTF-8 SubRip from us; the next
    // episode is not pushed over the one playing.
    std::string withSubtitle = DidlLiteFor(Http("/h264-aac.ts"), {}, "第一集");
    withSubtitle.insert(
        withSubtitle.find("</item>"),
        "<res protocolInfo=\"http-get:*:text/vtt:*\">" + Http("/sub.vtt") + "</res>");
    EXPECT_EQ(testing::Soap(
                  session.SniffingPort(), std::string(renderer::kAvTransportControlPath),
                  testing::SetUriBody(Http("/h264-aac.ts"), HtmlspecialcharsEncode(withSubtitle)))
                  .status,
              200);
    for (int i = 0; i < 5 && view.Events().size() < 4; ++i) view.RunPostedUntil(4);
    ASSERT_EQ(view.Events().size(), 4u);
    EXPECT_EQ(view.Events()[3], "outcome 2 完成（字幕：" + Http("/sub.vtt") + "）");
    EXPECT_EQ(HttpRequest(AnnouncedSubtitle(tv.LastMetadata())),
              "\xEF\xBB\xBF"
              "1\r\n00:00:00,500 --> 00:00:02,000\r\n<i>hello</i>\r\n\r\n");
    session.Release();
}

// A local film's own subtitle file beside it, in GBK, is announced the ways
// TVs look for one and served as UTF-8 SubRip; Samsung's CaptionInfo.sec
// header names it on the film's answers.
TEST_F(RelayPushTest, ASubtitleBesideTheFilmIsAnnouncedAndServedAsUtf8) {
    FixtureTv tv;
    const MediaPushResult pushed = Push(tv, Folder() + "h264-aac.ts", true);
    ASSERT_TRUE(pushed.ok) << pushed.failure.detail;
    EXPECT_EQ(pushed.step, RelayStep::Direct);
    EXPECT_EQ(PushDoneText(pushed, Language::Chinese), "完成（字幕：h264-aac.zh.srt）");
    const std::string subtitle = AnnouncedSubtitle(tv.LastMetadata());
    ASSERT_TRUE(
        subtitle.starts_with("http://127.0.0.1:" + std::to_string(files_.Port()) + "/1.srt?"))
        << tv.LastMetadata();

    const testing::RawResponse video = testing::Exchange(
        files_.Port(), testing::Request("HEAD", "/1", "getcaptionInfo.sec: 1\r\n"));
    EXPECT_EQ(video.status, 200);
    EXPECT_EQ(video.Header("captioninfo.sec"), subtitle);
    EXPECT_EQ(
        testing::Exchange(files_.Port(), testing::Request("HEAD", "/1")).Header("captioninfo.sec"),
        "");  // only to TVs that ask
    const testing::RawResponse srt = testing::Exchange(
        files_.Port(), testing::Request("GET", subtitle.substr(subtitle.find("/1.srt"))));
    EXPECT_EQ(srt.status, 200);
    EXPECT_EQ(srt.Header("content-type"), "text/srt");
    EXPECT_EQ(srt.body, kHelloSrt);

    // Another film without a subtitle: the old one is no longer named.
    ASSERT_TRUE(Push(tv, Folder() + "with-subtitle.mkv", true, {RelayStep::Remux, {}}).ok);
    EXPECT_EQ(AnnouncedSubtitle(tv.LastMetadata()), "");
    EXPECT_EQ(testing::Exchange(files_.Port(),
                                testing::Request("HEAD", "/1", "getcaptionInfo.sec: 1\r\n"))
                  .Header("captioninfo.sec"),
              "");
}

// The other ways to a subtitle: an address (WebVTT from the origin), a
// stream inside the film, none at all, drawn into the picture; and one that
// cannot be read says why while the film plays.
TEST_F(RelayPushTest, SubtitlesFromAddressesStreamsAndBurntIn) {
    FixtureTv tv;
    PushOptions fromAddress;
    fromAddress.subtitle = Http("/sub.vtt");
    const MediaPushResult addressed = Push(tv, Http("/h264-aac.ts"), false, fromAddress);
    ASSERT_TRUE(addressed.ok);
    EXPECT_EQ(addressed.subtitle, Http("/sub.vtt"));
    const std::string announced = AnnouncedSubtitle(tv.LastMetadata());
    ASSERT_FALSE(announced.empty()) << tv.LastMetadata();
    EXPECT_EQ(HttpRequest(announced),
              "\xEF\xBB\xBF"
              "1\r\n00:00:00,500 --> 00:00:02,000\r\n<i>hello</i>\r\n\r\n");

    PushOptions fromStream;
    fromStream.subtitleStream = 0;
    const MediaPushResult streamed = Push(tv, Folder() + "with-subtitle.mkv", true, fromStream);
    ASSERT_TRUE(streamed.ok) << streamed.failure.detail;
    EXPECT_EQ(streamed.step, RelayStep::Remux);
    EXPECT_EQ(PushDoneText(streamed, Language::Chinese), "完成（已转封装 MKV→TS；字幕：#1）");
    ASSERT_EQ(streamed.subtitleStreams.size(), 1u);
    EXPECT_EQ(SubtitleStreamText(streamed.subtitleStreams[0], 0), "#1 (subrip)");
    const std::string subtitle = AnnouncedSubtitle(tv.LastMetadata());
    EXPECT_EQ(HttpRequest(subtitle), kHelloSrt);
    // The relayed stream names it too, to TVs that ask.
    const std::string relayed = streamed.address.substr(streamed.address.find("/r/"));
    EXPECT_EQ(testing::Exchange(relay_.Port(),
                                testing::Request("HEAD", relayed, "getcaptionInfo.sec: 1\r\n"))
                  .Header("captioninfo.sec"),
              subtitle);

    PushOptions none;
    none.noSubtitle = true;
    ASSERT_TRUE(Push(tv, Folder() + "h264-aac.ts", true, none).ok);
    EXPECT_EQ(AnnouncedSubtitle(tv.LastMetadata()), "");

    PushOptions burnt;
    burnt.burnSubtitle = true;
    const MediaPushResult drawn = Push(tv, Folder() + "h264-aac.ts", true, burnt);
    ASSERT_TRUE(drawn.ok) << drawn.failure.detail;
    EXPECT_EQ(drawn.step, RelayStep::Transcode);
    EXPECT_EQ(PushDoneText(drawn, Language::Chinese),
              "完成（已转码 H.264→H.264；已烧录字幕：h264-aac.zh.srt）");
    EXPECT_EQ(AnnouncedSubtitle(tv.LastMetadata()), "");  // drawn, not shown twice
    EXPECT_EQ(tv.LastPlayed().video, "h264");

    PushOptions missing;
    missing.subtitle = Http("/missing.srt");
    const MediaPushResult unusable = Push(tv, Folder() + "h264-aac.ts", true, missing);
    ASSERT_TRUE(unusable.ok);
    EXPECT_EQ(PushDoneText(unusable, Language::Chinese),
              "完成（字幕无法使用：" + Http("/missing.srt") + ": HTTP 404）");
    EXPECT_TRUE(MediaChildren().empty());
}

// Failures say why, and leave no child running.
TEST_F(RelayPushTest, FailuresAreReasonsAndLeaveNothingRunning) {
    const SilentServer silent;
    const std::string never = silent.Address("/x.mkv");

    FixtureTv tv;
    const MediaPushResult corrupt = Push(tv, Folder() + "corrupt.mkv", true);
    EXPECT_FALSE(corrupt.ok);
    EXPECT_EQ(corrupt.failure.kind, Failure::Kind::MediaUnreadable);
    EXPECT_FALSE(corrupt.failure.text.empty());

    const MediaPushResult guarded = Push(tv, Http("/guarded/h264-aac.mkv"), false);
    EXPECT_EQ(guarded.failure.kind, Failure::Kind::MediaUnreadable);
    EXPECT_NE(guarded.failure.text.find("403"), std::string::npos) << guarded.failure.text;

    const MediaPushResult untrusted = [&] {
        ::unsetenv("SSL_CERT_FILE");
        return Push(tv, "https://127.0.0.1:" + std::to_string(httpsPort_) + "/h264-aac.mkv", false);
    }();
    EXPECT_EQ(untrusted.failure.kind, Failure::Kind::MediaUnreadable);
    EXPECT_NE(untrusted.failure.text.find("certificate"), std::string::npos)
        << untrusted.failure.text;

    const auto before = std::chrono::steady_clock::now();
    const MediaPushResult unanswered = Push(tv, never, false);
    EXPECT_EQ(unanswered.failure.kind, Failure::Kind::MediaUnreadable);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 15s);
    EXPECT_TRUE(tv.LastPlayed().container.empty());
    EXPECT_TRUE(MediaChildren().empty());
}

// A renderer waiting on a source that never answers does not hold the
// relay's stop (the window's exit) for the time-out.
TEST_F(RelayPushTest, StoppingDoesNotWaitOnASilentSource) {
    const SilentServer silent;
    RelayPlan pass;
    pass.step = RelayStep::PassThrough;
    const MediaRelay::Offer offer =
        relay_.Add({silent.Address("/film.mkv"), {}}, pass, 0, "http://127.0.0.1/");
    std::thread renderer([&] {
        testing::Exchange(relay_.Port(),
                          testing::Request("GET", offer.address.substr(offer.address.find("/r/"))));
    });
    std::this_thread::sleep_for(300ms);
    const auto before = std::chrono::steady_clock::now();
    relay_.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    renderer.join();
}

// ffmpeg killed while a TV reads its stream: the stream ends, the relay
// says why, and nothing is left running.
TEST_F(RelayPushTest, AKilledPipelineEndsItsStreamWithAReason) {
    RelayPlan plan;
    plan.step = RelayStep::Transcode;
    plan.mimeType = "video/mp2t";
    plan.transcodeVideo = plan.transcodeAudio = true;
    // Read slowly: ffmpeg waits on the pipe while the test kills it.
    const MediaRelay::Offer offer =
        relay_.Add({Folder() + "mpeg4-flac.mkv", {}}, plan, 8, "http://127.0.0.1/");
    UniqueFd connection = testing::ConnectLoopback(relay_.Port());
    const std::string request =
        testing::Request("GET", offer.address.substr(offer.address.find("/r/")));
    ASSERT_EQ(::send(connection.Get(), request.data(), request.size(), 0),
              static_cast<ssize_t>(request.size()));
    char buffer[4096];
    ASSERT_GT(::recv(connection.Get(), buffer, sizeof buffer, 0), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 100 && children.empty(); ++i) {
        children = MediaChildren();
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(children.size(), 1u);
    ::kill(children[0], SIGKILL);
    while (::recv(connection.Get(), buffer, sizeof buffer, 0) > 0) {
    }
    for (int i = 0; i < 100 && relay_.RunningPipelines() > 0; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(relay_.RunningPipelines(), 0u);
    EXPECT_NE(relay_.LastProblem(offer.token).find("killed by signal 9"), std::string::npos)
        << relay_.LastProblem(offer.token);
    EXPECT_TRUE(MediaChildren().empty());
}

}  // namespace
}  // namespace vantrel
