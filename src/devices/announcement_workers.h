#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "devices/announcement.h"
#include "devices/device_registry.h"

namespace vantrel {

// Takes SSDP datagrams off the receive thread and fetches the descriptions
// they name on a few worker threads, so that a device that never answers,
// or a flood of announcements pointing at one, cannot stop the program from
// answering searches or from listing the devices that do answer.
//
// A datagram is dropped at once when it names no location or uuid, a known
// uuid, a uuid or location already being fetched, a location that failed in
// the last minute, or when the queue is full.
//
// Threads: Submit runs on the receive thread; Start and Stop on the caller's.
// Stop cancels the fetches under way and joins the workers.
class AnnouncementWorkers {
public:
    AnnouncementWorkers() = default;
    ~AnnouncementWorkers() { Stop(); }
    AnnouncementWorkers(const AnnouncementWorkers&) = delete;
    AnnouncementWorkers& operator=(const AnnouncementWorkers&) = delete;

    // `notifier` is called with the new count after each addition, on a
    // worker thread. The registry outlives the workers.
    void Start(DeviceRegistry& registry, std::function<void(int count)> notifier);
    void Stop();
    // `sender`: the datagram's source address, which stands in for a
    // loopback host in its location.
    void Submit(const std::string& datagram, const std::string& sender);

    // For tests: waits until nothing is queued or being fetched.
    bool WaitIdle(std::chrono::milliseconds timeout);

private:
    struct Job {
        std::string datagram;
        std::string sender;
        std::string uuid;
        std::string location;
    };
    void Work();

    std::mutex mutex_;
    // Held while a fetched description is added: additions and their
    // notifications keep one order, so the n-th item shown is record n.
    std::mutex additionMutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool running_ = false;
    std::atomic<bool> cancel_{false};
    DeviceRegistry* registry_ = nullptr;
    std::function<void(int)> notifier_;  // set while no worker runs
    std::deque<Job> queue_;
    std::set<std::string> busyUuids_;
    std::set<std::string> busyLocations_;
    std::map<std::string, std::chrono::steady_clock::time_point> failedLocations_;
    std::vector<std::thread> workers_;
};

}  // namespace vantrel
