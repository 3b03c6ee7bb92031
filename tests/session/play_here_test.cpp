/*
 * Drives the session's play-here renderer as a phone would, sending UPnP SOAP actions and
 * SUBSCRIBE requests over HTTP to its sniffing port. It checks both the SOAP answers and the state
 * of the local player. The media is generated once with ffmpeg into a per-process temporary
 * directory and served by an AppServer. The player reacts on its own thread, so the checks poll
 * with WaitFor instead of reading once. A parameterised test runs the remote-control sequence on
 * WAV and on HLS; the others cover the end of the media, an address that answers 404, replacing a
 * playing cast, a killed player, and a pause made through the player's own IPC socket.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/fake_view.h"
#include "helpers/capture_server.h"
#include "helpers/cast_request.h"
#include "helpers/directory_server.h"
#include "helpers/raw_http.h"
#include "platform/app_server.h"
#include "platform/child_program.h"
#include "platform/unique_fd.h"
#include "renderer/renderer_identity.h"
#include "session/player_text.h"
#include "session/session.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testing::CaptureServer;
using testing::Exchange;
using testing::Request;

namespace fs = std::filesystem;

// Media made once for every test: a long and a short WAV, and the long
// one's sound as an HLS playlist of AAC segments.
const fs::path& MediaDirectory() {
    // The lambda-initialised static runs ffmpeg only on the first call; later calls return the
    // same path.
    static const fs::path directory = [] {
        fs::path dir =
            fs::temp_directory_path() / ("vantrel-play-here-" + std::to_string(::getpid()));
        fs::create_directories(dir / "hls");
        // Each ffmpeg run may take up to 60 s. A failure names the output path and ffmpeg's error
        // text.
        const auto make = [](std::vector<std::string> argv) {
            ProgramLimits limits;
            limits.timeout = 60s;
            const ProgramResult result = RunProgram(argv, limits);
            EXPECT_EQ(result.end, ProgramResult::End::Exited) << argv.back();
            EXPECT_EQ(result.exitStatus, 0) << argv.back() << ": " << result.errors;
        };
        // The shared prefix: only errors logged, outputs overwritten, and a lavfi source given by
        // the first of the rest.
        const std::vector<std::string> tone = {"ffmpeg", "-loglevel", "error", "-y",
                                               "-f",     "lavfi",     "-i"};
        auto with = [&tone](std::vector<std::string> rest) {
            std::vector<std::string> argv = tone;
            argv.insert(argv.end(), rest.begin(), rest.end());
            return argv;
        };
        // long.wav is 90 s of mono audio, which the MediaDuration check of 90 depends on.
        make(with({"sine=frequency=440:sample_rate=8000:duration=90", "-ac", "1",
                   (dir / "long.wav").string()}));
        make(with({"sine=frequency=660:sample_rate=8000:duration=2", "-ac", "1",
                   (dir / "short.wav").string()}));
        // The same 90 s as AAC in 6-second segments. A list size of 0 keeps every segment in the
        // playlist, so it reads as a complete VOD.
        make(with({"sine=frequency=550:duration=90", "-c:a", "aac", "-f", "hls", "-hls_time", "6",
                   "-hls_list_size", "0", (dir / "hls" / "index.m3u8").string()}));
        return dir;
    }();
    return directory;
}

// Reads the text of the first <name> element of a SOAP answer.
std::string Element(const std::string& body, const std::string& name) {
    // A plain substring search: an element written with attributes or a prefix is not found.
    // Either tag missing yields "".
    const size_t open = body.find("<" + name + ">");
    if (open == std::string::npos) return {};
    // Skips the "<" and ">" of the opening tag: for "RelTime" found at 10, the text starts at 19.
    const size_t start = open + name.size() + 2;
    const size_t close = body.find("</" + name + ">", start);
    return close == std::string::npos ? std::string() : body.substr(start, close - start);
}

int Seconds(const std::string& time) {
    int h = 0, m = 0, s = 0;
    // "0:01:00" gives 60. Anything that is not three integers, such as "" from a missing element,
    // gives -1.
    if (std::sscanf(time.c_str(), "%d:%d:%d", &h, &m, &s) != 3) return -1;
    return h * 3600 + m * 60 + s;
}

// Polls every 25 ms until the limit, then checks once more, so a condition met at the deadline
// still counts.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 8s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(25ms);
    }
    return done();
}

// The emulated renderer of a session with 本机播放 on, driven as a phone
// drives it: SOAP over HTTP. The player is the real mpv, without a picture
// and with the null audio output. Runs in a private network namespace.
class PlayHereTest : public ::testing::Test {
protected:
    void SetUp() override {
        MediaDirectory();
        // The directory is served from a port found at or after 18300; a positive port is
        // required.
        ASSERT_GT(testing::ServeDirectory(media_, MediaDirectory(), 18300), 0);
        ASSERT_TRUE(session_.StartSniffing());
    }
    // Release runs before the members are destroyed, so the player and the renderer stop while
    // view_ and media_ still exist.
    ~PlayHereTest() override { session_.Release(); }

    // No picture, null audio and no user configuration, so the player runs headless and unaffected
    // by the machine's settings.
    static PlayerOptions Quiet() {
        PlayerOptions options;
        options.video = false;
        options.nullAudio = true;
        options.ignoreUserConfig = true;
        return options;
    }

    std::string MediaUrl(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(media_.Port()) + path;
    }

    // Builds a SOAP envelope for InstanceID 0 with the given argument elements. rendering switches
    // both the service type and the control path from AVTransport to RenderingControl. SOAPACTION
    // is "type#action", quoted.
    testing::RawResponse Act(const std::string& action, const std::string& arguments = {},
                             bool rendering = false) {
        const std::string type(rendering ? renderer::kRenderingControlType
                                         : renderer::kAvTransportType);
        const std::string body =
            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:" +
            action + " xmlns:u=\"" + type + "\"><InstanceID>0</InstanceID>" + arguments +
            "</u:" + action + "></s:Body></s:Envelope>";
        const std::string path(rendering ? renderer::kRenderingControlControlPath
                                         : renderer::kAvTransportControlPath);
        return Exchange(session_.SniffingPort(),
                        Request("POST", path,
                                "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPACTION: \"" +
                                    type + "#" + action + "\"\r\n",
                                body));
    }
    // SetAVTransportURI must answer 200. With play false the media is only loaded, as a phone does
    // before Play.
    void Cast(const std::string& url, bool play = true) {
        EXPECT_EQ(
            testing::Soap(session_.SniffingPort(), std::string(renderer::kAvTransportControlPath),
                          testing::SetUriBody(url))
                .status,
            200);
        if (play) {
            EXPECT_EQ(Act("Play", "<Speed>1</Speed>").status, 200);
        }
    }
    std::string State() { return Element(Act("GetTransportInfo").body, "CurrentTransportState"); }
    // Gives -1 if RelTime is missing or unparsable.
    int RelTime() { return Seconds(Element(Act("GetPositionInfo").body, "RelTime")); }
    // Waits up to WaitFor's default of 8 s.
    bool Becomes(const std::string& state) {
        return WaitFor([&] { return State() == state; });
    }
    // Subscribes `events` to the AVTransport events.
    void Subscribe(const CaptureServer& events) {
        // A GENA subscription: the callback URL in angle brackets, upnp:event, and a 300-second
        // timeout.
        const auto answer =
            Exchange(session_.SniffingPort(),
                     Request("SUBSCRIBE", std::string(renderer::kAvTransportEventPath),
                             "CALLBACK: <" + events.Url("/event") +
                                 ">\r\nNT: upnp:event\r\nTIMEOUT: Second-300\r\n",
                             ""));
        ASSERT_EQ(answer.status, 200);
    }
    // The state arrives escaped inside LastChange, so its quotes show as &quot; in the captured
    // request.
    static bool Notified(const CaptureServer& events, const std::string& state) {
        return WaitFor([&] {
            for (const std::string& request : events.Requests()) {
                if (request.find("TransportState val=&quot;" + state + "&quot;") !=
                    std::string::npos) {
                    return true;
                }
            }
            return false;
        });
    }

    AppServer media_;
    testing::FakeView view_;
    // Declared after view_, because members are built in declaration order and the session is
    // handed view_.
    Session session_{view_};
};

// The parameter is the media's path on the served directory.
class PlayHereMediaTest : public PlayHereTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayHereMediaTest, ThePhoneIsTheRemote) {
    session_.StartPlayingHere(Quiet());
    Cast(MediaUrl(GetParam()), /*play=*/false);
    // Loaded and waiting, as a TV is after SetAVTransportURI.
    EXPECT_EQ(State(), "STOPPED");
    ASSERT_EQ(Act("Play", "<Speed>1</Speed>").status, 200);
    ASSERT_TRUE(Becomes("PLAYING"));
    // Read once the state is PLAYING, as a base for the check 1.5 s later.
    const int started = RelTime();
    std::this_thread::sleep_for(1500ms);
    EXPECT_GT(RelTime(), started) << "the position advances while playing";
    // 90 s from the generated media, in both WAV and HLS.
    EXPECT_EQ(Seconds(Element(Act("GetMediaInfo").body, "MediaDuration")), 90);

    ASSERT_EQ(Act("Pause").status, 200);
    EXPECT_EQ(State(), "PAUSED_PLAYBACK");
    // Once the player has heard it (a slow machine takes a moment), the
    // position holds.
    EXPECT_TRUE(WaitFor([&] {
        // The SOAP state changes at once, but the position is only checked to hold after the
        // player itself reports Paused.
        return session_.Here()->Player().State().phase == PlayerState::Phase::Paused;
    }));
    std::this_thread::sleep_for(300ms);
    // Two readings 1 s apart, after a further 300 ms for the player to settle.
    const int paused = RelTime();
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(RelTime(), paused) << "still while paused";

    ASSERT_EQ(Act("Seek", "<Unit>REL_TIME</Unit><Target>0:01:00</Target>").status, 200);
    // Within 1 s of the 60 s target.
    EXPECT_TRUE(WaitFor([&] { return std::abs(RelTime() - 60) <= 1; })) << RelTime();

    // RenderingControl: the 30 must show both in GetVolume's answer and, once the player has
    // applied it, in the player's state.
    ASSERT_EQ(
        Act("SetVolume", "<Channel>Master</Channel><DesiredVolume>30</DesiredVolume>", true).status,
        200);
    EXPECT_EQ(Element(Act("GetVolume", "<Channel>Master</Channel>", true).body, "CurrentVolume"),
              "30");
    EXPECT_TRUE(WaitFor([&] { return session_.Here()->Player().State().volume == 30; }));

    ASSERT_EQ(Act("Stop").status, 200);
    EXPECT_TRUE(Becomes("STOPPED"));
}

INSTANTIATE_TEST_SUITE_P(WavAndHls, PlayHereMediaTest,
                         ::testing::Values("/long.wav", "/hls/index.m3u8"));

TEST_F(PlayHereTest, EndsFailsReplacesAndOutlivesItsPlayer) {
    session_.StartPlayingHere(Quiet());
    // Every NOTIFY is answered 200 with an empty body.
    CaptureServer events([](const std::string&) { return CaptureServer::Answer(200, ""); });
    Subscribe(events);

    // The end of the media: STOPPED, and the subscriber hears of it.
    Cast(MediaUrl("/short.wav"));
    // short.wav lasts 2 s, so it ends by itself and the state returns to STOPPED without a Stop.
    EXPECT_TRUE(Notified(events, "PLAYING"));
    EXPECT_TRUE(Becomes("STOPPED"));
    EXPECT_TRUE(Notified(events, "STOPPED"));

    // An address that answers 404: STOPPED with the reason on its row.
    Cast(MediaUrl("/missing.mp4"));
    // A failed load leaves the status at ERROR_OCCURRED while the state reads STOPPED.
    EXPECT_TRUE(WaitFor([&] {
        return Element(Act("GetTransportInfo").body, "CurrentTransportStatus") == "ERROR_OCCURRED";
    }));
    EXPECT_EQ(State(), "STOPPED");
    // The row hears of it from the player's thread, a moment after the state.
    const auto rowSaysWhy = [this] {
        // Posted work is run before each read, so the row's update is seen in Events().
        view_.RunPosted();
        for (const std::string& event : view_.Events()) {
            if (event.starts_with("outcome ") &&
                event.find("本机播放失败：无法播放") != std::string::npos &&
                event.find("404") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(WaitFor(rowSaysWhy)) << ::testing::PrintToString(view_.Events());

    // A cast while another plays replaces it and plays on.
    Cast(MediaUrl("/long.wav"));
    ASSERT_TRUE(Becomes("PLAYING"))
        << State() << " " << PlayerStateText(session_.Here()->Player().State(), Language::English);
    // A new URI while playing: no Play is sent, yet the player must go on to play the new address.
    Cast(MediaUrl("/hls/index.m3u8"), /*play=*/false);
    EXPECT_EQ(Element(Act("GetMediaInfo").body, "CurrentURI"), MediaUrl("/hls/index.m3u8"));
    EXPECT_TRUE(WaitFor([&] {
        const PlayerState state = session_.Here()->Player().State();
        return state.url == MediaUrl("/hls/index.m3u8") &&
               state.phase == PlayerState::Phase::Playing;
    }));
    EXPECT_EQ(State(), "PLAYING");

    // The player killed mid-play: STOPPED with a reason; the renderer
    // answers on, and the next cast starts a new player.
    const pid_t first = session_.Here()->Player().ProcessId();
    ASSERT_GT(first, 0);
    ::kill(first, SIGKILL);
    EXPECT_TRUE(Becomes("STOPPED"));
    EXPECT_TRUE(WaitFor([&] {
        const auto states = view_.PlayerStates();
        return !states.empty() && states.back().trouble == PlayerState::Trouble::Crashed &&
               states.back().problem == "killed by signal 9";
    }));
    Cast(MediaUrl("/long.wav"));
    EXPECT_TRUE(Becomes("PLAYING"))
        << PlayerStateText(session_.Here()->Player().State(), Language::English);
    // A different, positive process id shows that the next cast started a fresh player.
    EXPECT_NE(session_.Here()->Player().ProcessId(), first);
    EXPECT_GT(session_.Here()->Player().ProcessId(), 0);
}

// What the user does in the player window reaches the phone as an event:
// here a second IPC client of the player stands for its keys.
TEST_F(PlayHereTest, APauseInThePlayerReachesSubscribers) {
    const fs::path socket = MediaDirectory() / "keys.sock";
    PlayerOptions options = Quiet();
    // Opens an IPC socket in the player, so a second client can send commands as its keys would.
    options.extraArguments = {"--input-ipc-server=" + socket.string()};
    session_.StartPlayingHere(options);
    CaptureServer events([](const std::string&) { return CaptureServer::Answer(200, ""); });
    Subscribe(events);
    Cast(MediaUrl("/long.wav"));
    ASSERT_TRUE(Becomes("PLAYING"));
    // The socket file appears only once the player is running.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(socket); }));

    UniqueFd keys(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts the path to fit sun_path and always ends it with a terminating zero.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    ASSERT_EQ(::connect(keys.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A newline-terminated JSON IPC command that toggles pause. MSG_NOSIGNAL turns a closed socket
    // into an error return instead of SIGPIPE.
    const std::string space = "{\"command\":[\"cycle\",\"pause\"]}\n";
    ASSERT_EQ(::send(keys.Get(), space.data(), space.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(space.size()));

    // The pause happened inside the player, not through SOAP, yet subscribers hear PAUSED_PLAYBACK
    // and the transport state agrees.
    EXPECT_TRUE(Notified(events, "PAUSED_PLAYBACK"));
    EXPECT_EQ(State(), "PAUSED_PLAYBACK");
}

}  // namespace
}  // namespace vantrel
