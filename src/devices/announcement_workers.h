#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "devices/announcement.h"
#include "devices/device_registry.h"
#include "devices/renderer_cache.h"

namespace vantrel {

// Keeps the device list true to what the network says: takes SSDP datagrams
// off the receive thread, fetches the descriptions they name on a few
// worker threads (so that a device that never answers, or a flood of
// announcements pointing at one, cannot stop the program from answering
// searches or from listing the devices that do answer), unlists a device on
// its byebye, and checks once, by fetching its description again, a device
// not heard from within its max-age, unlisting it when that fails.
//
// A datagram is not fetched when it names no location or uuid, a listed
// device at the location it is listed at (that only extends its
// lifetime), a uuid or location already being fetched, a location that
// failed in the last minute (until ForgetFailures), or when the queue is
// full.
//
// Threads: Submit runs on the receive thread; Start, Stop, ForgetFailures
// and FetchRemembered on the caller's. The callbacks run on a worker thread, or
// on the receive thread for a byebye. Stop cancels the fetches under way
// and joins the workers.
class AnnouncementWorkers {
public:
    struct Callbacks {
        std::function<void(int number)> added;    // record `number` was listed
        std::function<void(int number)> removed;  // record `number` was unlisted
    };

    AnnouncementWorkers() = default;
    ~AnnouncementWorkers() { Stop(); }
    AnnouncementWorkers(const AnnouncementWorkers&) = delete;
    AnnouncementWorkers& operator=(const AnnouncementWorkers&) = delete;

    // The registry and the cache outlive the workers; without a cache
    // nothing is remembered.
    void Start(DeviceRegistry& registry, Callbacks callbacks, Lifetime lifetime = {},
               RendererCache* cache = nullptr);
    void Stop();
    // `sender`: the datagram's source address, which stands in for a
    // loopback host in its location.
    void Submit(const std::string& datagram, const std::string& sender);
    // Lists the renderers of a description the user pointed at (`source`
    // added by hand) and tells of those newly listed; every renderer of it
    // as the list now holds it.
    std::vector<DeviceRecord> ListAddedByHand(const DescriptionSource& source,
                                              const std::string& description);
    // Unlists the device of `uuid` (and those embedded in it) and tells of
    // it, as its byebye would.
    void Unlist(const std::string& uuid);
    // Locations that failed are fetched again at their next datagram: a TV
    // that was still booting can appear after "N".
    void ForgetFailures();
    // Fetches the remembered renderers' descriptions at once, beside the
    // search: one that still serves the remembered uuid is listed; one that
    // fails or serves another is not, and counts a miss in the cache. A
    // worker reads the cache: the caller never waits for the disk.
    void FetchRemembered();

    // Whether a datagram's description (or a check) is queued or being
    // fetched: a search round has settled when none is.
    bool FetchingLive();
    // Whether the remembered renderers are still being read or fetched.
    bool FetchingRemembered();

    // For tests: waits until nothing is queued or being fetched.
    bool WaitIdle(std::chrono::milliseconds timeout);

private:
    struct Job {
        enum class Kind { Datagram, Remembered, Check };
        Kind kind = Kind::Datagram;
        DescriptionSource source;
    };
    // `checksExpiry`: this worker looks for expired devices on a timer; the
    // others sleep until there is work, so an idle program wakes rarely.
    void Work(bool checksExpiry);
    // Queues a fetch unless its uuid or location is being fetched; under mutex_.
    bool QueueLocked(Job job);
    // The next job a worker may take: live ones (datagrams, checks) first, a
    // remembered one while fewer than limits::kRememberedFetchers run;
    // queue_.end() when none; under mutex_.
    std::deque<Job>::iterator NextJobLocked();
    // Queues the checks of devices whose max-age ran out; under mutex_.
    void QueueDueChecksLocked();
    // Queues the fetches of the remembered renderers; under mutex_, which it
    // lets go while it reads the cache.
    void QueueRememberedLocked(std::unique_lock<std::mutex>& lock);
    // Changes the list as the fetched description says and tells of it;
    // returns the records newly listed, for the cache.
    std::vector<DeviceRecord> Fetched(const Job& job, const std::string& description);

    std::mutex mutex_;
    // Held while the list changes and the change is told: changes and their
    // notifications keep one order, so the n-th item shown is record n.
    std::mutex changeMutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool running_ = false;
    std::atomic<bool> cancel_{false};
    DeviceRegistry* registry_ = nullptr;
    Callbacks callbacks_;  // set while no worker runs
    Lifetime lifetime_;    // set while no worker runs
    RendererCache* cache_ = nullptr;
    std::deque<Job> queue_;
    int rememberedFetching_ = 0;     // guarded by mutex_
    int liveFetching_ = 0;           // guarded by mutex_
    bool rememberedWanted_ = false;  // FetchRemembered was called
    // The remembered renderers are being read, their fetches not yet queued:
    // not idle, although the queue is empty for that moment.
    bool loadingRemembered_ = false;
    std::set<std::string> busyUuids_;
    std::set<std::string> busyLocations_;
    std::map<std::string, std::chrono::steady_clock::time_point> failedLocations_;
    std::vector<std::thread> workers_;
};

}  // namespace vantrel
