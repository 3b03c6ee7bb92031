/*
 * Tests the event publisher: checking a callback against the subscriber's own address, subscribing
 * and renewing with timeouts held within limits, expiry against an injected clock, a cap on
 * subscriptions per host, and delivery in which a stalled subscriber must not delay others or
 * Stop. The fixture hands the publisher a clock lambda that returns now_, so Advance moves the
 * publisher's time without sleeping. Renewals go through Subscribe with a SID and no callback or
 * NT.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "helpers/capture_server.h"
#include "helpers/listeners.h"
#include "platform/limits.h"
#include "renderer/event_publisher.h"

namespace vantrel {
namespace {

TEST(AcceptableCallbackTest, OnlyTheSubscribersOwnHttpAddress) {
    const struct {
        const char* header;
        const char* peer;
        const char* callback;
    } cases[] = {
        {"<http://10.0.0.9:5000/cb>", "10.0.0.9", "http://10.0.0.9:5000/cb"},
        // Another host would let anyone make us flood a third party (CallStranger).
        {"<http://10.0.0.8:5000/cb>", "10.0.0.9", ""},
        {"<http://10.0.0.8/a><http://10.0.0.9/b>", "10.0.0.9", "http://10.0.0.9/b"},
        {"<https://10.0.0.9/cb>", "10.0.0.9", ""},
        {"<HTTP://10.0.0.9/cb>", "10.0.0.9", "HTTP://10.0.0.9/cb"},
        {"http://10.0.0.9/cb", "10.0.0.9", ""},  // no angle brackets
        {"<http://10.0.0.9/cb", "10.0.0.9", ""},
        {"<http://10.0.0.9/cb>", "", ""},
        {"", "10.0.0.9", ""},
    };
    // From the angle-bracketed URLs, the first plain http one whose host is the peer is returned
    // as written, scheme case included. An https URL, missing or unclosed brackets, an empty
    // header or an empty peer give empty text.
    for (const auto& c : cases)
        EXPECT_EQ(AcceptableCallback(c.header, c.peer), c.callback) << c.header << " " << c.peer;
    const std::string longPath(limits::kMaxCallbackLength, 'a');
    // kMaxCallbackLength characters of path plus scheme and host go past the limit, so an
    // otherwise acceptable callback is refused.
    EXPECT_EQ(AcceptableCallback("<http://10.0.0.9/" + longPath + ">", "10.0.0.9"), "");
}

// Subscriptions against a clock the test moves.
class EventPublisherTest : public ::testing::Test {
protected:
    void SetUp() override { events_.Start(nullptr); }
    void Advance(int seconds) { now_ += std::chrono::seconds(seconds); }
    EventPublisher::SubscribeResult Subscribe(const std::string& timeout = "Second-300") {
        return events_.Subscribe("AVTransport", "<http://10.0.0.9:5000/cb>", "upnp:event", "",
                                 timeout, "10.0.0.9");
    }
    EventPublisher::SubscribeResult Renew(const std::string& sid,
                                          const std::string& service = "AVTransport") {
        // A renewal sends only the SID and timeout, with callback and NT left empty.
        return events_.Subscribe(service, "", "", sid, "Second-300", "10.0.0.9");
    }

    std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
    // events_ is declared after now_, so now_ is initialised before the publisher that holds the
    // clock lambda exists; the lambda reads now_ on each call, so Advance takes effect at once.
    EventPublisher events_{[this] { return now_; }};
};

TEST_F(EventPublisherTest, SubscribeTakesWellFormedRequestsAndBoundsTheTimeout) {
    const struct {
        const char* callback;
        const char* nt;
        const char* timeout;
        int status;
        int seconds;
    } cases[] = {
        {"<http://10.0.0.9/cb>", "upnp:event", "Second-300", 200, 300},
        {"<http://10.0.0.9/cb>", "upnp:event", "second-5", 200, limits::kMinSubscriptionSeconds},
        {"<http://10.0.0.9/cb>", "upnp:event", "Second-infinite", 200,
         limits::kMaxSubscriptionSeconds},
        {"<http://10.0.0.9/cb>", "upnp:event", "", 200, limits::kMaxSubscriptionSeconds},
        {"<http://10.0.0.9/cb>", "upnp:propchange", "Second-300", 412, 0},
        {"<http://10.0.0.7/cb>", "upnp:event", "Second-300", 412, 0},
        {"", "upnp:event", "Second-300", 412, 0},
    };
    // The "Second-" prefix matches in any case. Five seconds is raised to kMinSubscriptionSeconds,
    // and "infinite" or a missing timeout gives kMaxSubscriptionSeconds. An NT other than
    // upnp:event, a callback on another host, or no callback gives 412.
    for (const auto& c : cases) {
        const auto result =
            events_.Subscribe("AVTransport", c.callback, c.nt, "", c.timeout, "10.0.0.9");
        EXPECT_EQ(result.status, c.status) << c.callback << " " << c.nt << " " << c.timeout;
        if (c.status != 200) continue;
        EXPECT_EQ(result.timeoutSeconds, c.seconds) << c.timeout;
        // Every SID granted here begins with "uuid:".
        EXPECT_EQ(result.sid.rfind("uuid:", 0), 0u);
    }
}

TEST_F(EventPublisherTest, RenewalsExtendAndExpiredSubscriptionsAreGone) {
    const std::string sid = Subscribe().sid;
    const struct {
        const char* label;
        int advance;          // seconds on the clock before the renewal
        const char* service;  // renewed for
        const char* renewSid;
        int status;
        int count;  // subscriptions afterwards
    } cases[] = {
        {"in time", 299, "AVTransport", nullptr, 200, 1},
        {"again, counted from the renewal", 299, "AVTransport", nullptr, 200, 1},
        {"for another service", 1, "RenderingControl", nullptr, 412, 1},
        {"an unknown SID", 0, "AVTransport", "uuid:nobody", 412, 1},
        {"after expiry", 300, "AVTransport", nullptr, 412, 0},
    };
    // The cases share one clock and run in order. The second renewal comes 598 s after
    // subscribing, so the first renewal restarted the 300 s count. A renewal for another service
    // fails but keeps the subscription. The last case comes 301 s after the last good renewal, so
    // the subscription has expired and is removed.
    for (const auto& c : cases) {
        Advance(c.advance);
        const auto result = Renew(c.renewSid ? c.renewSid : sid, c.service);
        EXPECT_EQ(result.status, c.status) << c.label;
        EXPECT_EQ(events_.SubscriptionCount(), c.count) << c.label;
    }
    // A renewal may not name a callback.
    const std::string other = Subscribe().sid;
    // A request that carries both a SID and a callback is refused, even for a live subscription.
    EXPECT_EQ(events_.Subscribe("AVTransport", "<http://10.0.0.9/cb>", "", other, "", "10.0.0.9")
                  .status,
              412);
    EXPECT_EQ(events_.Unsubscribe(other), 200);
    // Unsubscribe removes a SID once, and the second call finds nothing.
    EXPECT_EQ(events_.Unsubscribe(other), 412);
}

TEST_F(EventPublisherTest, OneHostCannotHoldEverySubscription) {
    for (int i = 0; i < limits::kMaxSubscriptionsPerHost; ++i)
        EXPECT_EQ(Subscribe().status, 200) << i;
    EXPECT_EQ(Subscribe().status, 503);
    EXPECT_EQ(events_.Subscribe("AVTransport", "<http://10.0.0.8/cb>", "upnp:event", "", "",
                                "10.0.0.8")
                  .status,
              200);
}

// Sixteen subscriptions of one host whose callback accepts and never
// answers hold up that host's events only: another controller's events
// arrive at once, and stopping does not wait for the stalled deliveries.
TEST(EventDeliveryTest, AStalledSubscriberDelaysNobodyElse) {
    const testing::SilentListener stalled("127.0.0.9");
    ASSERT_TRUE(stalled.Valid());
    const std::string stalledCallback = "<" + stalled.Url("/cb") + ">";
    testing::CaptureServer controller(
        [](const std::string&) { return testing::CaptureServer::Answer(200, ""); });

    EventPublisher events;
    events.Start(nullptr);
    // Every subscription the stalled host may hold points at the same silent listener, so each
    // publish starts deliveries that never get an answer.
    for (int i = 0; i < limits::kMaxSubscriptionsPerHost; ++i) {
        ASSERT_EQ(events.Subscribe("AVTransport", stalledCallback, "upnp:event", "", "", "127.0.0.9")
                      .status,
                  200);
    }
    ASSERT_EQ(events.Subscribe("AVTransport", "<" + controller.Url("/cb") + ">", "upnp:event", "",
                               "", "127.0.0.1")
                  .status,
              200);
    const auto started = std::chrono::steady_clock::now();
    // The wait loop allows ten seconds so that a failure is reported instead of hanging, but the
    // check below demands that all three events reach the controller within 500 ms.
    for (int i = 0; i < 3; ++i) events.Publish("AVTransport", "<e:propertyset/>");
    while (controller.Requests().size() < 3 &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(controller.Requests().size(), 3u);
    EXPECT_LT(waited, std::chrono::milliseconds(500))
        << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
    const auto stopping = std::chrono::steady_clock::now();
    events.Stop();  // with deliveries to the stalled host under way
    // Stop has to return within a second although deliveries to the silent listener are still
    // under way.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(1));
}

}  // namespace
}  // namespace vantrel
