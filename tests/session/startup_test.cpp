/*
 * Checks Session::Start's start-up order: the file server binds the first free port from 16789 to
 * 16798, the firewall and SSDP-service steps report failures through the view without stopping
 * start-up, and then discovery starts. The fixture builds a Session over a FakeView and a
 * StartupSteps whose startDiscovery only counts calls. Each test calls Start, then reads the
 * view's recorded events, the file server's port and that counter. Ports are held through UniqueFd
 * holders for the whole test, and Release runs in the destructor to free the server's port for the
 * next test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/fake_view.h"
#include "helpers/listeners.h"
#include "helpers/raw_http.h"
#include "helpers/standins.h"
#include "session/messages.h"
#include "session/session.h"
#include "session/startup.h"

namespace vantrel {
namespace {

using testing::FakeView;
using testing::OccupyPort;

// Runs in a private network namespace, where the file server's fixed ports
// 16789 to 16798 belong to the test alone.
class StartupTest : public ::testing::Test {
protected:
    StartupTest() {
        // The counter shows how far start-up got: 0 when the file server found no port, 1
        // otherwise.
        steps_.startDiscovery = [this] { ++discoveryStarts_; };
    }
    // The destructor body runs even after a failed ASSERT, so the listening port is always closed
    // before the next test binds; a second Release after a test's own is harmless, as the last
    // test checks.
    ~StartupTest() override { session_.Release(); }

    void Occupy(int port, bool listen = true) {
        // The holder stays in holders_ so the port remains taken until the fixture is destroyed.
        holders_.push_back(OccupyPort(port, listen));
        // An ASSERT in a void helper returns only from Occupy, so the calling test goes on running
        // after a failure here.
        ASSERT_TRUE(holders_.back().Valid()) << port;
    }

    // FakeView records a shown message as "message " plus its text; expected events are built the
    // same way.
    std::string Message(std::string_view text) { return "message " + std::string(text); }

    FakeView view_;
    Session session_{view_};
    StartupSteps steps_;
    int discoveryStarts_ = 0;
    std::vector<UniqueFd> holders_;
};

TEST_F(StartupTest, AllTenPortsTakenStopsBeforeTheNetworkServices) {
    // All ten ports are taken, so the only event is the file-server failure, the port stays 0 and
    // discovery never starts.
    for (int port = 16789; port <= 16798; ++port) Occupy(port);
    session_.Start(steps_);

    EXPECT_EQ(view_.Events(),
              std::vector<std::string>{Message(messages::kFileServerFailed.chinese)});
    EXPECT_FALSE(session_.Files().IsRunning());
    EXPECT_EQ(session_.Files().Port(), 0);
    EXPECT_EQ(discoveryStarts_, 0);
    // "not-a-group" cannot be joined, so Open fails and its error must still reach the view, even
    // though start-up stopped early.
    EXPECT_FALSE(session_.SsdpSocket().Open({}, 0, true, "not-a-group"));
    EXPECT_EQ(view_.Events().back().rfind("message 加入组播失败：", 0), 0u);
}

TEST_F(StartupTest, FileServerTakesTheFirstFreePortAndServesThePublishedFile) {
    // 16789 is held, so the server must settle on the next port, 16790.
    Occupy(16789);
    session_.Start(steps_);

    EXPECT_TRUE(view_.Events().empty());
    EXPECT_EQ(session_.Files().Port(), 16790);
    EXPECT_EQ(discoveryStarts_, 1);

    // Nothing is published yet, so /1 answers 404.
    EXPECT_EQ(testing::Exchange(16790, testing::Request("GET", "/1")).status, 404);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vantrel-startup-" + std::to_string(getpid()));
    std::ofstream(file) << "media bytes";
    session_.Files().Publish(file.string(), "http://127.0.0.1:49152");
    // After Publish, /1 serves the file's bytes even with a query string attached.
    const auto response = testing::Exchange(16790, testing::Request("GET", "/1?1765432100"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "media bytes");
    std::filesystem::remove(file);
}

TEST_F(StartupTest, PortThatLooksFreeButCannotBeBoundIsSkipped) {
    // A holder that does not listen makes the port look free while binding it still fails;
    // start-up must skip it quietly and still take 16790.
    Occupy(16789, /*listen=*/false);
    session_.Start(steps_);
    EXPECT_TRUE(view_.Events().empty());
    EXPECT_EQ(session_.Files().Port(), 16790);
    EXPECT_TRUE(session_.Files().IsRunning());
}

TEST_F(StartupTest, SystemStepFailuresAreShownAndStartupGoesOn) {
    // One case per combination of the two step results; when both fail, the firewall message comes
    // before the SSDP one.
    const struct {
        bool firewallOk;
        bool serviceOk;
        std::vector<std::string> messages;
    } cases[] = {
        {true, true, {}},
        {false, true, {Message(messages::kFirewallFailed.chinese)}},
        {true, false, {Message(messages::kSsdpStopFailed.chinese)}},
        {false,
         false,
         {Message(messages::kFirewallFailed.chinese), Message(messages::kSsdpStopFailed.chinese)}},
    };
    for (const auto& c : cases) {
        FakeView view;
        Session session{view};
        // Copying steps_ keeps startDiscovery counting into the fixture's counter, which is reset
        // for each case.
        StartupSteps steps = steps_;
        steps.addFirewallRule = [&c] { return c.firewallOk; };
        steps.stopSsdpService = [&c] { return c.serviceOk; };
        discoveryStarts_ = 0;
        session.Start(steps);

        std::vector<std::string> expected;
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(view.Events(), expected);
        // The fixture's own session is never started here, so each local session gets 16789.
        EXPECT_EQ(session.Files().Port(), 16789);
        EXPECT_EQ(discoveryStarts_, 1);
        // Release frees 16789 before the next case starts a new session.
        session.Release();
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
         {Message(messages::kFirewallFailed.chinese), Message(messages::kSsdpStopFailed.chinese)}},
    };
    for (const auto& c : cases) {
        // The modes stay set for this case only; with no modes, neither step has anything to do
        // and nothing is shown.
        testing::StandIns standIns(c.modes);
        FakeView view;
        Session session{view};
        int pumps = 0;
        // The callback counts pumps so the test can check it was called while the system steps
        // ran.
        StartupSteps steps = SystemStartupSteps([&pumps] { ++pumps; });
        session.Start(steps);
        std::vector<std::string> expected;
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(view.Events(), expected);
        EXPECT_GT(pumps, 0);                       // the window kept processing events meanwhile
        EXPECT_EQ(session.Files().Port(), 16789);  // start-up went on
        session.Release();
    }
}

TEST_F(StartupTest, SocketFailuresReachTheFront) {
    session_.Start(steps_);
    // With start-up done, a failed multicast join must still put its error text into the view as
    // the last event.
    EXPECT_FALSE(session_.SsdpSocket().Open({}, 0, true, "not-a-group"));
    EXPECT_EQ(view_.Events().back(), "message 加入组播失败：Invalid argument");
}

TEST_F(StartupTest, ReleaseStopsServersBeforeFreeingState) {
    session_.Start(steps_);
    DeviceRecord record;
    record.uuid = "abcd";
    session_.Devices().Add(record);
    session_.Files().Publish("/tmp/x.mp4", "http://127.0.0.1:49152");
    ASSERT_TRUE(session_.Files().IsRunning());

    // Release must stop the file server and sniffing, close the port so connecting fails, and
    // empty the device list.
    session_.Release();
    EXPECT_FALSE(session_.Files().IsRunning());
    EXPECT_FALSE(session_.IsSniffing());
    EXPECT_FALSE(testing::ConnectLoopback(16789).Valid());
    EXPECT_EQ(session_.Devices().Count(), 0);
    session_.Release();  // a second release is harmless
}

}  // namespace
}  // namespace vantrel
