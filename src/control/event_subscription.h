#pragma once

#include <atomic>
#include <optional>
#include <string>

namespace vantrel {

// What a renderer granted to a SUBSCRIBE: the subscription's id and how long
// it lasts before it must be renewed.
struct SubscriptionGrant {
    std::string sid;  // "uuid:..."
    int timeoutSeconds = 0;
};

// The subscriber side of GENA for one service's event URL. Each call sends
// one request and blocks its thread until the answer (at most the event
// time-outs of limits.h) or until `cancel` is raised.
class EventSubscription {
public:
    // We ask for this long; renderers may grant less (or more).
    static constexpr int kRequestedSeconds = 300;

    EventSubscription(std::string eventUrl, const std::atomic<bool>* cancel = nullptr)
        : eventUrl_(std::move(eventUrl)), cancel_(cancel) {}

    // SUBSCRIBE with CALLBACK <callbackUrl>; nothing when the renderer refused
    // or did not answer, or answered without a SID.
    std::optional<SubscriptionGrant> Subscribe(const std::string& callbackUrl) const;
    // SUBSCRIBE with the SID alone; nothing when the subscription is gone.
    std::optional<SubscriptionGrant> Renew(const std::string& sid) const;
    // UNSUBSCRIBE; true when the renderer answered 2xx.
    bool Unsubscribe(const std::string& sid) const;

private:
    std::optional<SubscriptionGrant> Grant(int status, const std::string& headers) const;

    std::string eventUrl_;
    const std::atomic<bool>* cancel_;
};

// The seconds of a TIMEOUT header ("Second-1800"); "Second-infinite" and
// anything unreadable count as `fallback`.
int SubscriptionSeconds(const std::string& timeoutHeader, int fallback);

}  // namespace vantrel
