#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/window/device_combo.h"
#include "app/window/main_handlers.h"
#include "fake_view.h"
#include "helpers/fake_renderer.h"
#include "helpers/listeners.h"
#include "session/messages.h"
#include "session/session.h"
#include "session/startup.h"

namespace vantrel {
namespace {

using testing::FakeRenderer;

FakeRenderer::Options Renderers(int count, const std::string& name, const std::string& uuidPrefix,
                                bool renderer = true) {
    FakeRenderer::Options options;
    options.count = count;
    options.name = name;
    options.uuidPrefix = uuidPrefix;
    options.renderer = renderer;
    return options;
}

// The names added to the combo box, sorted, after checking that the first
// one was selected and that the numbers are 1 and 2 in the order added.
std::vector<std::string> Shown(const std::vector<std::string>& events) {
    std::vector<std::string> names;
    int expectedNumber = 1;
    for (const std::string& event : events) {
        if (event == "select 0") {
            EXPECT_EQ(names.size(), 1u) << "the first item is selected";
            continue;
        }
        if (!event.starts_with("add-device ")) continue;
        const std::string added = event.substr(0, event.rfind(" at "));
        const size_t space = added.rfind(' ');
        EXPECT_EQ(added.substr(space + 1), std::to_string(expectedNumber++)) << event;
        names.push_back(added.substr(11, space - 11));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs in a private network namespace: the program's SSDP engine and the
// simulated renderers share its loopback.
class DiscoveryTest : public ::testing::Test {
protected:
    DiscoveryTest() {
        handlers_.rediscover = [this] { combo_.OnEmptied(session_.Rediscover()); };
    }
    ~DiscoveryTest() override { session_.Release(); }

    bool Start() {
        return session_.Discover({[this](int n) { combo_.OnDeviceFound(n); },
                                  [this](int n) { combo_.OnDeviceRemoved(n); }});
    }

    testing::FakeView view_;
    Session session_{view_};
    DeviceCombo combo_{session_.Devices(), view_};
    MainHandlers handlers_{session_, view_};
};

TEST_F(DiscoveryTest, RenderersAnsweringTheSearchFillTheComboBox) {
    FakeRenderer renderers(Renderers(2, "客厅电视", "living-room"));
    FakeRenderer router(Renderers(1, "Router", "router", /*renderer=*/false));
    ASSERT_TRUE(renderers.Ready() && router.Ready());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(view_.RunPostedUntil(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    view_.RunPosted();
    // Descriptions are fetched in parallel: the devices come in either order.
    EXPECT_EQ(Shown(view_.Events()), (std::vector<std::string>{"客厅电视", "客厅电视 2"}))
        << "the router offers no AVTransport";

    // "N" twice: the box empties each time and fills again from 1.
    for (int press = 0; press < 2; ++press) {
        handlers_.OnRediscoverClicked();
        const size_t before = view_.Events().size();
        ASSERT_TRUE(view_.RunPostedUntil(before + 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        view_.RunPosted();
        const std::vector<std::string> events = view_.Events();
        EXPECT_EQ(events[events.size() - 4], "clear-devices");
        EXPECT_EQ(Shown({events.end() - 3, events.end()}),
                  (std::vector<std::string>{"客厅电视", "客厅电视 2"}));
    }
    // One search at start and one per "N", each followed by searches with MX 1.
    const std::vector<std::string> searches = renderers.Searches();
    EXPECT_EQ(std::count(searches.begin(), searches.end(), "5 upnp:rootdevice"), 3);
    EXPECT_GE(std::count(searches.begin(), searches.end(),
                         "1 urn:schemas-upnp-org:device:MediaRenderer:1"),
              3);
}

// A renderer that never heard the first search (a lost datagram on Wi-Fi)
// answers a follow-up, and is listed within about a second.
TEST_F(DiscoveryTest, ALostFirstSearchCostsNothing) {
    FakeRenderer::Options options = Renderers(1, "Lossy TV", "lossy");
    options.lostSearches = 1;
    FakeRenderer lossy(options);
    ASSERT_TRUE(lossy.Ready());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(view_.RunPostedUntil(2));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_EQ(view_.Events(), (std::vector<std::string>{"add-device Lossy TV 1 at 0", "select 0"}));
    const std::vector<std::string> searches = lossy.Searches();
    ASSERT_GE(searches.size(), 2u);
    EXPECT_EQ(searches[0], "5 upnp:rootdevice");
    EXPECT_EQ(searches[1], "1 upnp:rootdevice");
}

TEST_F(DiscoveryTest, AnnouncementsAddDevicesAndAByebyeTakesItsItemAway) {
    ASSERT_TRUE(Start());
    FakeRenderer late(Renderers(1, "Late TV", "late"));
    ASSERT_TRUE(late.Ready());
    late.Announce("127.0.0.1");
    ASSERT_TRUE(view_.RunPostedUntil(2));
    EXPECT_EQ(view_.Events(), (std::vector<std::string>{"add-device Late TV 1 at 0", "select 0"}));
    late.Announce("127.0.0.1");  // known: nothing more
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    view_.RunPosted();
    EXPECT_EQ(view_.Events().size(), 2u);

    UdpMulticastSocket tv;
    ASSERT_TRUE(tv.Open({}, 0));
    ASSERT_TRUE(
        tv.SendTo("NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                  "NT: urn:schemas-upnp-org:device:MediaRenderer:1\r\nNTS: ssdp:byebye\r\n"
                  "USN: uuid:" +
                      late.Uuid(1) + "::urn:schemas-upnp-org:device:MediaRenderer:1\r\n\r\n",
                  "239.255.255.250", 1900));
    ASSERT_TRUE(view_.RunPostedUntil(3));
    EXPECT_EQ(view_.Events().back(), "remove-device 1");
}

TEST_F(DiscoveryTest, PortHeldWithoutSharingIsReportedAndNothingStarts) {
    UniqueFd holder(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = testing::Ipv4SocketAddress(INADDR_ANY, 1900);
    ASSERT_EQ(::bind(holder.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_FALSE(Start());
    EXPECT_EQ(view_.Events(), std::vector<std::string>{"message Address already in use"});
    EXPECT_FALSE(session_.IsDiscovering());
    // "N" still empties the list; its search fails without a message.
    handlers_.OnRediscoverClicked();
    EXPECT_EQ(view_.Events().back(), "clear-devices");
}

}  // namespace
}  // namespace vantrel
