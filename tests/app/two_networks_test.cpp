#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "app/window/device_combo.h"
#include "app/window/main_handlers.h"
#include "fake_view.h"
#include "helpers/child_process.h"
#include "helpers/standins.h"
#include "session/program_diagnosis.h"
#include "session/session.h"
#include "session/startup.h"

namespace vantrel {
namespace {

// Runs on the "app" host of tests/netns/lan with VANTREL_LAN_DECOY=1: the
// default and multicast routes point at a link with nothing on it (as a VPN
// would), and the renderer is behind the other link (10.77.0.0/24).
TEST(TwoNetworksTest, ARendererBehindTheOtherInterfaceIsFoundAndServed) {
    testing::ChildProcess tv(testing::OnOtherHost(
        {VANTREL_FAKE_RENDERER, "--name", "Bedroom TV", "--uuid-prefix", "bedroom"}));
    ASSERT_TRUE(tv.Started());
    const auto ready = tv.ReadLine(std::chrono::seconds(5));
    ASSERT_TRUE(ready && ready->starts_with("ready")) << ready.value_or("no answer");

    testing::FakeView view;
    Session session{view};
    DeviceCombo combo(session.Devices(), view);
    MainHandlers handlers(session, view);
    ASSERT_TRUE(session.Files().Start());
    ASSERT_TRUE(session.Discover({[&combo](int n) { combo.OnDeviceFound(n); }, {}}));
    // Well within the first search's MX of 5: the follow-ups are answered at once.
    ASSERT_TRUE(view.RunPostedUntil(2));
    EXPECT_EQ(view.Events(),
              (std::vector<std::string>{"add-device Bedroom TV 1 at 0", "select 0"}));
    const DeviceRecord record = session.Devices().Copy(1).value_or(DeviceRecord{});
    EXPECT_EQ(record.heardFrom, "10.77.0.2");

    // A local file is offered on the address of the link that reaches the
    // renderer, not on the default route's.
    const std::string file = ::testing::TempDir() + "two-networks.mp4";
    std::ofstream(file) << "video";
    view.selectedIndex = 0;
    view.selectedValue = 1;
    handlers.PublishLocalFile(file);
    for (int i = 0; i < 500 && !view.Events().back().starts_with("message"); ++i) {
        view.RunPosted();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(view.Events().back(), "message 完成");
    EXPECT_EQ(session.Files().Publish(file, record.baseUrl).rfind("http://10.77.0.1:16789/1?", 0),
              0u);

    handlers.CancelWork();
    session.Release();
    tv.CloseInput();
    EXPECT_EQ(tv.Wait(), 0);
}

// The diagnosis of the same network: the routes point at the empty link,
// yet the renderer behind the other one is found there and would be listed,
// its loopback LOCATION read as the sender's; the router is not, and says why.
TEST(TwoNetworksTest, DoctorFindsTheRendererBehindTheOtherInterface) {
    testing::ChildProcess tv(
        testing::OnOtherHost({VANTREL_FAKE_RENDERER, "--name", "Bedroom TV", "--uuid-prefix",
                              "bedroom", "--location-host", "127.0.0.1"}));
    testing::ChildProcess router(testing::OnOtherHost(
        {VANTREL_FAKE_RENDERER, "--uuid-prefix", "router", "--router", "yes"}));
    for (testing::ChildProcess* peer : {&tv, &router}) {
        ASSERT_TRUE(peer->Started());
        const auto ready = peer->ReadLine(std::chrono::seconds(5));
        ASSERT_TRUE(ready && ready->starts_with("ready")) << ready.value_or("no answer");
    }

    const testing::StandIns noFirewall(std::map<std::string, std::string>{});
    testing::FakeView view;
    Session session(view);
    ASSERT_TRUE(session.Discover());
    const DiagnosisReport report =
        RunDiagnosis(session.DiagnosisFor(std::chrono::milliseconds(1500)));
    std::map<std::string, const InterfaceFinding*> interfaces;
    for (const InterfaceFinding& finding : report.machine.interfaces)
        interfaces[finding.interface.name] = &finding;
    ASSERT_TRUE(interfaces.count("veth-app") && interfaces.count("veth-vpn"));
    EXPECT_TRUE(interfaces["veth-vpn"]->defaultRoute);
    EXPECT_TRUE(interfaces["veth-vpn"]->multicastRoute);
    EXPECT_FALSE(interfaces["veth-app"]->defaultRoute);
    EXPECT_FALSE(interfaces["veth-app"]->multicastRoute);
    EXPECT_EQ(interfaces["veth-app"]->interface.address, "10.77.0.1");

    ASSERT_EQ(report.devices.size(), 2u);
    const DeviceFinding& found =
        report.devices[0].uuids[0] == "bedroom-1" ? report.devices[0] : report.devices[1];
    const DeviceFinding& other =
        &found == &report.devices[0] ? report.devices[1] : report.devices[0];
    EXPECT_EQ(found.address, "10.77.0.2");
    EXPECT_EQ(found.interfaces, std::vector<std::string>{"veth-app"});
    EXPECT_TRUE(found.locationRewritten);
    EXPECT_TRUE(found.location.starts_with("http://127.0.0.1:")) << found.location;
    EXPECT_TRUE(found.fetchedLocation.starts_with("http://10.77.0.2:")) << found.fetchedLocation;
    EXPECT_EQ(found.verdict, DeviceFinding::Verdict::Listed);
    EXPECT_EQ(found.listedAs, std::vector<std::string>{"Bedroom TV"});
    EXPECT_EQ(other.uuids, std::vector<std::string>{"router-1"});
    EXPECT_EQ(other.interfaces, std::vector<std::string>{"veth-app"});
    EXPECT_EQ(other.verdict, DeviceFinding::Verdict::NoAvTransport);
    EXPECT_EQ(report.ListedRenderers(), 1);

    for (testing::ChildProcess* peer : {&tv, &router}) {
        peer->CloseInput();
        EXPECT_EQ(peer->Wait(), 0);
    }
}

}  // namespace
}  // namespace vantrel
