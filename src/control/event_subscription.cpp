/*
 * Sends GENA SUBSCRIBE, renewal and UNSUBSCRIBE requests to one event URL and turns a 200 answer
 * into a grant of SID and seconds. Subscribe and Renew share Grant; only Renew accepts a 200
 * answer without a SID.
 */
#include "control/event_subscription.h"

#include <charconv>

#include "platform/text_search.h"
#include "platform/http_client.h"
#include "ssdp/header_map.h"

namespace vantrel {
namespace {

std::string TimeoutLine() {
    // Every SUBSCRIBE asks for kRequestedSeconds, giving "TIMEOUT: Second-300".
    return "TIMEOUT: Second-" + std::to_string(EventSubscription::kRequestedSeconds);
}

}  // namespace

int SubscriptionSeconds(const std::string& timeoutHeader, int fallback) {
    // Lowercased first, so "Second-1800" and "SECOND-1800" both match the prefix.
    const std::string value = AsciiLower(timeoutHeader);
    constexpr std::string_view kPrefix = "second-";
    if (!value.starts_with(kPrefix)) return fallback;
    int seconds = 0;
    const char* first = value.data() + kPrefix.size();
    const char* last = value.data() + value.size();
    const auto [end, error] = std::from_chars(first, last, seconds);
    // "second-infinite" does not parse, a number too big for int reports an error, and zero or
    // less is refused, all giving fallback; digits followed by other text still count, so
    // "second-90x" gives 90.
    if (error != std::errc() || end == first || seconds <= 0) return fallback;
    return seconds;
}

std::optional<SubscriptionGrant> EventSubscription::Grant(int status,
                                                          const std::string& headers) const {
    // Only 200 grants. A missing SID also means no grant, and a missing or unreadable TIMEOUT
    // counts as the 300 seconds asked for.
    if (status != 200) return std::nullopt;
    HeaderMap answer;
    answer.Parse(headers);
    SubscriptionGrant grant;
    grant.sid = answer.Get("SID");
    if (grant.sid.empty()) return std::nullopt;
    grant.timeoutSeconds = SubscriptionSeconds(answer.Get("TIMEOUT"), kRequestedSeconds);
    return grant;
}

std::optional<SubscriptionGrant> EventSubscription::Subscribe(
    const std::string& callbackUrl) const {
    // A first subscription carries CALLBACK and NT; a renewal sends only SID and TIMEOUT.
    const GenaAnswer answer = SendGenaRequest(
        "SUBSCRIBE", eventUrl_, {"CALLBACK: <" + callbackUrl + ">", "NT: upnp:event", TimeoutLine()},
        {}, cancel_);
    return Grant(answer.status, answer.headers);
}

std::optional<SubscriptionGrant> EventSubscription::Renew(const std::string& sid) const {
    const GenaAnswer answer =
        SendGenaRequest("SUBSCRIBE", eventUrl_, {"SID: " + sid, TimeoutLine()}, {}, cancel_);
    std::optional<SubscriptionGrant> grant = Grant(answer.status, answer.headers);
    // Some renderers leave the SID out of a renewal's answer: it stays the same.
    if (!grant && answer.status == 200) grant = SubscriptionGrant{sid, kRequestedSeconds};
    return grant;
}

bool EventSubscription::Unsubscribe(const std::string& sid) const {
    const GenaAnswer answer = SendGenaRequest("UNSUBSCRIBE", eventUrl_, {"SID: " + sid}, {}, cancel_);
    return answer.status >= 200 && answer.status < 300;
}

}  // namespace vantrel
