// Following the network (run through bench/network_follow.sh, on the app
// host of tests/netns/lan started without a network, a renderer on the
// other end of veth-app):
//  1. the link comes up: the time from `ip link set veth-app up` to the
//     renderer listed (its answer within MX 1 and its description fetched),
//     over RUNS times, the link taken down again in between (goal: p95 ≤
//     1.5 s);
//  2. nothing changes for 10 s: the program's wake-ups (context switches of
//     all its threads), with and without the emulated renderer running.
// Usage: network_follow [RUNS]
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_view.h"
#include "session/session.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Voluntary and involuntary context switches of every thread of this process.
long long ContextSwitches() {
    long long total = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return -1;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("voluntary_ctxt_switches:") ||
                line.starts_with("nonvoluntary_ctxt_switches:"))
                total += std::atoll(line.c_str() + line.find(':') + 1);
        }
    }
    ::closedir(tasks);
    return total;
}

bool Run(const char* command) {
    return std::system(command) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    vantrel::bench::BenchView view;
    vantrel::Session session(view);
    std::mutex mutex;
    bool listed = false;
    const auto changed = [&](int) {
        std::lock_guard lock(mutex);
        listed = !session.Renderers().empty();
    };
    if (!Run("ip link set veth-app down") || !session.Discover({changed, changed})) {
        std::fprintf(stderr, "network_follow: needs the app host of tests/netns/lan\n");
        return 1;
    }
    const auto isListed = [&] {
        std::lock_guard lock(mutex);
        return listed;
    };
    const auto waitFor = [&](bool wanted, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (isListed() != wanted) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };

    std::vector<double> times;
    int missed = 0;
    for (int i = 0; i < runs; ++i) {
        const auto up = Clock::now();
        Run("ip link set veth-app up");
        if (waitFor(true, std::chrono::seconds(5))) {
            times.push_back(Ms(Clock::now() - up));
        } else {
            ++missed;
        }
        Run("ip link set veth-app down");
        if (!waitFor(false, std::chrono::seconds(5))) std::fprintf(stderr, "never removed\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::sort(times.begin(), times.end());
    if (times.empty()) {
        std::printf("link up to listed: never listed in %d runs\n", runs);
        return 1;
    }
    std::printf("link up to listed: %d runs, median %.0f ms, p95 %.0f ms, max %.0f ms%s\n", runs,
                times[times.size() / 2],
                times[std::min(times.size() - 1, times.size() * 95 / 100)], times.back(),
                missed ? (", " + std::to_string(missed) + " never listed").c_str() : "");

    Run("ip link set veth-app up");
    waitFor(true, std::chrono::seconds(5));
    for (const bool sniffing : {false, true}) {
        if (sniffing && !session.StartSniffing()) return 1;
        std::this_thread::sleep_for(std::chrono::seconds(3));  // announcements at start settle
        const long long before = ContextSwitches();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const long long after = ContextSwitches();
        std::printf("idle 10 s%s: %lld wake-ups (%.1f/s)\n",
                    sniffing ? ", emulated renderer running" : "", after - before,
                    static_cast<double>(after - before) / 10.0);
    }
    session.Release();
    return 0;
}
