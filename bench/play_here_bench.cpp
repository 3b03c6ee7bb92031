// 本机播放 on this machine, driven as a phone drives the emulated renderer:
// - from the controller's Play to the player's first sample played, for a
//   WAV and a loopback HLS, with the media loaded at SetAVTransportURI (what
//   the phone waits for after Play) and from SetAVTransportURI on (goal:
//   median at most 0.5 s, p95 at most 1 s);
// - from a pause made in the player (its own IPC socket, standing for its
//   keys) to the GENA subscriber's LastChange (goal: p95 at most 100 ms);
// - the error of the phone's RelTime against the player's own time-pos.
// The player has no picture and the null audio output. Runs inside a
// network namespace (the renderer announces itself):
//   tests/netns/isolated build/bench/play_here_bench [runs]
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "helpers/capture_server.h"
#include "helpers/cast_request.h"
#include "helpers/directory_server.h"
#include "helpers/raw_http.h"
#include "platform/child_program.h"
#include "platform/json_text.h"
#include "platform/unique_fd.h"
#include "quiet_front.h"
#include "renderer/renderer_identity.h"
#include "session/session.h"

using Clock = std::chrono::steady_clock;
using namespace vantrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using bench::QuietFront;

// Built once on first call. The pid in the name keeps concurrent runs apart.
const fs::path& Work() {
    static const fs::path folder = "/tmp/vantrel-play-bench-" + std::to_string(::getpid());
    return folder;
}

// Renders 60 s of a 440 Hz sine from lavfi into the given output arguments, with a 2-minute limit.
// It prints ffmpeg's errors on failure and returns whether it exited 0.
bool Make(std::vector<std::string> output) {
    std::vector<std::string> argv = {"ffmpeg", "-v",    "error", "-y",
                                     "-f",     "lavfi", "-i",    "sine=frequency=440:duration=60"};
    argv.insert(argv.end(), output.begin(), output.end());
    const ProgramResult made = RunProgram(argv, {std::chrono::minutes(2)});
    if (made.exitStatus != 0) std::fprintf(stderr, "ffmpeg: %s\n", made.errors.c_str());
    return made.exitStatus == 0;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Sorts a copy. at(q) takes index floor(q·n), clamped to n−1; e.g. n = 20 gives median index 10
// and p95 index 19. `scale` turns seconds into the printed unit.
void Report(const char* what, std::vector<double> values, const char* unit, double scale) {
    if (values.empty()) {
        std::printf("%-44s no samples\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const auto at = [&values](double q) {
        return values[std::min(values.size() - 1, static_cast<size_t>(q * values.size()))];
    };
    std::printf("%-44s median %7.1f %s  p95 %7.1f %s  max %7.1f %s  (n=%zu)\n", what,
                at(0.5) * scale, unit, at(0.95) * scale, unit, values.back() * scale, unit,
                values.size());
}

// Polls every 1 ms. A limit of zero or less returns false without checking `done` even once.
bool WaitUntil(const std::function<bool()>& done, Clock::duration limit = 10s) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// A second client of the player's IPC: what the user's keys in its window do.
class PlayerKeys {
public:
    // Each call opens a new socket, replacing the old descriptor. snprintf truncates a path longer
    // than sun_path instead of overrunning it.
    bool Connect(const fs::path& socket) {
        fd_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        return ::connect(fd_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Sends `command` and returns mpv's answer to it.
    Json Ask(Json command) {
        // A fresh request_id per command lets Ask match its own answer.
        command["request_id"] = ++request_;
        const std::string line = command.dump() + "\n";
        ::send(fd_.Get(), line.data(), line.size(), MSG_NOSIGNAL);
        // Reads complete lines, refilling pending_ from the socket when no newline is buffered.
        // Returns an empty Json when the peer closes or recv fails.
        for (;;) {
            const size_t end = pending_.find('\n');
            if (end == std::string::npos) {
                char buffer[4096];
                const ssize_t n = ::recv(fd_.Get(), buffer, sizeof buffer, 0);
                if (n <= 0) return {};
                pending_.append(buffer, static_cast<size_t>(n));
                continue;
            }
            // Parsing without exceptions turns a malformed line into a discarded value. It is not
            // an object, so it is skipped.
            const Json said = Json::parse(pending_.substr(0, end), nullptr, false);
            pending_.erase(0, end + 1);
            // Lines with another id, and event lines, are dropped.
            if (said.is_object() && said.value("request_id", 0) == request_) return said;
        }
    }

private:
    UniqueFd fd_;
    int request_ = 0;
    // Bytes received after the last complete line, kept from one Ask to the next.
    std::string pending_;
};

}  // namespace

int main(int argc, char** argv) {
    // Defaults to 20 runs, never fewer than 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    fs::create_directories(Work() / "hls");
    // Produces a stereo WAV and an AAC HLS with 2-s segments. A list size of 0 keeps every segment
    // in the playlist.
    if (!Make({"-ac", "2", (Work() / "tone.wav").string()}) ||
        !Make({"-c:a", "aac", "-f", "hls", "-hls_time", "2", "-hls_list_size", "0",
               (Work() / "hls" / "index.m3u8").string()})) {
        return 1;
    }
    AppServer media;
    // Serves Work() over HTTP starting at port 18400; negative on failure.
    const int mediaPort = testing::ServeDirectory(media, Work(), 18400);
    if (mediaPort < 0) return 1;

    QuietFront front;
    Session session(front);
    // StartSniffing starts the emulated renderer that the SOAP calls below reach on SniffingPort.
    if (!session.StartSniffing()) {
        std::fprintf(stderr, "the emulated renderer did not start\n");
        return 1;
    }
    const fs::path keysSocket = Work() / "keys.sock";
    PlayerOptions options;
    options.video = false;
    options.nullAudio = true;
    // The extra argument gives the player an IPC socket at keysSocket, which PlayerKeys joins as a
    // second client.
    options.ignoreUserConfig = true;
    options.extraArguments = {"--input-ipc-server=" + keysSocket.string()};
    session.StartPlayingHere(options);
    const int port = session.SniffingPort();
    // Posts an AVTransport SOAP action with its SOAPACTION header and InstanceID 0. `arguments` is
    // spliced in as raw XML.
    const auto act = [port](const std::string& action, const std::string& arguments = {}) {
        const std::string type(renderer::kAvTransportType);
        return testing::Exchange(
            port,
            testing::Request("POST", std::string(renderer::kAvTransportControlPath),
                             "SOAPACTION: \"" + type + "#" + action + "\"\r\n",
                             "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/"
                             "envelope/\"><s:Body><u:" +
                                 action + " xmlns:u=\"" + type + "\"><InstanceID>0</InstanceID>" +
                                 arguments + "</u:" + action + "></s:Body></s:Envelope>"));
    };
    const auto setUri = [port](const std::string& url) {
        return testing::Soap(port, std::string(renderer::kAvTransportControlPath),
                             testing::SetUriBody(url));
    };
    // Reads the playing-here player's state afresh on each call.
    const auto player = [&session] { return session.Here()->Player().State(); };
    using Phase = PlayerState::Phase;

    for (const char* path : {"/tone.wav", "/hls/index.m3u8"}) {
        const std::string url = "http://127.0.0.1:" + std::to_string(mediaPort) + path;
        std::vector<double> fromPlay, fromCast;
        for (int run = 0; run < runs; ++run) {
            // Loaded at SetAVTransportURI, then Play.
            setUri(url);
            // Paused after SetAVTransportURI means the media is loaded but not playing, so the
            // Play timing below excludes loading.
            if (!WaitUntil([&] { return player().phase == Phase::Paused; })) {
                std::fprintf(stderr, "%s did not load\n", path);
                return 1;
            }
            auto start = Clock::now();
            act("Play", "<Speed>1</Speed>");
            // The first sample counts as a position above 0. A run that never gets there within 10
            // s is left out of the samples rather than failing.
            if (WaitUntil([&] { return player().position > 0; }))
                fromPlay.push_back(Seconds(Clock::now() - start));
            // Stop and wait for Idle so the next measurement starts from the same state.
            act("Stop");
            WaitUntil([&] { return player().phase == Phase::Idle; });
            // The whole of it: SetAVTransportURI, Play, first sample.
            start = Clock::now();
            setUri(url);
            act("Play", "<Speed>1</Speed>");
            if (WaitUntil([&] { return player().position > 0; }))
                fromCast.push_back(Seconds(Clock::now() - start));
            act("Stop");
            WaitUntil([&] { return player().phase == Phase::Idle; });
        }
        std::printf("%s\n", path);
        Report("  Play (loaded) to first sample", fromPlay, "ms", 1000);
        Report("  SetAVTransportURI+Play to first sample", fromCast, "ms", 1000);
    }

    // A pause in the player to the subscriber's event, and the position the
    // phone reads against the player's own.
    testing::CaptureServer subscriber(
        [](const std::string&) { return testing::CaptureServer::Answer(200, ""); });
    // Subscribes the CaptureServer to AVTransport events. It answers 200 to every notification and
    // keeps each request for eventsWith.
    const auto subscribed = testing::Exchange(
        port, testing::Request("SUBSCRIBE", std::string(renderer::kAvTransportEventPath),
                               "CALLBACK: <" + subscriber.Url("/event") +
                                   ">\r\nNT: upnp:event\r\nTIMEOUT: Second-600\r\n",
                               ""));
    if (subscribed.status != 200) return 1;
    setUri("http://127.0.0.1:" + std::to_string(mediaPort) + "/tone.wav");
    act("Play", "<Speed>1</Speed>");
    // Waits until playback has really started before pausing; the result is not checked.
    WaitUntil([&] { return player().phase == Phase::Playing && player().position > 0; });
    PlayerKeys keys;
    // The socket file appears only once the player has started, so wait for it before connecting.
    if (!WaitUntil([&] { return fs::exists(keysSocket); }) || !keys.Connect(keysSocket)) return 1;
    // Counts received notifications whose escaped LastChange carries the given TransportState.
    // Each request counts once.
    const auto eventsWith = [&subscriber](const std::string& state) {
        size_t count = 0;
        for (const std::string& request : subscriber.Requests())
            count +=
                request.find("TransportState val=&quot;" + state + "&quot;") != std::string::npos;
        return count;
    };
    std::vector<double> pauseToEvent;
    for (int run = 0; run < runs; ++run) {
        for (const bool pause : {true, false}) {
            const std::string state = pause ? "PAUSED_PLAYBACK" : "PLAYING";
            // Counting beforehand makes only a new event end the wait. Alternating pause and
            // resume gives two samples per run, each allowed 3 s.
            const size_t before = eventsWith(state);
            const auto start = Clock::now();
            keys.Ask({{"command", {"set_property", "pause", pause}}});
            if (WaitUntil([&] { return eventsWith(state) > before; }, 3s))
                pauseToEvent.push_back(Seconds(Clock::now() - start));
            std::this_thread::sleep_for(100ms);
        }
    }
    Report("pause/resume in the player to the event", pauseToEvent, "ms", 1000);

    std::vector<double> relTimeError;
    int wholeSecondMismatches = 0;
    for (int sample = 0; sample < runs; ++sample) {
        // "<RelTime>" is 9 characters, hence the +9; RelTime is parsed as H:MM:SS. A sample whose
        // answer or time-pos is missing is skipped.
        const std::string answer = act("GetPositionInfo").body;
        const Json own = keys.Ask({{"command", {"get_property", "time-pos"}}});
        const size_t at = answer.find("<RelTime>");
        int h = 0, m = 0, s = 0;
        if (at == std::string::npos ||
            std::sscanf(answer.c_str() + at + 9, "%d:%d:%d", &h, &m, &s) != 3 ||
            !own.contains("data") || !own["data"].is_number()) {
            continue;
        }
        const double position = own["data"].get<double>();
        const int relTime = h * 3600 + m * 60 + s;
        // Error in seconds, printed ×1000 as ms. E.g. RelTime 0:00:12 against time-pos 12.7 gives
        // 0.7 s (700 ms), and 12 equals the truncated 12.7, so it is no mismatch.
        relTimeError.push_back(std::fabs(relTime - position));
        wholeSecondMismatches += relTime != static_cast<int>(position);
        // 137 ms does not divide a second evenly, so successive samples fall at varied points
        // within a second.
        std::this_thread::sleep_for(137ms);
    }
    Report("|RelTime - time-pos|", relTimeError, "ms", 1000);
    std::printf("%-44s %d of %zu\n", "RelTime not time-pos's whole second", wholeSecondMismatches,
                relTimeError.size());
    // Releases the session before the folder holding its media and keys socket is removed.
    session.Release();
    fs::remove_all(Work());
    return 0;
}
