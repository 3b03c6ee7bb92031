#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "control/playback_monitor.h"
#include "helpers/capture_server.h"
#include "helpers/raw_http.h"
#include "platform/app_server.h"
#include "platform/html_escape.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testing::CaptureServer;

std::string Ok(const std::string& element, const std::string& values = {}) {
    return CaptureServer::SoapAnswer(element, values);
}

std::string TransportEvent(const std::string& state) {
    return "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\"><e:property><LastChange>" +
           HtmlspecialcharsEncode(
               "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\"><InstanceID val=\"0\">"
               "<TransportState val=\"" +
               state +
               "\"/><AVTransportURI val=\"http://cdn/a.m3u8\"/>"
               "</InstanceID></Event>") +
           "</LastChange></e:property></e:propertyset>";
}

std::string FirstLine(const std::string& request) {
    return request.substr(0, request.find("\r\n"));
}

std::string Header(const std::string& request, const std::string& name) {
    const size_t at = request.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    const size_t from = at + name.size() + 4;
    return request.substr(from, request.find("\r\n", from) - from);
}

// The renderer's side of the exchange: a fixture that records every request
// and answers GENA and SOAP as `grant` and `transportState` say; our
// callback server on loopback, whose "/event" goes to the monitor under
// test; and what the monitor reported.
class PlaybackMonitorTest : public ::testing::Test {
protected:
    PlaybackMonitorTest() {
        callbacks_.Route("/event", [this](const ServerRequest& request, ServerResponse& response) {
            return monitor_.HandleNotify(request, response);
        });
        callbacks_.Start(0);
    }
    ~PlaybackMonitorTest() override { monitor_.Stop(); }

    // `elsewhere`: the renderer at its new address, which `down_` leaves up.
    std::optional<std::string> Answer(const std::string& request, bool elsewhere = false) {
        const std::string line = FirstLine(request);
        std::lock_guard lock(mutex_);
        if (down_ && !elsewhere) return std::string();  // gone: the connection closes unanswered
        if (line.starts_with("SUBSCRIBE") || line.starts_with("UNSUBSCRIBE")) {
            if (!grantSeconds_) return CaptureServer::Answer(412, "");
            if (line.starts_with("UNSUBSCRIBE")) return CaptureServer::Answer(200, "");
            const std::string sid =
                line.find("/rc/") != std::string::npos ? "uuid:rc-1" : "uuid:avt-1";
            if (onSubscribe_ && sid == "uuid:avt-1") onSubscribe_();
            return CaptureServer::Answer(
                200, "",
                "SID: " + sid + "\r\nTIMEOUT: Second-" + std::to_string(grantSeconds_) + "\r\n");
        }
        if (request.find("#GetTransportInfo\"") != std::string::npos)
            return Ok("GetTransportInfoResponse",
                      "<CurrentTransportState>" + transportState_ + "</CurrentTransportState>");
        if (request.find("#GetMediaInfo\"") != std::string::npos)
            return Ok("GetMediaInfoResponse", "<CurrentURI>http://cdn/a.m3u8</CurrentURI>");
        if (request.find("#GetPositionInfo\"") != std::string::npos)
            return Ok("GetPositionInfoResponse",
                      "<TrackDuration>0:02:00</TrackDuration><RelTime>" + position_ + "</RelTime>");
        if (request.find("#GetVolume\"") != std::string::npos)
            return Ok("GetVolumeResponse", "<CurrentVolume>12</CurrentVolume>");
        return Ok("R");
    }

    DeviceRecord Renderer(const std::string& uuid) const {
        DeviceRecord record;
        record.uuid = uuid;
        record.baseUrl = "http://127.0.0.1:" + std::to_string(renderer_.Port());
        record.services = {
            {"urn:schemas-upnp-org:service:AVTransport:1", "avt", "/avt", "/avt/e", "/avt.xml"},
            {"urn:schemas-upnp-org:service:RenderingControl:1", "rc", "/rc", "/rc/e", "/rc.xml"}};
        return record;
    }

    void Watch(const DeviceRecord& renderer) {
        monitor_.Watch(
            renderer,
            [this](const std::string&) {
                std::lock_guard lock(mutex_);
                return "http://" + ownAddress_ + ":" + std::to_string(callbacks_.Port()) + "/event";
            },
            [this](const PlaybackState& state) {
                std::lock_guard lock(mutex_);
                states_.push_back(state);
            });
    }

    testing::RawResponse Notify(const std::string& sid, const std::string& body,
                                const char* source = nullptr) {
        return testing::Exchange(
            callbacks_.Port(),
            testing::Request("NOTIFY", "/event",
                             "SID: " + sid +
                                 "\r\nNT: upnp:event\r\nNTS: upnp:propchange\r\nSEQ: "
                                 "0\r\nContent-Type: text/xml\r\n",
                             body),
            nullptr, source);
    }

    // The requests whose first line starts with `start`.
    std::vector<std::string> Requests(const std::string& start) const {
        std::vector<std::string> found;
        for (const std::string& request : renderer_.Requests())
            if (request.starts_with(start)) found.push_back(request);
        return found;
    }
    size_t Count(const std::string& needle) const {
        size_t count = 0;
        for (const std::string& request : renderer_.Requests())
            count += request.find(needle) != std::string::npos;
        return count;
    }
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
        for (auto end = std::chrono::steady_clock::now() + limit;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(10ms))
            if (done()) return true;
        return done();
    }
    std::string LastState() {
        std::lock_guard lock(mutex_);
        return states_.empty() ? "" : states_.back().transportState;
    }
    bool LastReachable() {
        std::lock_guard lock(mutex_);
        return !states_.empty() && states_.back().reachable;
    }
    void Set(bool down, const std::string& transportState) {
        std::lock_guard lock(mutex_);
        down_ = down;
        transportState_ = transportState;
    }

    std::mutex mutex_;
    int grantSeconds_ = 300;  // 0: SUBSCRIBE is refused
    bool down_ = false;
    std::string position_ = "0:00:00";
    std::string transportState_ = "STOPPED";
    std::string ownAddress_ = "127.0.0.1";  // where the renderer reaches our callback server
    std::function<void()> onSubscribe_;
    std::vector<PlaybackState> states_;
    CaptureServer renderer_{[this](const std::string& request) { return Answer(request); }};
    AppServer callbacks_;
    PlaybackMonitor monitor_;
};

TEST_F(PlaybackMonitorTest, EventsFromTheRendererKeepTheStateAndOthersAreIgnored) {
    // The initial event goes out before the SUBSCRIBE answer, as renderers
    // often manage: it must still count.
    // The fixture's answers agree with its events, as a renderer's do.
    transportState_ = "PAUSED_PLAYBACK";
    std::future<testing::RawResponse> initial;
    onSubscribe_ = [&] {
        initial = std::async(std::launch::async, [this] {
            return Notify("uuid:avt-1", TransportEvent("PAUSED_PLAYBACK"));
        });
    };
    Watch(Renderer("tv"));
    ASSERT_TRUE(WaitFor([&] { return Requests("SUBSCRIBE").size() == 2; }));
    const auto subscriptions = Requests("SUBSCRIBE");
    EXPECT_EQ(FirstLine(subscriptions[0]), "SUBSCRIBE /avt/e HTTP/1.1");
    EXPECT_EQ(FirstLine(subscriptions[1]), "SUBSCRIBE /rc/e HTTP/1.1");
    EXPECT_EQ(Header(subscriptions[0], "CALLBACK"),
              "<http://127.0.0.1:" + std::to_string(callbacks_.Port()) + "/event>");
    EXPECT_EQ(Header(subscriptions[0], "NT"), "upnp:event");
    EXPECT_EQ(Header(subscriptions[0], "TIMEOUT"), "Second-300");
    std::future<testing::RawResponse> sent;
    {
        std::lock_guard lock(mutex_);
        sent = std::move(initial);
    }
    ASSERT_TRUE(sent.valid());
    EXPECT_EQ(sent.get().status, 200);
    EXPECT_TRUE(monitor_.UsesEvents());
    EXPECT_EQ(monitor_.Current().uri, "http://cdn/a.m3u8");

    {
        std::lock_guard lock(mutex_);
        transportState_ = "PLAYING";
    }
    EXPECT_EQ(Notify("uuid:avt-1", TransportEvent("PLAYING")).status, 200);
    EXPECT_TRUE(WaitFor([&] { return LastState() == "PLAYING"; }));

    // Another SID, or the right one from a host that is not the renderer.
    EXPECT_EQ(Notify("uuid:someone-else", TransportEvent("STOPPED")).status, 412);
    EXPECT_EQ(Notify("uuid:avt-1", TransportEvent("STOPPED"), "127.0.0.2").status, 412);
    EXPECT_EQ(monitor_.Current().transportState, "PLAYING");

    // Another renderer: the first one's subscriptions are cancelled.
    const size_t asked = Count("#GetTransportInfo\"");
    Watch(Renderer("tv2"));
    ASSERT_TRUE(WaitFor([&] { return Requests("UNSUBSCRIBE").size() == 2; }));
    for (const std::string& request : Requests("UNSUBSCRIBE"))
        EXPECT_TRUE(Header(request, "SID") == "uuid:avt-1" ||
                    Header(request, "SID") == "uuid:rc-1");
    ASSERT_TRUE(WaitFor([&] { return Requests("SUBSCRIBE").size() == 4; }));
    // It asks the new renderer once both subscriptions are taken: only then
    // does it hold both SIDs to cancel.
    ASSERT_TRUE(WaitFor([&] { return Count("#GetTransportInfo\"") > asked; }));
    // And at the end.
    monitor_.Stop();
    EXPECT_EQ(Requests("UNSUBSCRIBE").size(), 4u);
}

TEST_F(PlaybackMonitorTest, SubscriptionsAreRenewedBeforeTheyExpire) {
    grantSeconds_ = 2;
    Watch(Renderer("tv"));
    ASSERT_TRUE(WaitFor([&] { return Requests("SUBSCRIBE").size() == 2; }));
    const auto subscribed = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return Count("SID: uuid:avt-1") >= 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - subscribed, 1800ms);
    const std::string renewal = Requests("SUBSCRIBE /avt/e")[1];
    EXPECT_EQ(Header(renewal, "CALLBACK"), "");
    EXPECT_EQ(Header(renewal, "NT"), "");
    EXPECT_TRUE(monitor_.UsesEvents());
}

TEST_F(PlaybackMonitorTest, ARendererThatRefusesSubscribeIsPolledWhileAllowed) {
    grantSeconds_ = 0;
    Watch(Renderer("tv"));
    ASSERT_TRUE(WaitFor([&] { return LastState() == "STOPPED"; }));
    EXPECT_FALSE(monitor_.UsesEvents());
    EXPECT_EQ(monitor_.Current().volume, 12);
    {
        std::lock_guard lock(mutex_);
        transportState_ = "PLAYING";
    }
    ASSERT_TRUE(WaitFor([&] { return LastState() == "PLAYING"; }, 2500ms));

    // About once a second, and not at all while the push page is hidden.
    const size_t before = Count("#GetTransportInfo\"");
    std::this_thread::sleep_for(2200ms);
    const size_t polled = Count("#GetTransportInfo\"") - before;
    EXPECT_GE(polled, 1u);
    EXPECT_LE(polled, 3u);
    monitor_.SetPollingAllowed(false);
    std::this_thread::sleep_for(100ms);
    const size_t hidden = Count("#GetTransportInfo\"");
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Count("#GetTransportInfo\""), hidden);
}

// gmediarender killed while it plays, then started again: it is stopped
// and has forgotten our subscription. Once it answers again it is
// subscribed to anew and asked for everything, not shown playing.
TEST_F(PlaybackMonitorTest, ARendererThatComesBackIsSubscribedAnewAndAskedAtOnce) {
    Watch(Renderer("tv"));
    ASSERT_TRUE(
        WaitFor([&] { return Requests("SUBSCRIBE").size() == 2 && LastState() == "STOPPED"; }));
    Set(false, "PLAYING");
    EXPECT_EQ(Notify("uuid:avt-1", TransportEvent("PLAYING")).status, 200);
    ASSERT_TRUE(WaitFor([&] { return LastState() == "PLAYING"; }));

    Set(true, "STOPPED");
    ASSERT_TRUE(WaitFor([&] { return !LastReachable(); }));
    // While it is away it is asked again, less and less often.
    const size_t before = renderer_.Requests().size();
    std::this_thread::sleep_for(2500ms);
    EXPECT_LE(renderer_.Requests().size() - before, 3u);

    Set(false, "STOPPED");
    ASSERT_TRUE(WaitFor([&] { return LastReachable() && LastState() == "STOPPED"; }, 6000ms));
    // Subscribed anew once it answered: the first subscription, and this one.
    const auto subscriptions = [&] {
        size_t fresh = 0;
        for (const std::string& request : Requests("SUBSCRIBE /avt/e"))
            fresh += !Header(request, "CALLBACK").empty();
        return fresh;
    };
    EXPECT_TRUE(WaitFor([&] { return subscriptions() == 2 && monitor_.UsesEvents(); }))
        << subscriptions();
}

// This machine's address changed (DHCP, another Wi-Fi): the renderer is
// subscribed to anew with a callback at the new address; a change that
// leaves the callback as it was costs nothing.
TEST_F(PlaybackMonitorTest, EventsFollowOurNewAddress) {
    Watch(Renderer("tv"));
    const auto callbacksTo = [&](const std::string& address) {
        size_t count = 0;
        for (const std::string& request : Requests("SUBSCRIBE"))
            count += Header(request, "CALLBACK").find("//" + address + ":") != std::string::npos;
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return callbacksTo("127.0.0.1") == 2 && monitor_.UsesEvents(); }));
    monitor_.AddressesChanged();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Requests("SUBSCRIBE").size(), 2u);

    {
        std::lock_guard lock(mutex_);
        ownAddress_ = "127.0.0.2";
    }
    monitor_.AddressesChanged();
    EXPECT_TRUE(WaitFor([&] { return callbacksTo("127.0.0.2") == 2 && monitor_.UsesEvents(); }));
    EXPECT_EQ(Requests("UNSUBSCRIBE").size(), 2u);  // the old ones are cancelled
}

// A seek while paused: gmediarender answers the old position while it
// still seeks, and sends no event afterwards; the position is asked again.
TEST_F(PlaybackMonitorTest, APausedRendererIsAskedAgainAfterASeek) {
    Set(false, "PAUSED_PLAYBACK");
    Watch(Renderer("tv"));
    ASSERT_TRUE(WaitFor([&] { return monitor_.UsesEvents() && LastState() == "PAUSED_PLAYBACK"; }));
    monitor_.RefreshAfterSeek();
    std::this_thread::sleep_for(150ms);
    {
        std::lock_guard lock(mutex_);
        position_ = "0:01:00";  // the seek has taken effect
    }
    EXPECT_TRUE(WaitFor([&] { return monitor_.Current().position == "0:01:00"; }, 2000ms));
}

// A TV that restarts on another port announces its new LOCATION; the
// device list follows it, and so does the monitor once the old address no
// longer answers.
TEST_F(PlaybackMonitorTest, ARendererThatMovedIsFollowedToItsNewAddress) {
    CaptureServer moved([this](const std::string& request) { return Answer(request, true); });
    DeviceRecord now = Renderer("tv");
    now.baseUrl = "http://127.0.0.1:" + std::to_string(moved.Port());
    monitor_.SetRelocate([&](const std::string& uuid) -> std::optional<DeviceRecord> {
        if (uuid == "tv") return now;
        return std::nullopt;
    });
    Watch(Renderer("tv"));
    ASSERT_TRUE(WaitFor([&] { return LastState() == "STOPPED"; }));
    Set(false, "PLAYING");
    EXPECT_EQ(Notify("uuid:avt-1", TransportEvent("PLAYING")).status, 200);
    ASSERT_TRUE(WaitFor([&] { return LastState() == "PLAYING"; }));
    const size_t before = [&] {
        std::lock_guard lock(mutex_);
        return states_.size();
    }();
    Set(true, "PLAYING");  // the old address is gone
    // Unreachable there, then asked at once at the new address.
    const auto wentAndCame = [&] {
        std::lock_guard lock(mutex_);
        return std::any_of(states_.begin() + static_cast<long>(before), states_.end(),
                           [](const PlaybackState& state) { return !state.reachable; }) &&
               states_.back().reachable;
    };
    ASSERT_TRUE(WaitFor(wentAndCame, 4000ms));
    // And subscribed to there, once it answered.
    const auto subscribed = [&] {
        size_t count = 0;
        for (const std::string& request : moved.Requests())
            count +=
                request.starts_with("SUBSCRIBE /avt/e") && !Header(request, "CALLBACK").empty();
        return count;
    };
    EXPECT_TRUE(WaitFor([&] { return subscribed() == 1; })) << subscribed();
    monitor_.Stop();  // before `now` and `moved`, which its thread uses, go
}

}  // namespace
}  // namespace vantrel
