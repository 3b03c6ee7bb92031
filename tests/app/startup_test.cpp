/*
 * Drives RunStartup against a FakeView that records what the window is told, with StartupSteps
 * callbacks replaced by counters or canned results. Each test reads the recorded events, the
 * AppState's servers and the counters to see which start-up steps ran and in what order. The file
 * server searches the fixed ports, so tests block some of them first with Occupy. Every AppState
 * must go through ReleaseAll before the next one is started, because the servers keep port 16789
 * and the other resources until then.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/messages.h"
#include "app/startup.h"
#include "fake_view.h"
#include "helpers/listeners.h"
#include "helpers/raw_http.h"
#include "helpers/standins.h"

namespace vantrel {
namespace {

using testing::FakeView;
using testing::OccupyPort;

// Runs in a private network namespace, where the file server's fixed ports
// 16789 to 16798 belong to the test alone.
class StartupTest : public ::testing::Test {
protected:
    // Counting discovery starts and collecting dropped paths lets tests check that start-up
    // reached these steps and that the drop callback was passed on.
    StartupTest() {
        steps_.startDiscovery = [this] { ++discoveryStarts_; };
        steps_.onFileDropped = [this](const std::string& paths) { drops_.push_back(paths); };
    }
    // Releasing here frees the fixed ports for the next test, even when an assertion ended this
    // one early.
    ~StartupTest() override { ReleaseAll(state_); }

    // With listen false, the port is only bound and not listening, so it can look free to a probe
    // and still refuse a second bind.
    void Occupy(int port, bool listen = true) {
        holders_.push_back(OccupyPort(port, listen));
        ASSERT_TRUE(holders_.back().Valid()) << port;
    }

    // FakeView records each shown message as "message " followed by its text, so expectations are
    // built the same way.
    std::string Message(std::string_view text) { return "message " + std::string(text); }

    AppState state_;
    FakeView view_;
    StartupSteps steps_;
    int discoveryStarts_ = 0;
    std::vector<std::string> drops_;
    // These descriptors keep the occupied ports taken until the fixture is destroyed.
    std::vector<UniqueFd> holders_;
};

TEST_F(StartupTest, AllTenPortsTakenStopsBeforeTheNetworkServices) {
    // Takes every port of the search range, 16789 through 16798, so no port is left for the file
    // server.
    for (int port = 16789; port <= 16798; ++port) Occupy(port);
    RunStartup(state_, view_, steps_);

    // Only the failure message follows the device-list clear, so no firewall or SSDP message was
    // shown and the later steps did not run.
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"clear-devices", Message(messages::kFileServerFailed)}));
    EXPECT_FALSE(state_.fileServer.IsRunning());
    EXPECT_EQ(state_.fileServer.Port(), 0);
    EXPECT_EQ(discoveryStarts_, 0);
    // The steps before the port search still ran.
    EXPECT_TRUE(state_.dropTarget.IsEnabled());
    // Joining an invalid multicast group fails, and the error reaches the view through the
    // callback stored before the port search.
    EXPECT_FALSE(state_.ssdpSocket.Open({}, 0, true, "not-a-group"));
    // Using rfind at position 0 checks only that the last event begins with this text.
    EXPECT_EQ(view_.Events().back().rfind("message 加入组播失败：", 0), 0u);
}

TEST_F(StartupTest, FileServerTakesTheFirstFreePortAndServesThePublishedFile) {
    // With the first port busy, the search moves on by one, to 16790.
    Occupy(16789);
    RunStartup(state_, view_, steps_);

    EXPECT_EQ(view_.Events(), std::vector<std::string>{"clear-devices"});
    EXPECT_EQ(state_.fileServer.Port(), 16790);
    EXPECT_EQ(discoveryStarts_, 1);

    // Before anything is published, path /1 has nothing behind it.
    EXPECT_EQ(testing::Exchange(16790, testing::Request("GET", "/1")).status, 404);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vantrel-startup-" + std::to_string(getpid()));
    std::ofstream(file) << "media bytes";
    state_.fileServer.Publish(file.string(), "http://127.0.0.1:49152");
    // The query after /1 does not change which file is served.
    const auto response = testing::Exchange(16790, testing::Request("GET", "/1?1765432100"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "media bytes");
    std::filesystem::remove(file);
}

TEST_F(StartupTest, PortThatLooksFreeButCannotBeBoundIsSkipped) {
    // This port passes a simple check but cannot be bound, so the server must try the next one
    // instead of giving up.
    Occupy(16789, /*listen=*/false);
    RunStartup(state_, view_, steps_);
    EXPECT_EQ(view_.Events(), std::vector<std::string>{"clear-devices"});
    EXPECT_EQ(state_.fileServer.Port(), 16790);
    EXPECT_TRUE(state_.fileServer.IsRunning());
}

TEST_F(StartupTest, SystemStepFailuresAreShownAndStartupGoesOn) {
    const struct {
        bool firewallOk;
        bool serviceOk;
        std::vector<std::string> messages;
    } cases[] = {
        {true, true, {}},
        {false, true, {Message(messages::kFirewallFailed)}},
        {true, false, {Message(messages::kSsdpStopFailed)}},
        {false, false, {Message(messages::kFirewallFailed), Message(messages::kSsdpStopFailed)}},
    };
    for (const auto& c : cases) {
        AppState state;
        FakeView view;
        // Copying the fixture's steps keeps its discovery counter and drop callback, and only the
        // two system steps are replaced.
        StartupSteps steps = steps_;
        steps.addFirewallRule = [&c] { return c.firewallOk; };
        steps.stopSsdpService = [&c] { return c.serviceOk; };
        // The copied discovery callback still increments the fixture's counter, so it is reset for
        // each case.
        discoveryStarts_ = 0;
        RunStartup(state, view, steps);

        std::vector<std::string> expected{"clear-devices"};
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(view.Events(), expected);
        // Nothing is occupied here, so the first port of the range is taken even when both system
        // steps fail.
        EXPECT_EQ(state.fileServer.Port(), 16789);
        EXPECT_EQ(discoveryStarts_, 1);
        // This state is local to the loop, so the fixture destructor never sees it, and 16789 must
        // be freed before the next case binds it.
        ReleaseAll(state);
    }
}

TEST_F(StartupTest, SystemStepsReportRefusalsOfTheRealTools) {
    const struct {
        std::map<std::string, std::string> modes;
        std::vector<std::string> messages;
    } cases[] = {
        {{}, {}},  // no firewall, no SSDP service: nothing to do
        {{{"UFW_MODE", "active"}, {"SSDP_STATE", "running"}}, {}},
        {{{"UFW_MODE", "refusing"},
          {"UFW_UNIT", "active"},
          {"SSDP_STATE", "running"},
          {"SYSTEMCTL_STOP", "refuse"}},
         {Message(messages::kFirewallFailed), Message(messages::kSsdpStopFailed)}},
    };
    for (const auto& c : cases) {
        // The modes decide how the firewall and service tools answer. The last case makes both
        // refuse.
        testing::StandIns standIns(c.modes);
        AppState state;
        FakeView view;
        int pumps = 0;
        // The pump callback is counted to show that it was called while the system steps ran.
        StartupSteps steps = SystemStartupSteps([&pumps] { ++pumps; });
        RunStartup(state, view, steps);
        std::vector<std::string> expected{"clear-devices"};
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(view.Events(), expected);
        EXPECT_GT(pumps, 0);                     // the window kept processing events meanwhile
        EXPECT_EQ(state.fileServer.Port(), 16789);  // start-up went on
        ReleaseAll(state);
    }
}

TEST_F(StartupTest, StoredCallbacksReachTheWindow) {
    RunStartup(state_, view_, steps_);
    EXPECT_FALSE(state_.ssdpSocket.Open({}, 0, true, "not-a-group"));
    // A drop of two paths, one with a space and one with non-ASCII characters.
    state_.dropTarget.HandleDrop({"/media/a b.mp4", "/media/中文.mkv"});
    EXPECT_EQ(view_.Events().back(), "message 加入组播失败：Invalid argument");
    // The paths arrive joined into one string, separated by CRLF.
    EXPECT_EQ(drops_, std::vector<std::string>{"/media/a b.mp4\r\n/media/中文.mkv"});
}

TEST_F(StartupTest, ReleaseStopsServersBeforeFreeingState) {
    RunStartup(state_, view_, steps_);
    DeviceRecord record;
    record.uuid = "abcd";
    state_.devices.Add(record);
    state_.fileServer.Publish("/tmp/x.mp4", "http://127.0.0.1:49152");
    ASSERT_TRUE(state_.fileServer.IsRunning());

    ReleaseAll(state_);
    EXPECT_FALSE(state_.fileServer.IsRunning());
    EXPECT_FALSE(state_.renderer.IsRunning());
    // After release, nothing accepts connections on the file server's port.
    EXPECT_FALSE(testing::ConnectLoopback(16789).Valid());
    EXPECT_FALSE(state_.dropTarget.IsEnabled());
    // Release also empties the device list that Add filled above.
    EXPECT_EQ(state_.devices.Count(), 0);
    ReleaseAll(state_);  // a second release is harmless
}

}  // namespace
}  // namespace vantrel
