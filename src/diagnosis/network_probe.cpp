#include "diagnosis/network_probe.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

#include "devices/announcement.h"
#include "diagnosis/device_verdict.h"
#include "platform/http_client.h"
#include "platform/limits.h"
#include "platform/local_addresses.h"
#include "platform/network_interfaces.h"
#include "platform/url_parts.h"
#include "ssdp/header_map.h"
#include "ssdp/ssdp_messages.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

// When the searches go out, from the start: MX 1, so that every device has
// answered within a second of each; three rounds, so that a lost datagram
// or two on Wi-Fi cost nothing.
constexpr std::chrono::milliseconds kSearchRounds[] = {
    std::chrono::milliseconds(0), std::chrono::milliseconds(1000), std::chrono::milliseconds(2000)};
constexpr std::string_view kSearchTargets[] = {"ssdp:all", ssdp::kRootDevice};
// Interfaces named per finding at most.
constexpr size_t kMaxSearchInterfaces = 16;
// Locations reported at most: a flood of made-up devices cannot grow the
// report without end.
constexpr size_t kMaxFindings = 256;
// Uuids kept per location: a device names its root and embedded devices.
constexpr size_t kMaxUuidsPerFinding = limits::kMaxDevicesPerDescription;
// How often a wait looks at the caller's cancel flag.
constexpr std::chrono::milliseconds kCancelPoll{50};

void AddUnique(std::vector<std::string>& values, const std::string& value, size_t bound) {
    if (value.empty() || values.size() >= bound) return;
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

// The findings as the datagrams come in, and the description fetches they
// start: at most limits::kDescriptionFetchers at once.
class Collector {
public:
    Collector(const std::vector<InterfaceFinding>& interfaces, const ProbeOptions& options)
        : interfaces_(interfaces), options_(options) {}
    ~Collector() { FinishFetches(); }
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    // One datagram from `sender`: a search answer or an announcement.
    void Take(std::string_view text, const std::string& sender) {
        text = text.substr(0, text.find('\0'));
        const bool answer = text.starts_with("HTTP/");
        HeaderMap headers;
        headers.Parse(text);
        if (!answer && !(text.starts_with("NOTIFY") && headers.Get("NTS") == "ssdp:alive"))
            return;  // searches (ours included), byebyes
        // The interface whose network holds the sender, else the one the
        // route to it leaves from.
        std::string interfaceName = InterfaceFor(interfaces_, sender, {});
        if (interfaceName.empty())
            interfaceName = InterfaceFor(interfaces_, sender, RouteSourceAddress(sender));
        const std::string location = headers.Get("LOCATION");
        const std::string fetched = WithHostForLoopback(location, sender);
        const std::string key = location.empty() ? "from " + sender : fetched;

        std::lock_guard lock(mutex_);
        auto found = std::find(keys_.begin(), keys_.end(), key);
        size_t index = static_cast<size_t>(found - keys_.begin());
        if (found == keys_.end()) {
            if (findings_.size() >= kMaxFindings) return;
            keys_.push_back(key);
            DeviceFinding finding;
            finding.address = sender;
            finding.location = location;
            finding.fetchedLocation = fetched;
            finding.locationRewritten = fetched != location;
            findings_.push_back(std::move(finding));
            descriptions_.emplace_back();
            if (!location.empty() && IsOnLocalNetwork(interfaces_, fetched)) {
                pending_.push_back(index);
                StartFetcher();
            }
        }
        DeviceFinding& finding = findings_[index];
        AddUnique(finding.interfaces, interfaceName, kMaxSearchInterfaces);
        AddUnique(finding.uuids, UsnUuid(headers), kMaxUuidsPerFinding);
        if (finding.server.empty()) finding.server = headers.Get("SERVER");
        (answer ? finding.answeredSearch : finding.announced) = true;
        wake_.notify_all();
    }

    // Stops taking new fetches and waits for the running ones; those not
    // done by `deadline` (or when `cancel` is raised) are cancelled.
    void FinishFetches(Clock::time_point deadline = Clock::now(),
                       const std::atomic<bool>* cancel = nullptr) {
        std::unique_lock lock(mutex_);
        closing_ = true;
        wake_.notify_all();
        while (busy_ > 0 || !pending_.empty()) {
            if (Clock::now() >= deadline || (cancel && *cancel)) abort_ = true;
            wake_.wait_for(lock, kCancelPoll);
        }
        lock.unlock();
        for (std::thread& fetcher : fetchers_) fetcher.join();
        fetchers_.clear();
    }

    // The findings, each judged with every uuid its datagrams named (a
    // device's later datagrams may name it when its first did not); call
    // after FinishFetches.
    std::vector<DeviceFinding> Findings() {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < findings_.size(); ++i)
            JudgeDescription(findings_[i], descriptions_[i], options_.ownUuids);
        std::vector<DeviceFinding> sorted = findings_;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return std::tie(a.address, a.location) < std::tie(b.address, b.location);
        });
        return sorted;
    }

private:
    // Called with mutex_ held: one more fetcher while there is work for it.
    void StartFetcher() {
        // Fetchers not busy are idle or about to take work.
        const size_t free = fetchers_.size() - static_cast<size_t>(busy_);
        if (pending_.size() > free &&
            fetchers_.size() < static_cast<size_t>(limits::kDescriptionFetchers)) {
            fetchers_.emplace_back([this] { FetchLoop(); });
        }
    }

    void FetchLoop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (pending_.empty()) {
                if (closing_) return;
                wake_.wait(lock);
                continue;
            }
            const size_t index = pending_.front();
            pending_.pop_front();
            const std::string location = findings_[index].fetchedLocation;
            ++busy_;
            lock.unlock();
            HttpOutcome outcome;
            HttpRequestParams params;
            params.outcome = &outcome;
            params.cancel = &abort_;
            // A redirect could lead off the local networks.
            params.redirects = Redirects::None;
            const auto started = Clock::now();
            const std::string body = HttpRequest(location, params);
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
            DescriptionFetch fetch = FetchOutcome(outcome, static_cast<int>(took.count()));
            DeviceDescription description = ReadDescription(fetch, body);
            lock.lock();
            --busy_;
            findings_[index].fetch = std::move(fetch);
            descriptions_[index] = std::move(description);
            wake_.notify_all();
        }
    }

    const std::vector<InterfaceFinding>& interfaces_;
    const ProbeOptions& options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::string> keys_;        // guarded by mutex_, one per finding
    std::vector<DeviceFinding> findings_;  // guarded by mutex_
    // guarded by mutex_: what each finding's fetch read, judged at the end
    std::vector<DeviceDescription> descriptions_;
    std::deque<size_t> pending_;         // guarded by mutex_: findings to fetch
    int busy_ = 0;                       // guarded by mutex_: fetches running
    bool closing_ = false;               // guarded by mutex_
    std::atomic<bool> abort_{false};     // ends the running fetches
    std::vector<std::thread> fetchers_;  // started and joined under the caller's thread
};

// Waits until `until`, or less when `cancel` is raised; false when it was.
bool WaitUntil(Clock::time_point until, const std::atomic<bool>* cancel) {
    while (Clock::now() < until) {
        if (cancel && *cancel) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(kCancelPoll, until - Clock::now()));
    }
    return !(cancel && *cancel);
}

}  // namespace

std::string InterfaceFor(const std::vector<InterfaceFinding>& interfaces, const std::string& sender,
                         const std::string& routeSource) {
    for (const InterfaceFinding& finding : interfaces) {
        if (finding.interface.up && IsInNetworkOf(finding.interface, sender))
            return finding.interface.name;
    }
    for (const InterfaceFinding& finding : interfaces) {
        if (!routeSource.empty() && finding.interface.address == routeSource)
            return finding.interface.name;
    }
    return {};
}

bool IsOnLocalNetwork(const std::vector<InterfaceFinding>& interfaces, const std::string& url) {
    const std::string host = UrlHost(url, false);
    for (const InterfaceFinding& finding : interfaces) {
        if (finding.interface.up && IsInNetworkOf(finding.interface, host)) return true;
    }
    return false;
}

std::vector<DeviceFinding> ProbeNetwork(const std::vector<InterfaceFinding>& interfaces,
                                        SsdpEngine* discovery, const ProbeOptions& options,
                                        const std::atomic<bool>* cancel) {
    const auto start = Clock::now();
    const auto deadline = start + options.wait;
    Collector collector(interfaces, options);
    // Discovery's own socket hears the answers and the announcements: the
    // diagnosis opens none of its own, so that it never takes an answer
    // discovery waits for, and it judges what discovery itself hears.
    const bool listening = discovery && discovery->IsRunning();
    const int observer =
        listening
            ? discovery->Observe([&collector](const std::string& text, const std::string& sender) {
                  collector.Take(text, sender);
              })
            : 0;
    for (const auto round : kSearchRounds) {
        if (!listening || start + round >= deadline || !WaitUntil(start + round, cancel)) break;
        for (const std::string_view target : kSearchTargets) discovery->SendSearchFor(target);
    }
    WaitUntil(deadline, cancel);
    if (listening) discovery->StopObserving(observer);
    // A description named late gets the HTTP client's time-out, no more.
    collector.FinishFetches(
        Clock::now() + std::chrono::milliseconds(limits::kHttpRequestTimeoutMs + 1000), cancel);
    return collector.Findings();
}

}  // namespace vantrel
