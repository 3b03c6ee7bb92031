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

void AnnouncementWorkers::Start(DeviceRegistry& registry, Callbacks callbacks, Lifetime lifetime) {
    Stop();
    std::lock_guard lock(mutex_);
    registry_ = &registry;
    callbacks_ = std::move(callbacks);
    lifetime_ = lifetime;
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
        queue_.push_back({datagram, sender, uuid, location});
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
        queue_.push_back({{}, {}, std::move(due.uuid), std::move(due.location)});
    }
}

void AnnouncementWorkers::Fetched(const Job& job, const std::string& description) {
    std::lock_guard change(changeMutex_);
    if (!job.datagram.empty()) {
        AddDeviceFromAnnouncement(
            *registry_, job.datagram, callbacks_.added,
            [&description](const std::string&) { return description; }, job.sender, lifetime_);
        return;
    }
    // A check of a device silent past its max-age: gone unless it answers.
    if (!description.empty()) {
        registry_->Touch(job.uuid, lifetime_.Of({}));
        return;
    }
    for (const int number : registry_->Remove(job.uuid))
        if (callbacks_.removed) callbacks_.removed(number);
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
        if (!job.datagram.empty()) busyLocations_.erase(job.location);
        if (description.empty() && !job.datagram.empty()) {
            failedLocations_[job.location] = std::chrono::steady_clock::now();
            if (failedLocations_.size() > limits::kMaxRememberedFailures)
                failedLocations_.clear();  // bounded, whatever is sent
        }
        if (queue_.empty() && busyUuids_.empty()) idle_.notify_all();
    }
}

}  // namespace vantrel
