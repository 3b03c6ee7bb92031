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
#include <vector>
#include <random>
#include <string>
#include <thread>

namespace vantrel {

// GENA eventing for the emulated renderer's three services: subscriptions,
// renewals and cancellations, and a sender thread that delivers events to
// the subscribers' callbacks. Callbacks must point at the subscriber's own
// address: a callback to another host would let anyone on the network make
// us flood a third party (CallStranger, CVE-2020-12695). The number of
// subscriptions, the queue and every delivery are bounded.
//
// Events go out per subscriber, in order, each delivery with its own short
// time-out, on a few sender threads; at most one delivery per host is under
// way at a time, so a host whose callbacks accept and never answer holds up
// its own events only, never another controller's. Each subscriber keeps a
// few events queued (the oldest goes first), and one whose deliveries keep
// failing is dropped.
//
// Threads: Subscribe/Renew/Unsubscribe/Publish run on server threads; the
// sender threads are started by Start and joined by Stop (and the destructor).
class EventPublisher {
public:
    // The current property set of a service ("AVTransport", ...), for the
    // initial event of a new subscription.
    using InitialEvent = std::function<std::string(const std::string& service)>;

    struct SubscribeResult {
        int status = 200;  // 412 for a request that cannot be honoured
        std::string sid;   // "uuid:..."
        int timeoutSeconds = 0;
    };

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `now` tells the time subscriptions expire by (tests pass their own).
    explicit EventPublisher(Clock now = std::chrono::steady_clock::now) : now_(std::move(now)) {}
    ~EventPublisher() { Stop(); }
    EventPublisher(const EventPublisher&) = delete;
    EventPublisher& operator=(const EventPublisher&) = delete;

    void Start(InitialEvent initialEvent);
    // Drops every subscription and joins the sender thread.
    void Stop();

    // SUBSCRIBE with CALLBACK and NT, or a renewal with SID.
    SubscribeResult Subscribe(const std::string& service, const std::string& callbackHeader,
                              const std::string& ntHeader, const std::string& sidHeader,
                              const std::string& timeoutHeader, const std::string& peerAddress);
    // UNSUBSCRIBE; 200, or 412 for an unknown SID.
    int Unsubscribe(const std::string& sid);
    // Sends `propertySet` to every subscriber of `service`.
    void Publish(const std::string& service, const std::string& propertySet);

    int SubscriptionCount() const;

private:
    struct Subscription {
        std::string service;
        std::string callback;
        std::string host;
        uint32_t sequence = 0;
        int failures = 0;
        std::chrono::steady_clock::time_point expires;
    };
    struct Delivery {
        std::string sid;
        std::string body;
        std::chrono::steady_clock::time_point notBefore;
    };

    void Send();
    void Enqueue(const std::string& sid, std::string body, std::chrono::milliseconds delay);
    void DropExpiredLocked();
    // The first delivery that is due and whose host has none under way;
    // queue_.end() when none, with `wakeAt` set to when one falls due.
    std::deque<Delivery>::iterator NextDeliveryLocked(
        std::optional<std::chrono::steady_clock::time_point>& wakeAt);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = false;
    // Raised by Stop: ends an event under way at once, so that stopping the
    // renderer never waits for a subscriber that does not answer.
    std::atomic<bool> stopping_{false};
    Clock now_;
    InitialEvent initialEvent_;
    std::map<std::string, Subscription> subscriptions_;
    std::deque<Delivery> queue_;
    std::mt19937_64 random_{std::random_device{}()};  // SIDs; guarded by mutex_
    std::set<std::string> sendingHosts_;  // guarded by mutex_: a delivery is under way
    std::vector<std::thread> senders_;
};

// The first http:// URL in a CALLBACK header ("<url1><url2>") whose host is
// `peerAddress`; empty when there is none.
std::string AcceptableCallback(const std::string& callbackHeader, const std::string& peerAddress);

}  // namespace vantrel
