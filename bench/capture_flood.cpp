// Capture to stored and shown, under a flood: 1,000 casts from 8 controllers
// at once to the emulated renderer, each stored in the SQLite history before
// its answer and shown by the window's queue. Prints the median and p99 of
// the time from the cast reaching the capture list to its row being shown,
// and checks that none is lost (every answered cast is in the history and
// shown). Binds the emulated renderer's fixed ports: run it in a namespace,
//   tests/netns/isolated build/bench/capture_flood
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "bench_view.h"
#include "captures/capture_history.h"
#include "helpers/raw_http.h"
#include "renderer/emulated_renderer.h"
#include "renderer/renderer_identity.h"
#include "session/capture_list.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when each row is shown.
class FloodView : public vantrel::bench::BenchView {
public:
    void AppendCaptureRow(const vantrel::CaptureRecord& record) override {
        shown[record.url] = Clock::now();
    }
    std::map<std::string, Clock::time_point> shown;  // main thread only
};

std::string Cast(const std::string& media) {
    return "<?xml version=\"1.0\"?><s:Envelope "
           "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<s:Body><u:SetAVTransportURI xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
           "<InstanceID>0</InstanceID><CurrentURI>" +
           media +
           "</CurrentURI><CurrentURIMetaData>"
           "&lt;DIDL-Lite xmlns:dc=&quot;http://purl.org/dc/elements/1.1/&quot;&gt;&lt;item&gt;"
           "&lt;dc:title&gt;第 1 集&lt;/dc:title&gt;&lt;/item&gt;&lt;/DIDL-Lite&gt;"
           "</CurrentURIMetaData></u:SetAVTransportURI></s:Body></s:Envelope>";
}

}  // namespace

int main() {
    constexpr int kControllers = 8;
    constexpr int kCasts = 1000;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vantrel-flood-" + std::to_string(::getpid()));
    vantrel::CaptureHistory history;
    if (!history.Open((folder / "captures.db").string())) {
        std::fprintf(stderr, "%s\n", history.Problem().c_str());
        return 1;
    }
    FloodView view;
    vantrel::CaptureList captures(view, &history);
    std::mutex mutex;
    std::map<std::string, Clock::time_point> arrived;
    vantrel::EmulatedRenderer renderer;
    if (!renderer.Start("Quorlen", [&](const vantrel::CapturedCast& cast) {
            {
                std::lock_guard lock(mutex);
                arrived[cast.mediaAddress] = Clock::now();
            }
            return captures.OnMediaCaptured(cast);
        })) {
        std::fprintf(stderr, "the renderer cannot start (run inside tests/netns/isolated)\n");
        return 1;
    }
    std::atomic<int> answered{0};
    std::vector<std::thread> controllers;
    for (int c = 0; c < kControllers; ++c) {
        controllers.emplace_back([&, c] {
            for (int i = c; i < kCasts; i += kControllers) {
                const auto answer = vantrel::testing::Exchange(
                    renderer.Port(),
                    vantrel::testing::Request(
                        "POST", std::string(vantrel::renderer::kAvTransportControlPath), {},
                        Cast("http://flood/" + std::to_string(i))));
                if (answer.status == 200) ++answered;
            }
        });
    }
    view.DrainUntil([&] { return view.shown.size() >= kCasts; }, std::chrono::seconds(30));
    for (std::thread& controller : controllers) controller.join();
    renderer.Stop();

    std::vector<double> latencies;
    {
        std::lock_guard lock(mutex);
        for (const auto& [url, shownAt] : view.shown) {
            latencies.push_back(
                std::chrono::duration<double, std::milli>(shownAt - arrived[url]).count());
        }
    }
    std::sort(latencies.begin(), latencies.end());
    const size_t stored = history.Load(kCasts * 2).size();
    std::filesystem::remove_all(folder);
    if (latencies.empty()) return 1;
    std::printf(
        "%d casts from %d controllers: %d answered, %zu stored, %zu shown; capture to "
        "stored and shown: median %.3f ms, p99 %.3f ms\n",
        kCasts, kControllers, answered.load(), stored, view.shown.size(),
        latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100]);
    return answered == kCasts && stored == kCasts && view.shown.size() == kCasts ? 0 : 1;
}
