// Start to listed: how long after the program starts its discovery the
// renderers it is waiting for are all listed, over many starts, with an empty
// cache of remembered renderers and with them remembered. Each start waits
// out the search's MX of 5 s before the next, so that no late answer of one
// start is counted for the next.
// Usage: discovery_starts STARTS NAME...      (run on the app host of tests/netns/lan)
//        discovery_starts STARTS --count N    (N renderers named "Fake TV ...")
// Prints one line per cache mode: median and p95 in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/console_view.h"
#include "session/session.h"
#include "session/startup.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whether every renderer waited for is listed.
bool AllListed(const vantrel::DeviceRegistry& devices, const std::vector<std::string>& names,
               size_t count) {
    const std::vector<vantrel::DeviceRecord> records = devices.All();
    if (!names.empty()) {
        std::set<std::string> listed;
        for (const auto& record : records) listed.insert(record.friendlyName);
        return std::all_of(names.begin(), names.end(),
                           [&](const std::string& name) { return listed.count(name) > 0; });
    }
    return records.size() >= count;
}

// One start: milliseconds to listed, or -1 when not all were listed in 8 s.
double OneStart(const std::string& cachePath, const std::vector<std::string>& names, size_t count) {
    vantrel::ConsoleView view(false);
    vantrel::Session session(view);
    session.RememberRenderersAt(cachePath);
    const auto started = Clock::now();
    if (!session.Discover()) return -1;
    double listed = -1;
    while (Clock::now() - started < std::chrono::seconds(8)) {
        if (AllListed(session.Devices(), names, count)) {
            listed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (listed < 0) {
        std::fprintf(stderr, "listed %zu of %zu\n", session.Devices().All().size(),
                     names.empty() ? count : names.size());
    }
    session.Release();
    std::this_thread::sleep_until(started + std::chrono::milliseconds(5300));
    return listed;
}

void Report(const char* mode, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const size_t missed = static_cast<size_t>(std::count(times.begin(), times.end(), -1.0));
    times.erase(times.begin(), times.begin() + static_cast<long>(missed));
    if (times.empty()) {
        std::printf("%s: never all listed\n", mode);
        return;
    }
    std::printf("%s: %zu starts, start to listed median %.1f ms, p95 %.1f ms%s\n", mode,
                times.size() + missed, times[times.size() / 2],
                times[std::min(times.size() - 1, times.size() * 95 / 100)],
                missed ? (" (" + std::to_string(missed) + " never all listed)").c_str() : "");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: discovery_starts STARTS (NAME... | --count N)\n");
        return 2;
    }
    const int starts = std::max(1, std::atoi(argv[1]));
    std::vector<std::string> names;
    size_t count = 0;
    if (std::string(argv[2]) == "--count" && argc > 3) {
        count = static_cast<size_t>(std::atoi(argv[3]));
    } else {
        names.assign(argv + 2, argv + argc);
    }
    const std::string cache =
        (std::filesystem::temp_directory_path() / "vantrel-discovery-starts" / "renderers")
            .string();
    for (const bool remembered : {false, true}) {
        std::filesystem::remove_all(std::filesystem::path(cache).parent_path());
        if (remembered) OneStart(cache, names, count);  // fills the cache
        std::vector<double> times;
        for (int i = 0; i < starts; ++i) {
            if (!remembered)
                std::filesystem::remove_all(std::filesystem::path(cache).parent_path());
            times.push_back(OneStart(cache, names, count));
        }
        Report(remembered ? "remembered" : "empty cache", times);
    }
    std::filesystem::remove_all(std::filesystem::path(cache).parent_path());
    return 0;
}
