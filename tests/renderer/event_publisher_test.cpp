#include <gtest/gtest.h>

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
    for (const auto& c : cases)
        EXPECT_EQ(AcceptableCallback(c.header, c.peer), c.callback) << c.header << " " << c.peer;
    const std::string longPath(limits::kMaxCallbackLength, 'a');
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
        return events_.Subscribe(service, "", "", sid, "Second-300", "10.0.0.9");
    }

    std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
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
    for (const auto& c : cases) {
        const auto result =
            events_.Subscribe("AVTransport", c.callback, c.nt, "", c.timeout, "10.0.0.9");
        EXPECT_EQ(result.status, c.status) << c.callback << " " << c.nt << " " << c.timeout;
        if (c.status != 200) continue;
        EXPECT_EQ(result.timeoutSeconds, c.seconds) << c.timeout;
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
    for (const auto& c : cases) {
        Advance(c.advance);
        const auto result = Renew(c.renewSid ? c.renewSid : sid, c.service);
        EXPECT_EQ(result.status, c.status) << c.label;
        EXPECT_EQ(events_.SubscriptionCount(), c.count) << c.label;
    }
    // A renewal may not name a callback.
    const std::string other = Subscribe().sid;
    EXPECT_EQ(events_.Subscribe("AVTransport", "<http://10.0.0.9/cb>", "", other, "", "10.0.0.9")
                  .status,
              412);
    EXPECT_EQ(events_.Unsubscribe(other), 200);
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

}  // namespace
}  // namespace vantrel
