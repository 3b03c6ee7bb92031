#include "devices/announcement_workers.h"

#include "platform/http_client.h"
#include "platform/limits.h"
#include "platform/text_search.h"
#include "platform/url_parts.h"
#include "ssdp/header_map.h"

namespace vantrel {
namespace {

// How often an idle worker looks for devices whose max-age ran out.
constexpr auto kExpiryCheckInterval = std::chrono::milliseconds(250);

}  // namespace

void AnnouncementWorkers::Start(DeviceRegistry& registry, Callbacks callbacks, Lifetime lifetime,
                                RendererCache* cache) {
    Stop();
    std::lock_guard lock(mutex_);
    registry_ = &registry;
    callbacks_ = std::move(callbacks);
    lifetime_ = lifetime;
    cache_ = cache;
    running_ = true;
    cancel_ = false;
    for (int i = 0; i < limits::kDescriptionFetchers; ++i)
        workers_.emplace_back([this] { Work(); });
}

void AnnouncementWorkers::Stop() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        queue_.clear();
    }
    cancel_ = true;  // fetches under way end at once
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    std::lock_guard lock(mutex_);
    busyUuids_.clear();
    busyLocations_.clear();
    idle_.notify_all();
}

void AnnouncementWorkers::ForgetFailures() {
    std::lock_guard lock(mutex_);
    failedLocations_.clear();
}

void AnnouncementWorkers::FetchRemembered() {
    if (!cache_) return;
    const std::vector<RememberedRenderer> remembered = cache_->Load();
    {
        std::lock_guard lock(mutex_);
        for (const RememberedRenderer& renderer : remembered) {
            if (!running_ || queue_.size() >= limits::kMaxQueuedDescriptionFetches) break;
            if (busyUuids_.count(renderer.uuid) || busyLocations_.count(renderer.location) ||
                !registry_->NeedsFetch(renderer.uuid, renderer.location)) {
                continue;
            }
            busyUuids_.insert(renderer.uuid);
            busyLocations_.insert(renderer.location);
            queue_.push_back({Job::Kind::Remembered, {}, {}, renderer.uuid, renderer.location});
        }
    }
    wake_.notify_all();
}

void AnnouncementWorkers::Submit(const std::string& datagram, const std::string& sender) {
    HeaderMap headers;
    headers.Parse(datagram);
    const std::string uuid = TextBetween(headers.Get("usn"), ":", ":");
    if (uuid.empty()) return;
    if (headers.Get("nts") == "ssdp:byebye") {
        std::lock_guard change(changeMutex_);
        if (!registry_) return;
        for (const int number : registry_->Remove(uuid))
            if (callbacks_.removed) callbacks_.removed(number);
        return;
    }
    const std::string location = WithHostForLoopback(headers.Get("location"), sender);
    if (location.empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (!running_ || queue_.size() >= limits::kMaxQueuedDescriptionFetches ||
            busyUuids_.count(uuid) || busyLocations_.count(location)) {
            return;
        }
        if (auto failed = failedLocations_.find(location); failed != failedLocations_.end()) {
            if (std::chrono::steady_clock::now() - failed->second < limits::kFailedLocationMemory)
                return;
            failedLocations_.erase(failed);
        }
        if (!registry_->NeedsFetch(uuid, location)) {
            registry_->Touch(uuid, lifetime_.Of(headers.Get("cache-control")));
            return;
        }
        busyUuids_.insert(uuid);
        busyLocations_.insert(location);
        queue_.push_back({Job::Kind::Datagram, datagram, sender, uuid, location});
    }
    wake_.notify_one();
}

bool AnnouncementWorkers::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && busyUuids_.empty(); });
}

void AnnouncementWorkers::QueueDueChecksLocked() {
    for (DeviceRegistry::Due& due : registry_->TakeDue(std::chrono::steady_clock::now())) {
        if (busyUuids_.count(due.uuid)) continue;
        busyUuids_.insert(due.uuid);
        queue_.push_back({Job::Kind::Check, {}, {}, std::move(due.uuid), std::move(due.location)});
    }
}

void AnnouncementWorkers::Added(int number) {
    if (cache_) {
        if (const std::optional<DeviceRecord> record = registry_->Copy(number))
            cache_->Remember(record->uuid, record->location);
    }
    if (callbacks_.added) callbacks_.added(number);
}

void AnnouncementWorkers::Fetched(const Job& job, const std::string& description) {
    std::lock_guard change(changeMutex_);
    switch (job.kind) {
        case Job::Kind::Datagram:
            AddDeviceFromAnnouncement(
                *registry_, job.datagram, [this](int number) { Added(number); },
                [&description](const std::string&) { return description; }, job.sender,
                lifetime_);
            return;
        case Job::Kind::Remembered: {
            const DescriptionSource source{job.location, {}, job.uuid, lifetime_.Of({})};
            const AddedRenderers added =
                AddRenderers(*registry_, description, source, /*onlyNamed=*/true);
            if (!added.named && cache_) cache_->Missed(job.uuid);
            for (const int number : added.numbers) Added(number);
            return;
        }
        case Job::Kind::Check:
            // A device silent past its max-age: gone unless it answers.
            if (!description.empty()) {
                registry_->Touch(job.uuid, lifetime_.Of({}));
                return;
            }
            for (const int number : registry_->Remove(job.uuid))
                if (callbacks_.removed) callbacks_.removed(number);
            return;
    }
}

void AnnouncementWorkers::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, kExpiryCheckInterval, [this] { return !running_ || !queue_.empty(); });
        if (!running_) return;
        if (queue_.empty()) QueueDueChecksLocked();
        if (queue_.empty()) continue;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();

        HttpRequestParams get;
        get.cancel = &cancel_;
        const std::string description = HttpRequest(job.location, get);
        Fetched(job, description);

        lock.lock();
        busyUuids_.erase(job.uuid);
        if (job.kind != Job::Kind::Check) busyLocations_.erase(job.location);
        if (description.empty() && job.kind == Job::Kind::Datagram) {
            failedLocations_[job.location] = std::chrono::steady_clock::now();
            if (failedLocations_.size() > limits::kMaxRememberedFailures)
                failedLocations_.clear();  // bounded, whatever is sent
        }
        if (queue_.empty() && busyUuids_.empty()) idle_.notify_all();
    }
}

}  // namespace vantrel
