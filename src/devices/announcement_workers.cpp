#include "devices/announcement_workers.h"

#include "platform/http_client.h"
#include "platform/limits.h"
#include "platform/text_search.h"
#include "platform/url_parts.h"
#include "ssdp/header_map.h"

namespace vantrel {

void AnnouncementWorkers::Start(DeviceRegistry& registry,
                                std::function<void(int count)> notifier) {
    Stop();
    std::lock_guard lock(mutex_);
    registry_ = &registry;
    notifier_ = std::move(notifier);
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

void AnnouncementWorkers::Submit(const std::string& datagram, const std::string& sender) {
    HeaderMap headers;
    headers.Parse(datagram);
    const std::string location = WithHostForLoopback(headers.Get("location"), sender);
    const std::string uuid = TextBetween(headers.Get("usn"), ":", ":");
    if (location.empty() || uuid.empty()) return;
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
        if (!registry_->WouldAdd(uuid)) return;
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

void AnnouncementWorkers::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !running_ || !queue_.empty(); });
        if (!running_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();

        HttpRequestParams get;
        get.cancel = &cancel_;
        const std::string description = HttpRequest(job.location, get);
        {
            std::lock_guard addition(additionMutex_);
            AddDeviceFromAnnouncement(
                *registry_, job.datagram, notifier_,
                [&description](const std::string&) { return description; }, job.sender);
        }

        lock.lock();
        busyUuids_.erase(job.uuid);
        busyLocations_.erase(job.location);
        if (description.empty()) {
            failedLocations_[job.location] = std::chrono::steady_clock::now();
            if (failedLocations_.size() > limits::kMaxRememberedFailures)
                failedLocations_.clear();  // bounded, whatever is sent
        }
        if (queue_.empty() && busyUuids_.empty()) idle_.notify_all();
    }
}

}  // namespace vantrel
