// Push latency on loopback: from the push handler's start (copying the
// record of the selected renderer) to the renderer fixture receiving Play,
// over 1000 pushes. Prints the median and the 99th percentile.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

#include "control/push.h"
#include "session/failure_text.h"
#include "devices/device_registry.h"
#include "helpers/capture_server.h"

using Clock = std::chrono::steady_clock;

// playReceived is written on the capture server's thread and read here, which is why it is atomic.
// It holds the steady-clock ticks of the latest request containing #Play".
int main() {
    std::atomic<Clock::rep> playReceived{0};
    vantrel::testing::CaptureServer renderer([&playReceived](const std::string& request) {
        if (request.find("#Play\"") != std::string::npos) {
            playReceived = Clock::now().time_since_epoch().count();
        }
        // Every request gets a 200 with an empty SOAP body, Play or not, so the push's earlier
        // steps also succeed.
        return vantrel::testing::CaptureServer::Answer(200, "<s:Envelope><s:Body/></s:Envelope>");
    });
    vantrel::DeviceRecord tv;
    tv.uuid = "tv";
    tv.friendlyName = "TV";
    tv.baseUrl = "http://127.0.0.1:" + std::to_string(renderer.Port());
    tv.services = {{"urn:schemas-upnp-org:service:AVTransport:1", "avt", "/avt/control", "", ""}};
    vantrel::DeviceRegistry registry;
    registry.Add(tv);

    constexpr int kPushes = 1000;
    std::vector<double> latencies;
    latencies.reserve(kPushes);
    for (int i = 0; i < kPushes; ++i) {
        const auto started = Clock::now();
        // The timed span includes the registry Copy, and each push uses a different URL: 0.m3u8,
        // 1.m3u8, and so on.
        const vantrel::PushResult result =
            vantrel::PushToRecord(registry.Copy(1).value_or(vantrel::DeviceRecord{}),
                                  "http://10.0.0.9/live/" + std::to_string(i) + ".m3u8");
        if (!result.ok) {
            std::fprintf(stderr, "push %d failed: %s\n", i,
                         vantrel::FailureText(result.failure, vantrel::Language::English).c_str());
            return 1;
        }
        // Read once PushToRecord has returned, so the latency is taken from the latest Play stamp.
        const auto received = Clock::time_point(Clock::duration(playReceived.load()));
        latencies.push_back(std::chrono::duration<double, std::milli>(received - started).count());
    }
    std::sort(latencies.begin(), latencies.end());
    // With 1000 sorted values, the median is index 500 and p99 is index 990.
    std::printf("%d pushes: handler start to Play received: median %.3f ms, p99 %.3f ms\n", kPushes,
                latencies[kPushes / 2], latencies[kPushes * 99 / 100]);
    return 0;
}
