// Recording on loopback, through the relay as the program records:
// - a 10-minute HLS VOD recorded as a multiple of real time (goal: at least
//   50x, bounded by copying, not by the tool);
// - the CPU the recording's ffmpeg takes on a live stream of about 5 Mb/s
//   (goal: under 5% of a core; the streams are only copied).
// Media are made with ffmpeg first (a minute or so). Usage: record_bench
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "helpers/directory_server.h"
#include "helpers/processes.h"
#include "helpers/test_media.h"
#include "media/media_relay.h"
#include "platform/child_stream.h"
#include "session/media_recording.h"

using Clock = std::chrono::steady_clock;
using namespace vantrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const fs::path& Work() {
    static const fs::path folder = "/tmp/vantrel-record-bench-" + std::to_string(::getpid());
    return folder;
}

// Clock ticks of CPU `pid` has used, user and system.
long long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = close + 2; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += line[i];
        }
    }
    // utime and stime are the 14th and 15th fields; the 3rd is the first here.
    return fields.size() > 12 ? std::stoll(fields[11]) + std::stoll(fields[12]) : 0;
}

}  // namespace

int main() {
    fs::create_directories(Work() / "vod");
    fs::create_directories(Work() / "live");
    std::fprintf(stderr, "making a 10-minute VOD and a 5 Mb/s source...\n");
    // 10 minutes of 480p at a low rate: a VOD of 600 two-second segments.
    if (!testing::MakeMedia(testing::HlsVodArguments((Work() / "vod" / "index.m3u8").string(), 600,
                                                     2, "854x480", {"-b:v", "1M"})) ||
        !testing::MakeMedia({"ffmpeg",
                             "-v",
                             "error",
                             "-y",
                             "-f",
                             "lavfi",
                             "-i",
                             "testsrc2=size=1280x720:rate=25:duration=30",
                             "-f",
                             "lavfi",
                             "-i",
                             "sine=duration=30",
                             "-c:v",
                             "libx264",
                             "-preset",
                             "ultrafast",
                             "-g",
                             "50",
                             "-b:v",
                             "5M",
                             "-maxrate",
                             "5M",
                             "-bufsize",
                             "5M",
                             "-c:a",
                             "aac",
                             (Work() / "source.mp4").string()})) {
        return 1;
    }
    AppServer media;
    const int port = testing::ServeDirectory(media, Work(), 18800);
    if (port < 0) return 1;
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    MediaRelay relay;

    RecordRequest vod;
    vod.address = base + "/vod/index.m3u8";
    vod.outputPath = (Work() / "vod.mp4").string();
    const auto start = Clock::now();
    const RecordOutcome recorded = RecordMedia(relay, vod, nullptr, {});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "10-minute HLS VOD: %.1f s to record (%.0fx real time), %s, %.0f s kept, %zu gaps\n",
        seconds, 600 / seconds, SizeText(recorded.result.last.bytes).c_str(),
        recorded.result.last.seconds, recorded.gaps.size());

    // A live stream: the 5 Mb/s source looped into a sliding playlist in real time.
    ChildStream live;
    if (!live.Start({"ffmpeg", "-v", "error", "-re", "-stream_loop", "-1", "-i",
                     (Work() / "source.mp4").string(), "-c", "copy", "-f", "hls", "-hls_time", "2",
                     "-hls_list_size", "5", "-hls_flags", "delete_segments",
                     (Work() / "live" / "index.m3u8").string()})) {
        return 1;
    }
    while (!fs::exists(Work() / "live" / "index.m3u8")) std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(3s);
    std::atomic<bool> stop{false};
    RecordRequest live5;
    live5.address = base + "/live/index.m3u8";
    live5.outputPath = (Work() / "live.mp4").string();
    long long before = 0, after = 0, ownBefore = 0, ownAfter = 0;
    pid_t recorder = -1;
    std::thread sampler([&] {
        // The recorder is the ffmpeg child started after the live source.
        for (int i = 0; i < 100 && recorder < 0; ++i) {
            std::this_thread::sleep_for(100ms);
            for (const pid_t pid : testing::ChildrenNamed("ffmpeg")) {
                std::ifstream command("/proc/" + std::to_string(pid) + "/cmdline");
                const std::string text((std::istreambuf_iterator<char>(command)), {});
                if (text.find("live.part.mp4") != std::string::npos) recorder = pid;
            }
        }
        std::this_thread::sleep_for(2s);  // past its start-up
        before = CpuTicks(recorder);
        ownBefore = CpuTicks(::getpid());
        std::this_thread::sleep_for(20s);
        after = CpuTicks(recorder);
        ownAfter = CpuTicks(::getpid());
        stop = true;
    });
    const RecordOutcome liveRecorded = RecordMedia(relay, live5, &stop, {});
    sampler.join();
    live.Stop();
    const auto percent = [](long long ticks) {
        return static_cast<double>(ticks) / ::sysconf(_SC_CLK_TCK) / 20.0 * 100;
    };
    std::printf(
        "live 5 Mb/s stream over 20 s: the recorder's ffmpeg %.1f%% of a core; this "
        "process (the relay, and the benchmark's own media server) %.1f%% (%s, %.0f s "
        "kept)\n",
        percent(after - before), percent(ownAfter - ownBefore),
        SizeText(liveRecorded.result.last.bytes).c_str(), liveRecorded.result.last.seconds);
    relay.Stop();
    fs::remove_all(Work());
    return 0;
}
