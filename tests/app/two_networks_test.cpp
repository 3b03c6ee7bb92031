#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/device_combo.h"
#include "app/discovery.h"
#include "app/main_handlers.h"
#include "app/startup.h"
#include "fake_view.h"
#include "helpers/child_process.h"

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

    AppState state;
    testing::FakeView view;
    DeviceCombo combo(state.devices, view);
    MainHandlers handlers(state, view);
    ASSERT_TRUE(state.fileServer.Start());
    ASSERT_TRUE(StartDiscovery(state, view, [&combo](int n) { combo.OnDeviceFound(n); }));
    // Well within the first search's MX of 5: the follow-ups are answered at once.
    ASSERT_TRUE(view.RunPostedUntil(2));
    EXPECT_EQ(view.Events(), (std::vector<std::string>{"add-device Bedroom TV 1", "select 0"}));
    const DeviceRecord record = state.devices.Copy(1).value_or(DeviceRecord{});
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
    EXPECT_EQ(state.fileServer.Publish(file, record.baseUrl).rfind("http://10.77.0.1:16789/1?", 0),
              0u);

    handlers.CancelWork();
    ReleaseAll(state);
    tv.CloseInput();
    EXPECT_EQ(tv.Wait(), 0);
}

}  // namespace
}  // namespace vantrel
