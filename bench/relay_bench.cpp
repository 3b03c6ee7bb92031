// The relay on this machine, side by side in one run, over loopback:
// - pass-through throughput against the same file served directly by our
//   file server (goal: at least 0.9x);
// - time from the request to the first byte for a remux and a transcode of
//   1080p H.264 and HEVC files (goal: p95 at most 1 s remux, 2 s transcode);
// - transcode speed as a multiple of real time for 720p and 1080p sources
//   (goal: at least 1.5x at 720p), with the ffmpeg child's CPU and peak RSS.
// Media are made with ffmpeg first (a minute or two). Usage: relay_bench [runs]
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/file_server.h"
#include "helpers/processes.h"
#include "helpers/raw_http.h"
#include "media/media_relay.h"
#include "platform/child_program.h"

using Clock = std::chrono::steady_clock;
using namespace vantrel;

namespace {

// The function-local static fixes the name on first use, so every call in this process returns the
// same pid-based folder.
std::string Work() {
    static const std::string folder = "/tmp/vantrel-relay-bench-" + std::to_string(::getpid());
    return folder;
}

// Makes `seconds` of a 25 fps testsrc2 picture at `size` plus a sine tone, encoded with the
// `encode` arguments into Work()/name. The output path goes last, after the codec options. It
// waits up to ten minutes and prints ffmpeg's errors on a non-zero exit.
bool Make(const std::string& name, const std::string& size, int seconds,
          const std::vector<std::string>& encode) {
    std::vector<std::string> argv = {
        "ffmpeg", "-v",
        "error",  "-y",
        "-f",     "lavfi",
        "-i",     "testsrc2=size=" + size + ":rate=25:duration=" + std::to_string(seconds),
        "-f",     "lavfi",
        "-i",     "sine=duration=" + std::to_string(seconds)};
    argv.insert(argv.end(), encode.begin(), encode.end());
    argv.push_back(Work() + "/" + name);
    const ProgramResult made = RunProgram(argv, {std::chrono::minutes(10)});
    if (made.exitStatus != 0) std::fprintf(stderr, "%s: %s\n", name.c_str(), made.errors.c_str());
    return made.exitStatus == 0;
}

// Reads a whole answer from 127.0.0.1:port; seconds to the first body byte
// and in all, and the bytes.
struct Fetch {
    double firstByte = -1;
    double total = 0;
    size_t bytes = 0;
};
// Sends one GET on a fresh loopback connection and counts body bytes until the peer closes or
// `stopAfter` bytes have arrived, where 0 means read everything. With stopAfter 1 it returns right
// after the first body chunk.
Fetch Get(int port, const std::string& target, size_t stopAfter = 0) {
    Fetch fetch;
    const auto started = Clock::now();
    UniqueFd connection = testing::ConnectLoopback(port);
    const std::string request = testing::Request("GET", target);
    ::send(connection.Get(), request.data(), request.size(), 0);
    std::vector<char> buffer(256 * 1024);
    bool inBody = false;
    std::string head;
    for (;;) {
        const ssize_t n = ::recv(connection.Get(), buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        size_t offset = 0;
        // Until the blank line that ends the head arrives, each chunk is added to head. Once it
        // does, offset marks where the body starts inside this chunk.
        if (!inBody) {
            head.append(buffer.data(), static_cast<size_t>(n));
            const size_t end = head.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            inBody = true;
            // The body bytes seen so far are the tail of this chunk. For example, with n = 100,
            // head at 100 bytes and end = 60, that is 100 − 60 − 4 = 36 body bytes, so offset is
            // 64.
            offset = static_cast<size_t>(n) - (head.size() - end - 4);
        }
        // The first-byte time is taken only from a chunk that actually holds body bytes; a chunk
        // with only the head leaves it at -1.
        if (static_cast<size_t>(n) > offset && fetch.firstByte < 0)
            fetch.firstByte = std::chrono::duration<double>(Clock::now() - started).count();
        fetch.bytes += static_cast<size_t>(n) - offset;
        if (stopAfter && fetch.bytes >= stopAfter) break;
    }
    fetch.total = std::chrono::duration<double>(Clock::now() - started).count();
    return fetch;
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

// The ffmpeg child of this process that is not among `old`, while one runs.
pid_t FfmpegChild(const std::vector<pid_t>& old = {}) {
    // Returns the first ffmpeg child not listed in `old`, or -1 if there is none. If several new
    // ones exist, ChildrenNamed's order decides which.
    for (const pid_t pid : testing::ChildrenNamed("ffmpeg"))
        if (std::find(old.begin(), old.end(), pid) == old.end()) return pid;
    return -1;
}

// Samples the child's CPU time and resident memory until it ends.
struct ChildUse {
    double cpuSeconds = 0;
    long peakRssKb = 0;
};
// Polls every 50 ms until `done`, searching until a child appears and then keeping that pid. Each
// read overwrites the fields, so after the child exits they hold its last successful sample.
void Sample(ChildUse& use, const std::atomic<bool>& done, const std::vector<pid_t>& old) {
    pid_t pid = -1;
    while (!done) {
        if (pid <= 0) pid = FfmpegChild(old);
        if (pid > 0) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            if (std::getline(stat, line)) {
                const size_t close = line.rfind(')');
                // The line is split after the last ')' because the command name may contain
                // spaces. The first field there is the line's third, so counting starts at 3, and
                // utime and stime are fields 14 and 15, in clock ticks.
                std::istringstream fields(line.substr(close + 2));
                std::string field;
                unsigned long long utime = 0, stime = 0;
                for (int i = 3; fields >> field; ++i) {
                    if (i == 14) utime = std::stoull(field);
                    if (i == 15) {
                        stime = std::stoull(field);
                        break;
                    }
                }
                use.cpuSeconds = static_cast<double>(utime + stime) / ::sysconf(_SC_CLK_TCK);
            }
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            for (std::string row; std::getline(status, row);)
                if (row.starts_with("VmHWM:")) use.peakRssKb = std::atol(row.c_str() + 6);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults to 10 runs; the pass-through comparison uses half as many, but at least 3.
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    std::system(("mkdir -p " + Work()).c_str());
    std::printf("making media in %s ...\n", Work().c_str());
    std::fflush(stdout);
    const std::vector<std::string> h264 = {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"};
    const std::vector<std::string> hevc = {"-c:v",      "libx265",      "-preset",
                                           "ultrafast", "-x265-params", "log-level=error",
                                           "-c:a",      "aac"};
    if (!Make("h264-1080.mkv", "1920x1080", 10, h264) ||
        !Make("hevc-1080.mkv", "1920x1080", 10, hevc) ||
        !Make("mpeg4-720.mkv", "1280x720", 30, {"-c:v", "mpeg4", "-q:v", "4", "-c:a", "aac"}) ||
        !Make("mpeg4-1080.mkv", "1920x1080", 20, {"-c:v", "mpeg4", "-q:v", "4", "-c:a", "aac"}))
        return 1;
    // 512 MiB of random bytes, which the throughput test fetches whole on each run.
    std::system(
        ("dd if=/dev/urandom of=" + Work() + "/big.bin bs=1M count=512 status=none").c_str());

    FileServer files;
    MediaRelay relay;
    if (!files.Start() || !relay.Start()) return 1;

    // Pass-through against direct.
    const std::string direct = files.Publish(Work() + "/big.bin", "http://127.0.0.1/");
    const std::string directTarget = direct.substr(direct.find("/1?"));
    RelayPlan pass;
    pass.step = RelayStep::PassThrough;
    pass.mimeType = "application/octet-stream";
    // The relay's source is the file server's own address, so pass-through and direct serve the
    // same bytes, and the ratio isolates the relay's cost.
    const MediaRelay::Offer passed = relay.Add({direct, {}}, pass, 0, "http://127.0.0.1/");
    const std::string passTarget = passed.address.substr(passed.address.find("/r/"));
    std::vector<double> directRates, passRates;
    // Direct and relayed fetches alternate so both run under the same machine load. Rates are in
    // 10^6 bytes per second, and their medians are compared.
    for (int i = 0; i < std::max(3, runs / 2); ++i) {
        const Fetch d = Get(files.Port(), directTarget);
        const Fetch p = Get(relay.Port(), passTarget);
        directRates.push_back(d.bytes / d.total / 1e6);
        passRates.push_back(p.bytes / p.total / 1e6);
    }
    const double directRate = Percentile(directRates, 0.5);
    const double passRate = Percentile(passRates, 0.5);
    std::printf("pass-through: %.0f MB/s, direct: %.0f MB/s, ratio %.2f (goal >= 0.9)\n", passRate,
                directRate, passRate / directRate);

    // Time to the first byte.
    for (const char* file : {"h264-1080.mkv", "hevc-1080.mkv"}) {
        for (const bool transcode : {false, true}) {
            RelayPlan plan;
            plan.step = transcode ? RelayStep::Transcode : RelayStep::Remux;
            plan.mimeType = "video/mp2t";
            plan.transcodeVideo = transcode;
            const MediaRelay::Offer offer =
                relay.Add({Work() + "/" + file, {}}, plan, 10, "http://127.0.0.1/");
            const std::string target = offer.address.substr(offer.address.find("/r/"));
            std::vector<double> firsts;
            // Each run stops after the first body byte, so every sample is a fresh request on the
            // same offer.
            for (int i = 0; i < runs; ++i) firsts.push_back(Get(relay.Port(), target, 1).firstByte);
            std::printf("first byte, %s %s: median %.3f s, p95 %.3f s (goal <= %s)\n",
                        transcode ? "transcode" : "remux", file, Percentile(firsts, 0.5),
                        Percentile(firsts, 0.95), transcode ? "2 s" : "1 s");
            // The offer is removed before the next plan is added for the same file.
            relay.Remove(offer.token);
        }
    }

    // Transcode speed, CPU and memory of the child.
    for (const auto& [file, seconds] : std::vector<std::pair<const char*, double>>{
             {"mpeg4-720.mkv", 30}, {"mpeg4-1080.mkv", 20}}) {
        RelayPlan plan;
        plan.step = RelayStep::Transcode;
        plan.mimeType = "video/mp2t";
        plan.transcodeVideo = true;
        const MediaRelay::Offer offer =
            relay.Add({Work() + "/" + file, {}}, plan, seconds, "http://127.0.0.1/");
        ChildUse use;
        std::atomic<bool> done{false};
        // Children of the first-byte runs may still be ending.
        std::vector<pid_t> old;
        // Collects every ffmpeg child still running, so Sample measures only the one started for
        // this transcode.
        for (pid_t pid; (pid = FfmpegChild(old)) > 0;) old.push_back(pid);
        std::thread sampler([&] { Sample(use, done, old); });
        // Reading the whole answer times the transcode. Speed is media seconds over wall time, so
        // 30 s of 720p in 15 s gives 2.0x, and the CPU share uses the same wall time.
        const Fetch whole = Get(relay.Port(), offer.address.substr(offer.address.find("/r/")));
        done = true;
        sampler.join();
        std::printf(
            "transcode %s: %.1f x real time (goal >= 1.5 x at 720p), %.1f MB out, "
            "child CPU %.1f s (%.0f%% of one core), peak RSS %.0f MiB\n",
            file, seconds / whole.total, whole.bytes / 1e6, use.cpuSeconds,
            100 * use.cpuSeconds / whole.total, use.peakRssKb / 1024.0);
        relay.Remove(offer.token);
    }
    relay.Stop();
    files.Stop();
    std::system(("rm -rf " + Work()).c_str());
    return 0;
}
