/*
 * Runs the description fetches behind SSDP announcements. Submit filters a datagram under mutex_
 * and queues a Job. Worker threads take jobs from queue_, fetch the location over HTTP with the
 * lock let go, and apply the result through Fetched under changeMutex_. busyUuids_ and
 * busyLocations_ mark a job from queueing until its worker is done, so one device or location is
 * never queued twice, and failedLocations_ keeps datagram locations that gave nothing. Worker 0
 * also queues expiry checks on a timer, and any worker that sees rememberedWanted_ loads the
 * remembered renderers from the cache.
 */
#include "devices/announcement_workers.h"

#include <algorithm>

#include "platform/http_client.h"
#include "platform/limits.h"
#include "ssdp/header_map.h"

namespace vantrel {
namespace {

// How often an idle worker looks for devices whose max-age ran out.
constexpr auto kExpiryCheckInterval = std::chrono::milliseconds(250);

}  // namespace

void AnnouncementWorkers::Start(DeviceRegistry& registry, Callbacks callbacks, Lifetime lifetime,
                                RendererCache* cache) {
    // Stopping first means a second Start joins the old workers before the fields they read are
    // replaced.
    Stop();
    std::lock_guard lock(mutex_);
    registry_ = &registry;
    callbacks_ = std::move(callbacks);
    lifetime_ = lifetime;
    cache_ = cache;
    running_ = true;
    cancel_ = false;
    // Only worker 0 checks expiry; the rest sleep until woken.
    for (int i = 0; i < limits::kDescriptionFetchers; ++i)
        workers_.emplace_back([this, i] { Work(i == 0); });
}

void AnnouncementWorkers::Stop() {
    {
        std::lock_guard lock(mutex_);
        // With the queue cleared under the lock, a worker that wakes sees running_ false and
        // nothing left to take.
        running_ = false;
        queue_.clear();
    }
    cancel_ = true;  // fetches under way end at once
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    std::lock_guard lock(mutex_);
    // The busy sets are cleared only after the join, because a worker still finishing erases its
    // own entries; idle_ is told so a WaitIdle caller checks again.
    busyUuids_.clear();
    busyLocations_.clear();
    idle_.notify_all();
}

void AnnouncementWorkers::ForgetFailures() {
    std::lock_guard lock(mutex_);
    failedLocations_.clear();
}

void AnnouncementWorkers::FetchRemembered() {
    {
        std::lock_guard lock(mutex_);
        if (!running_ || !cache_) return;
        rememberedWanted_ = true;
    }
    wake_.notify_one();
}

bool AnnouncementWorkers::QueueLocked(Job job) {
    // A Check marks only its uuid as busy, yet like every job it is refused while its location is
    // busy.
    if (queue_.size() >= limits::kMaxQueuedDescriptionFetches ||
        busyUuids_.count(job.source.uuid) || busyLocations_.count(job.source.location)) {
        return false;
    }
    busyUuids_.insert(job.source.uuid);
    if (job.kind != Job::Kind::Check) busyLocations_.insert(job.source.location);
    queue_.push_back(std::move(job));
    return true;
}

std::vector<DeviceRecord> AnnouncementWorkers::ListAddedByHand(const DescriptionSource& source,
                                                               const std::string& description) {
    // changeMutex_ keeps this change and its added callbacks in one order with those of the
    // workers and of Unlist.
    std::lock_guard change(changeMutex_);
    std::vector<DeviceRecord> listed;
    if (!registry_) return listed;
    const AddedRenderers added = AddRenderers(*registry_, description, source);
    for (const int number : added.numbers)
        if (callbacks_.added) callbacks_.added(number);
    // Every reported uuid is looked up again, so renderers that were already listed come back too,
    // as the list holds them now.
    for (const std::string& uuid : added.uuids)
        if (std::optional<DeviceRecord> record = registry_->Find(uuid)) listed.push_back(*record);
    return listed;
}

void AnnouncementWorkers::Unlist(const std::string& uuid) {
    std::lock_guard change(changeMutex_);
    // An empty uuid unlists nothing.
    if (!registry_ || uuid.empty()) return;
    for (const int number : registry_->Remove(uuid))
        if (callbacks_.removed) callbacks_.removed(number);
}

void AnnouncementWorkers::Submit(const std::string& datagram, const std::string& sender) {
    HeaderMap headers;
    headers.Parse(datagram);
    // A byebye skips the running_ check and the queue: it is handled at once on the receive
    // thread.
    if (headers.Get("nts") == "ssdp:byebye") {
        Unlist(UsnUuid(headers));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        std::optional<DescriptionSource> source = DescriptionSourceOf(headers, sender, lifetime_);
        if (!source) return;
        // A failed location is ignored until kFailedLocationMemory has passed since the failure;
        // an older entry is dropped and the datagram goes on.
        if (auto failed = failedLocations_.find(source->location);
            failed != failedLocations_.end()) {
            if (std::chrono::steady_clock::now() - failed->second < limits::kFailedLocationMemory)
                return;
            failedLocations_.erase(failed);
        }
        // A device already listed at this location only gets a fresh lifetime, with no fetch.
        if (!registry_->NeedsFetch(source->uuid, source->location)) {
            registry_->Touch(source->uuid, source->lifetime);
            return;
        }
        // A refused job (queue full, uuid or location busy) is dropped, not retried; workers are
        // woken only when a job was queued.
        if (!QueueLocked({Job::Kind::Datagram, std::move(*source)})) return;
    }
    wake_.notify_one();
}

bool AnnouncementWorkers::FetchingLive() {
    std::lock_guard lock(mutex_);
    return liveFetching_ > 0 || std::any_of(queue_.begin(), queue_.end(), [](const Job& job) {
               return job.kind != Job::Kind::Remembered;
           });
}

bool AnnouncementWorkers::FetchingRemembered() {
    std::lock_guard lock(mutex_);
    // rememberedWanted_ and loadingRemembered_ cover the time before and during the cache read,
    // when no remembered job is queued yet.
    return rememberedWanted_ || loadingRemembered_ || rememberedFetching_ > 0 ||
           std::any_of(queue_.begin(), queue_.end(),
                       [](const Job& job) { return job.kind == Job::Kind::Remembered; });
}

bool AnnouncementWorkers::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] {
        // busyUuids_ covers the jobs being fetched, since a worker erases its entry only after
        // Fetched.
        return queue_.empty() && busyUuids_.empty() && !rememberedWanted_ && !loadingRemembered_;
    });
}

void AnnouncementWorkers::QueueDueChecksLocked() {
    // Each due device becomes a Check; one whose uuid or location is busy, or that finds the queue
    // full, is not queued.
    for (DeviceRegistry::Due& due : registry_->TakeDue(std::chrono::steady_clock::now())) {
        DescriptionSource source;
        source.uuid = std::move(due.uuid);
        source.location = std::move(due.location);
        source.lifetime = lifetime_.Of({});
        QueueLocked({Job::Kind::Check, std::move(source)});
    }
}

void AnnouncementWorkers::QueueRememberedLocked(std::unique_lock<std::mutex>& lock) {
    rememberedWanted_ = false;
    loadingRemembered_ = true;
    // rememberedWanted_ was cleared first, so no other worker loads the cache again, and
    // loadingRemembered_ keeps the empty queue from reading as done while the disk is read.
    lock.unlock();
    const std::vector<RememberedRenderer> remembered = cache_->Load();
    lock.lock();
    loadingRemembered_ = false;
    for (const RememberedRenderer& renderer : remembered) {
        // A renderer already listed at its remembered location is not fetched.
        if (!registry_->NeedsFetch(renderer.uuid, renderer.location)) continue;
        DescriptionSource source;
        source.uuid = renderer.uuid;
        source.location = renderer.location;
        source.lifetime = lifetime_.Of({});
        source.addedByHand = renderer.added;
        QueueLocked({Job::Kind::Remembered, std::move(source)});
    }
    wake_.notify_all();  // the other workers take their share
    // When nothing was queued, no fetch will finish to tell idle_, so it is told here.
    if (queue_.empty() && busyUuids_.empty()) idle_.notify_all();
}

std::vector<DeviceRecord> AnnouncementWorkers::Fetched(const Job& job,
                                                       const std::string& description) {
    std::lock_guard change(changeMutex_);
    std::vector<DeviceRecord> listed;
    // A Check only keeps or unlists a device; it lists nothing, so nothing goes to the cache.
    if (job.kind == Job::Kind::Check) {
        // A device silent past its max-age: gone unless it answers.
        if (!description.empty()) {
            registry_->Touch(job.source.uuid, job.source.lifetime);
        } else {
            for (const int number : registry_->Remove(job.source.uuid))
                if (callbacks_.removed) callbacks_.removed(number);
        }
        return listed;
    }
    // A remembered location may serve another device by now: only the
    // remembered one is listed from it.
    const bool remembered = job.kind == Job::Kind::Remembered;
    const AddedRenderers added = AddRenderers(*registry_, description, job.source, remembered);
    // A remembered job whose result has added.named false counts a miss for its uuid in the cache.
    if (remembered && !added.named && cache_) cache_->Missed(job.source.uuid);
    for (const int number : added.numbers) {
        if (const std::optional<DeviceRecord> record = registry_->Copy(number))
            listed.push_back(*record);
        if (callbacks_.added) callbacks_.added(number);
    }
    return listed;
}

std::deque<AnnouncementWorkers::Job>::iterator AnnouncementWorkers::NextJobLocked() {
    // Live jobs are taken in queue order, ahead of any remembered one.
    const auto live = std::find_if(queue_.begin(), queue_.end(), [](const Job& job) {
        return job.kind != Job::Kind::Remembered;
    });
    // With no live job, the front job is taken only while fewer than kRememberedFetchers
    // remembered fetches run; if that limit were 2 and 2 ran, end() comes back and the worker
    // waits.
    if (live != queue_.end() || rememberedFetching_ >= limits::kRememberedFetchers) return live;
    return queue_.begin();
}

void AnnouncementWorkers::Work(bool checksExpiry) {
    std::unique_lock lock(mutex_);
    // A remembered job held back by its limit does not end the wait; the notify after a remembered
    // fetch ends lets one waiting worker look again.
    const auto wanted = [this] {
        return !running_ || NextJobLocked() != queue_.end() || rememberedWanted_;
    };
    for (;;) {
        if (checksExpiry) {
            wake_.wait_for(lock, kExpiryCheckInterval, wanted);
        } else {
            wake_.wait(lock, wanted);
        }
        if (!running_) return;
        if (rememberedWanted_) QueueRememberedLocked(lock);
        // Checks are queued only when the queue is empty, so due devices wait behind a backlog.
        if (checksExpiry && queue_.empty()) {
            QueueDueChecksLocked();
            if (queue_.size() > 1) wake_.notify_all();  // the others take their share
        }
        const auto next = NextJobLocked();
        // Nothing this worker may take, as when only the timer fired: back to waiting.
        if (next == queue_.end()) continue;
        Job job = std::move(*next);
        queue_.erase(next);
        const bool remembered = job.kind == Job::Kind::Remembered;
        // Counted before the lock is let go, so FetchingLive and FetchingRemembered see no gap
        // between leaving the queue and fetching.
        rememberedFetching_ += remembered ? 1 : 0;
        liveFetching_ += remembered ? 0 : 1;
        lock.unlock();

        HttpRequestParams get;
        // Setting cancel_ in Stop ends this request; below, an empty result is handled as a failed
        // fetch.
        get.cancel = &cancel_;
        // A remembered location is a guess: a short wait, and never ahead of
        // the devices answering now.
        if (remembered) get.timeout = limits::kRememberedFetchTimeout;
        const std::string description = HttpRequest(job.source.location, get);
        // The cache is written outside the list's lock: a slow disk never
        // holds up a byebye on the receive thread.
        for (const DeviceRecord& record : Fetched(job, description))
            if (cache_) cache_->Remember(record.uuid, record.location);

        lock.lock();
        liveFetching_ -= remembered ? 0 : 1;
        if (remembered) {
            --rememberedFetching_;
            wake_.notify_one();  // a remembered fetch waiting for its turn may go
        }
        // The busy marks drop only after Fetched has changed the list, so the next datagram for
        // this device meets NeedsFetch with the result already in.
        busyUuids_.erase(job.source.uuid);
        if (job.kind != Job::Kind::Check) busyLocations_.erase(job.source.location);
        // Only a failed Datagram is recorded here; failed Checks and Remembered fetches are not.
        if (description.empty() && job.kind == Job::Kind::Datagram) {
            failedLocations_[job.source.location] = std::chrono::steady_clock::now();
            if (failedLocations_.size() > limits::kMaxRememberedFailures)
                failedLocations_.clear();  // bounded, whatever is sent
        }
        // Told here for WaitIdle, whose test also needs no pending remembered load.
        if (queue_.empty() && busyUuids_.empty()) idle_.notify_all();
    }
}

}  // namespace vantrel
