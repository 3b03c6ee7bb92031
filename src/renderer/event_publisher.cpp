/*
 * Keeps UPnP event subscriptions and delivers NOTIFY messages to their callback URLs on a fixed
 * pool of sender threads. Subscribe checks and renews subscriptions and queues an initial event
 * built by the InitialEvent callback given to Start; Publish queues one delivery per subscriber of
 * a service. The subscriptions, the delivery queue and the set of hosts being sent to are all
 * shared under mutex_. Senders pick deliveries so that each host receives its events one at a time
 * and in queue order. Subscribe and Enqueue refuse while stopped, so Start must come first; Stop
 * clears everything and joins the senders.
 */
#include "renderer/event_publisher.h"

#include <algorithm>
#include <random>

#include "platform/http_client.h"
#include "platform/limits.h"
#include "platform/text_search.h"
#include "platform/url_parts.h"

namespace vantrel {
namespace {

// The initial event follows the SUBSCRIBE answer; controllers drop events
// for a SID they have not yet been told (gupnp).
constexpr auto kInitialEventDelay = std::chrono::milliseconds(100);

// Builds a random version-4 UUID string: the 0x4000 and 0x8000 ors set the version and variant
// bits of the standard layout, and the last group takes the low 48 bits of the second draw.
std::string NewSid(std::mt19937_64& generator) {
    char text[64];
    const uint64_t a = generator();
    const uint64_t b = generator();
    std::snprintf(text, sizeof text, "uuid:%08x-%04x-%04x-%04x-%012llx",
                  static_cast<unsigned>(a >> 32), static_cast<unsigned>(a >> 16) & 0xFFFF,
                  (static_cast<unsigned>(a) & 0x0FFF) | 0x4000,
                  (static_cast<unsigned>(b >> 48) & 0x3FFF) | 0x8000,
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return text;
}

// Turns a TIMEOUT header into seconds, ignoring case. Second-1800 gives 1800, and values outside
// the limits are clamped to them; a missing, infinite or malformed header gets the maximum.
int TimeoutSeconds(const std::string& header) {
    const std::string lower = AsciiLower(header);
    if (!lower.starts_with("second-")) return limits::kMaxSubscriptionSeconds;
    const std::string digits = lower.substr(7);
    // At most nine digits keeps std::stoi within int range, so an overlong number cannot make it
    // throw.
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return limits::kMaxSubscriptionSeconds;  // "infinite" and nonsense alike
    }
    const int seconds = std::stoi(digits);
    if (seconds < limits::kMinSubscriptionSeconds) return limits::kMinSubscriptionSeconds;
    if (seconds > limits::kMaxSubscriptionSeconds) return limits::kMaxSubscriptionSeconds;
    return seconds;
}

}  // namespace

std::string AcceptableCallback(const std::string& callbackHeader, const std::string& peerAddress) {
    // The whole header is capped at four URLs' worth before any search.
    if (peerAddress.empty() || callbackHeader.size() > 4 * limits::kMaxCallbackLength) return {};
    size_t from = 0;
    for (;;) {
        const size_t open = callbackHeader.find('<', from);
        if (open == std::string::npos) return {};
        const size_t close = callbackHeader.find('>', open);
        if (close == std::string::npos) return {};
        const std::string url = callbackHeader.substr(open + 1, close - open - 1);
        from = close + 1;
        // A rejected part does not end the scan; the next <...> after it is tried.
        if (url.size() > limits::kMaxCallbackLength || !AsciiLower(url).starts_with("http://"))
            continue;
        if (UrlHost(url, false) == peerAddress) return url;
    }
}

void EventPublisher::Start(InitialEvent initialEvent) {
    // Stop first joins the senders of any earlier start, so exactly kEventSenders threads run
    // afterwards.
    Stop();
    std::lock_guard lock(mutex_);
    initialEvent_ = std::move(initialEvent);
    running_ = true;
    stopping_ = false;
    for (int i = 0; i < limits::kEventSenders; ++i) senders_.emplace_back([this] { Send(); });
}

void EventPublisher::Stop() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        subscriptions_.clear();
        queue_.clear();
    }
    // stopping_ is set outside the lock and handed to SendEventNotify by pointer. The notify wakes
    // senders waiting on wake_, which then see running_ false and leave their loop.
    stopping_ = true;
    wake_.notify_all();
    for (std::thread& sender : senders_) sender.join();
    senders_.clear();
    std::lock_guard lock(mutex_);
    // This is cleared only after the joins, since each sender erases its host here when its send
    // returns.
    sendingHosts_.clear();
}

void EventPublisher::DropExpiredLocked() {
    const auto now = now_();
    // Callers hold mutex_; an expiry exactly at now counts as expired.
    std::erase_if(subscriptions_, [now](const auto& entry) { return entry.second.expires <= now; });
}

EventPublisher::SubscribeResult EventPublisher::Subscribe(const std::string& service,
                                                          const std::string& callbackHeader,
                                                          const std::string& ntHeader,
                                                          const std::string& sidHeader,
                                                          const std::string& timeoutHeader,
                                                          const std::string& peerAddress) {
    SubscribeResult result;
    // 412 is the answer to every refusal except the capacity limits below.
    result.status = 412;
    const int timeout = TimeoutSeconds(timeoutHeader);
    std::unique_lock lock(mutex_);
    if (!running_) return result;
    DropExpiredLocked();
    if (!sidHeader.empty()) {  // a renewal: no CALLBACK or NT may come with it
        // A renewal must name a live subscription of the same service; it only moves the expiry,
        // keeping the callback and the sequence.
        auto found = subscriptions_.find(sidHeader);
        if (!callbackHeader.empty() || !ntHeader.empty() || found == subscriptions_.end() ||
            found->second.service != service) {
            return result;
        }
        found->second.expires = now_() + std::chrono::seconds(timeout);
        return {200, sidHeader, timeout};
    }
    const std::string callback = AcceptableCallback(callbackHeader, peerAddress);
    // A new subscription needs NT to be exactly upnp:event and a callback on the subscriber's own
    // host.
    if (ntHeader != "upnp:event" || callback.empty()) return result;
    int fromHost = 0;
    // Expired subscriptions were dropped above, so they count against neither limit.
    for (const auto& [sid, subscription] : subscriptions_)
        fromHost += subscription.host == peerAddress;
    if (static_cast<int>(subscriptions_.size()) >= limits::kMaxSubscriptions ||
        fromHost >= limits::kMaxSubscriptionsPerHost) {
        result.status = 503;
        return result;
    }
    const std::string sid = NewSid(random_);
    Subscription subscription;
    subscription.service = service;
    subscription.callback = callback;
    subscription.host = peerAddress;
    subscription.expires = now_() + std::chrono::seconds(timeout);
    subscriptions_[sid] = subscription;
    // The callback is copied under the lock, and the lock is then released, because Enqueue takes
    // mutex_ itself.
    const InitialEvent initialEvent = initialEvent_;
    lock.unlock();
    // The initial event is not due until kInitialEventDelay after now.
    if (initialEvent) Enqueue(sid, initialEvent(service), kInitialEventDelay);
    return {200, sid, timeout};
}

int EventPublisher::Unsubscribe(const std::string& sid) {
    std::lock_guard lock(mutex_);
    // An SID that is not present gets 412.
    return subscriptions_.erase(sid) ? 200 : 412;
}

void EventPublisher::Publish(const std::string& service, const std::string& propertySet) {
    // SIDs are collected under the lock and queued after it, because Enqueue locks on its own;
    // each delivery gets its own copy of the property set.
    std::vector<std::string> sids;
    {
        std::lock_guard lock(mutex_);
        DropExpiredLocked();
        for (const auto& [sid, subscription] : subscriptions_) {
            if (subscription.service == service) sids.push_back(sid);
        }
    }
    for (const std::string& sid : sids) Enqueue(sid, propertySet, std::chrono::milliseconds(0));
}

int EventPublisher::SubscriptionCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(subscriptions_.size());
}

void EventPublisher::Enqueue(const std::string& sid, std::string body,
                             std::chrono::milliseconds delay) {
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        // The oldest goes first: of this subscriber's when it is slow, of
        // anyone's when all are.
        size_t queuedForSid = 0;
        // Both branches remove one delivery before appending one, so the queue never grows past
        // kMaxQueuedEvents and this linear count stays bounded.
        for (const Delivery& queued : queue_) queuedForSid += queued.sid == sid ? 1 : 0;
        if (queuedForSid >= limits::kMaxQueuedEventsPerSubscriber) {
            queue_.erase(std::find_if(queue_.begin(), queue_.end(),
                                      [&sid](const Delivery& queued) { return queued.sid == sid; }));
        } else if (queue_.size() >= limits::kMaxQueuedEvents) {
            queue_.pop_front();
        }
        // notBefore is in steady-clock time; a zero delay makes the delivery due at once.
        queue_.push_back({sid, std::move(body), std::chrono::steady_clock::now() + delay});
    }
    wake_.notify_all();
}

// Returns the first due delivery whose host is not being sent to and has no earlier delivery
// queued. It also sets wakeAt to the earliest notBefore among such first-per-host deliveries that
// are not yet due. end() with wakeAt empty means nothing can go until something changes.
std::deque<EventPublisher::Delivery>::iterator EventPublisher::NextDeliveryLocked(
    std::optional<std::chrono::steady_clock::time_point>& wakeAt) {
    const auto now = std::chrono::steady_clock::now();
    // Earlier events of a host go first: its later ones wait behind them.
    std::set<std::string> passed;
    for (auto delivery = queue_.begin(); delivery != queue_.end();) {
        const auto found = subscriptions_.find(delivery->sid);
        if (found == subscriptions_.end()) {
            delivery = queue_.erase(delivery);  // unsubscribed or dropped meanwhile
            continue;
        }
        const std::string& host = found->second.host;
        // A host's first queued delivery blocks its later ones even when it is not yet due, so a
        // change published right after an initial event waits out that event's 100 ms delay too.
        if (!sendingHosts_.count(host) && !passed.count(host)) {
            if (delivery->notBefore <= now) return delivery;
            if (!wakeAt || delivery->notBefore < *wakeAt) wakeAt = delivery->notBefore;
        }
        passed.insert(host);
        ++delivery;
    }
    return queue_.end();
}

void EventPublisher::Send() {
    // Each sender thread runs this loop, holding mutex_ except while a NOTIFY is being sent.
    std::unique_lock lock(mutex_);
    while (running_) {
        std::optional<std::chrono::steady_clock::time_point> wakeAt;
        const auto next = NextDeliveryLocked(wakeAt);
        if (next == queue_.end()) {
            if (wakeAt) {
                // This is a timed wait until the earliest pending notBefore; Enqueue, a finished
                // send and Stop also wake it.
                wake_.wait_until(lock, *wakeAt);
            } else {
                wake_.wait(lock);
            }
            continue;
        }
        Delivery delivery = std::move(*next);
        queue_.erase(next);
        // NextDeliveryLocked only returns deliveries whose SID it found, and the lock has been
        // held since, so found is valid here.
        auto found = subscriptions_.find(delivery.sid);
        const std::string callback = found->second.callback;
        const std::string host = found->second.host;
        // SEQ grows by one per attempted delivery of this subscription and is taken when the send
        // starts, so a failed send still uses up its number.
        const uint32_t sequence = found->second.sequence++;
        // Marking the host keeps other senders from sending it a later event while this one is
        // under way.
        sendingHosts_.insert(host);
        lock.unlock();
        const bool delivered = SendEventNotify(
            callback,
            {"Content-Type: text/xml; charset=\"utf-8\"", "NT: upnp:event", "NTS: upnp:propchange",
             "SID: " + delivery.sid, "SEQ: " + std::to_string(sequence)},
            delivery.body, &stopping_);
        lock.lock();
        sendingHosts_.erase(host);
        wake_.notify_all();  // the host's next event may go
        // The subscription is looked up again, since it may have been removed while the lock was
        // released.
        found = subscriptions_.find(delivery.sid);
        if (found == subscriptions_.end()) continue;
        // Failures count consecutive misses: one success resets them, and kMaxEventFailures in a
        // row drops the subscription.
        found->second.failures = delivered ? 0 : found->second.failures + 1;
        if (found->second.failures >= limits::kMaxEventFailures) subscriptions_.erase(found);
    }
}

}  // namespace vantrel
