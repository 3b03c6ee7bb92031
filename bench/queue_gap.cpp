// The gap between one item of a queue and the next on a real renderer
// (gmediarender, run by bench/queue_gap.sh): three 3-second WAV files
// played as a queue, with the next item given ahead of time
// (SetNextAVTransportURI) and the plain way (each pushed when the one
// before ends). The renderer's state is read every 10 ms; a gap is the time
// between items in which it does not say PLAYING (goal: under 100 ms with
// SetNext, under 1 s without).
//   bench/queue_gap.sh   (or: build/bench/queue_gap DESCRIPTION_URL, in a namespace)
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "control/av_transport_client.h"
#include "quiet_front.h"
#include "session/queue_player.h"
#include "session/session.h"

namespace {

using namespace vantrel;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A mono 16-bit WAV tone of `seconds`.
void WriteTone(const fs::path& path, int seconds, int frequency) {
    const int rate = 8000;
    const uint32_t samples = static_cast<uint32_t>(rate * seconds);
    std::ofstream file(path, std::ios::binary);
    const auto put = [&file](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    file << "RIFF";
    put(36 + samples * 2, 4);
    file << "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    file << "data";
    put(samples * 2, 4);
    for (uint32_t i = 0; i < samples; ++i)
        put(static_cast<uint16_t>(
                static_cast<int16_t>(6000 * std::sin(2 * M_PI * frequency * i / rate))),
            2);
}

constexpr int kItemSeconds = 3;
constexpr int kItems = 3;

// One run: the gaps (ms) between items in which the renderer did not say
// PLAYING, and (last) the time each change of item added: the span from the
// first PLAYING to the last, less the items' own length, per change.
std::vector<double> Run(Session& session, const DeviceRecord& renderer,
                        const std::vector<QueueEntry>& items, bool gapless) {
    std::atomic<bool> ended{false};
    std::atomic<int> plain{0};
    QueuePlayer player(
        renderer, session.Files(),
        [&](const PushMedia& media, const std::atomic<bool>* cancel) {
            return session.PushMedia(renderer, media, {}, cancel);
        },
        [&](const QueueReport& report) {
            if (report.kind == QueueReport::Kind::PlainWay) ++plain;
            if (report.kind == QueueReport::Kind::Ended ||
                report.kind == QueueReport::Kind::Stopped)
                ended = true;
        });
    player.SetGapless(gapless);
    player.Edit([&](PlayQueue& queue) { queue.Append(items); });
    player.Play(0);
    const AvTransportClient transport(renderer);
    const auto started = Clock::now();
    std::vector<double> gaps;
    bool played = false;
    Clock::time_point firstPlaying;
    Clock::time_point lastPlaying;
    bool quiet = false;
    Clock::time_point quietSince;
    const auto until = Clock::now() + std::chrono::seconds(40);
    while (!ended && Clock::now() < until) {
        const ActionResult<TransportInfo> info = transport.GetTransportInfo();
        const auto now = Clock::now();
        if (std::getenv("QUEUE_GAP_TRACE") && info)
            std::printf("  %8.0f %s\n",
                        std::chrono::duration<double, std::milli>(now - started).count(),
                        info->state.c_str());
        if (info && info->state == "PLAYING") {
            if (played && quiet)
                gaps.push_back(std::chrono::duration<double, std::milli>(now - quietSince).count());
            if (!played) firstPlaying = now;
            lastPlaying = now;
            played = true;
            quiet = false;
        } else if (played && !quiet) {
            quiet = true;
            quietSince = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) std::printf("  (the queue did not end in time)\n");
    const double span =
        std::chrono::duration<double, std::milli>(lastPlaying - firstPlaying).count();
    gaps.push_back((span - kItems * kItemSeconds * 1000.0) / (kItems - 1));
    if (gapless && plain > 0) std::printf("  (the renderer refused SetNextAVTransportURI)\n");
    return gaps;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: queue_gap DESCRIPTION_URL\n");
        return 2;
    }
    const fs::path work = "/tmp/vantrel-queue-gap-" + std::to_string(::getpid());
    fs::create_directories(work);
    std::vector<QueueEntry> items;
    for (int i = 1; i <= kItems; ++i) {
        const fs::path path = work / ("tone" + std::to_string(i) + ".wav");
        WriteTone(path, kItemSeconds, 300 * i);
        items.push_back({PushInput::Kind::File, path.string(), {}});
    }
    bench::QuietFront front;
    Session session(front);
    // Discovery holds the device list a renderer added by address joins.
    session.Discover();
    const Session::AddedRenderer added = session.AddRenderer(argv[1]);
    if (!added.record || !session.ServeFiles()) {
        std::fprintf(stderr, "no renderer at %s (%s), or no file server\n", argv[1],
                     std::string(added.problem.english).c_str());
        return 1;
    }
    std::printf("%-24s %-22s %s\n", "way", "not PLAYING (ms)", "added per change (ms)");
    for (const bool gapless : {true, false}) {
        std::vector<double> gaps = Run(session, *added.record, items, gapless);
        const double added = gaps.back();
        gaps.pop_back();
        std::string quiet;
        for (const double gap : gaps) quiet += std::to_string(static_cast<int>(gap)) + " ";
        // None seen: none over the 10 ms between reads.
        std::printf("%-24s %-22s %.0f\n", gapless ? "SetNextAVTransportURI" : "pushed at each end",
                    quiet.empty() ? "none" : quiet.c_str(), added);
    }
    session.Release();
    fs::remove_all(work);
    return 0;
}
