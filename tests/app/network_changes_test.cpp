#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/window/device_combo.h"
#include "fake_view.h"
#include "helpers/child_process.h"
#include "platform/console_command.h"
#include "session/session.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Runs on the "app" host of tests/netns/lan with VANTREL_LAN_LATER=1: the
// host starts without a network; veth-app (10.77.0.1) leads to the "tv"
// host, veth-app2 (10.79.0.1) to the "tv2" host, and the tests bring them up
// and down as a laptop's Wi-Fi, a docking station or a VPN would.
void Sh(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The program as a user runs it, in Chinese.
ConsoleCommandResult Vantrel(const std::string& arguments) {
    return RunCommand(std::string("LC_ALL=C.UTF-8 ") + VANTREL_BINARY + " " + arguments);
}

// A fake renderer on the other host `host` (an environment variable naming
// its namespace); its HTTP port once it answers searches.
int StartRenderer(testing::ChildProcess& renderer) {
    if (!renderer.Started()) return 0;
    const auto ready = renderer.ReadLine(std::chrono::seconds(5));
    if (!ready || !ready->starts_with("ready ")) return 0;
    return std::atoi(ready->c_str() + 6);
}

// What a controller on the "tv" host hears within `seconds`: one line per
// answer to its search for renderers ("reply LOCATION") and per alive
// announcement ("notify LOCATION").
std::string HeardOnTv(double seconds) {
    const std::string script =
        "import socket,struct,time\n"
        "g='239.255.255.250'\n"
        "l=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
        "l.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
        "l.bind(('',1900))\n"
        "l.setsockopt(socket.IPPROTO_IP,socket.IP_ADD_MEMBERSHIP,"
        "struct.pack('4s4s',socket.inet_aton(g),socket.inet_aton('10.77.0.2')))\n"
        "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
        "s.bind(('10.77.0.2',0))\n"
        "s.sendto(b'M-SEARCH * HTTP/1.1\\r\\nHOST: 239.255.255.250:1900\\r\\n"
        "MAN: \"ssdp:discover\"\\r\\nMX: 1\\r\\n"
        "ST: urn:schemas-upnp-org:device:MediaRenderer:1\\r\\n\\r\\n',(g,1900))\n"
        "end=time.time()+" +
        std::to_string(seconds) +
        "\n"
        "while time.time()<end:\n"
        "  for k,sock in (('reply',s),('notify',l)):\n"
        "    sock.settimeout(0.05)\n"
        "    try: d=sock.recv(4096).decode('latin-1')\n"
        "    except socket.timeout: continue\n"
        "    if k=='notify' and 'ssdp:alive' not in d: continue\n"
        "    for line in d.split('\\r\\n'):\n"
        "      if line.lower().startswith('location:'): print(k,line[9:].strip(),flush=True)\n";
    std::ofstream(::testing::TempDir() + "heard.py") << script;
    return RunConsoleCommand("ip netns exec \"$VANTREL_TV_NETNS\" python3 " + ::testing::TempDir() +
                             "heard.py");
}

bool Shows(const std::vector<std::string>& events, const std::string& part) {
    return std::any_of(events.begin(), events.end(),
                       [&](const std::string& event) { return Contains(event, part); });
}

class NetworkChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing remembered from another test.
        if (const char* cache = std::getenv("XDG_CACHE_HOME"))
            std::filesystem::remove_all(std::string(cache) + "/vantrel");
        // Each test starts as the host boots: both links down, the first
        // address only.
        Sh("ip link set veth-app down && ip link set veth-app2 down && "
           "ip link set veth-app multicast on && ip addr flush dev veth-app && "
           "ip addr add 10.77.0.1/24 dev veth-app");
    }

    // Runs what the window was posted until `done`; false after `timeout`.
    bool RunUntil(testing::FakeView& view, std::chrono::milliseconds timeout,
                  const std::function<bool()>& done) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            view.RunPosted();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// Two renderers, each behind a network of its own that is down at the start.
class FollowTest : public NetworkChangesTest {
protected:
    void SetUp() override {
        NetworkChangesTest::SetUp();
        ASSERT_GT(StartRenderer(living_), 0);
        ASSERT_GT(StartRenderer(bedroom_), 0);
    }

    testing::ChildProcess living_{testing::OnOtherHost(
        {VANTREL_FAKE_RENDERER, "--name", "Living Room TV", "--uuid-prefix", "living"})};
    testing::ChildProcess bedroom_{testing::OnOtherHost(
        {VANTREL_FAKE_RENDERER, "--name", "Bedroom TV", "--uuid-prefix", "bedroom"},
        "VANTREL_TV2_NETNS")};
};

// The window's list, started without a network: a renderer is listed within
// 2 s of its link coming up, one behind a second network that comes up
// later too, and a link that goes takes its renderers along.
TEST_F(FollowTest, TheWindowListFollowsTheNetworks) {
    testing::FakeView view;
    Session session{view};
    DeviceCombo combo(session.Devices(), view);
    ASSERT_TRUE(session.Discover({[&combo](int n) { combo.OnDeviceFound(n); },
                                  [&combo](int n) { combo.OnDeviceRemoved(n); }}));
    EXPECT_FALSE(session.HasNetwork());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // deaf, no restart

    const auto up = Clock::now();
    Sh("ip link set veth-app up");
    ASSERT_TRUE(RunUntil(view, std::chrono::milliseconds(3000),
                         [&] { return Shows(view.Events(), "add-device Living Room TV"); }));
    EXPECT_LT(Clock::now() - up, std::chrono::milliseconds(2000));
    EXPECT_TRUE(session.HasNetwork());

    Sh("ip link set veth-app2 up");
    ASSERT_TRUE(RunUntil(view, std::chrono::milliseconds(3000),
                         [&] { return Shows(view.Events(), "add-device Bedroom TV"); }));

    Sh("ip link set veth-app down");
    ASSERT_TRUE(RunUntil(view, std::chrono::milliseconds(3000),
                         [&] { return view.Events().back().starts_with("remove-device"); }));
    const std::vector<DeviceRecord> left = session.Renderers();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().friendlyName, "Bedroom TV");
    session.Release();
}

// The same with `devices --follow` (alone: two programs sharing port 1900
// split the answers to their searches between them).
TEST_F(FollowTest, DevicesFollowPrintsTheNetworksRenderers) {
    testing::ChildProcess follow({"env", "LC_ALL=C.UTF-8", VANTREL_BINARY, "devices", "--follow"});
    ASSERT_TRUE(follow.Started());
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const struct {
        const char* command;
        const char* printed;
    } steps[] = {
        {"ip link set veth-app up", "+ 1, Living Room TV, "},
        {"ip link set veth-app2 up", "+ 1, Bedroom TV, "},
        {"ip link set veth-app down", "- 2, Living Room TV, "},
    };
    for (const auto& step : steps) {
        Sh(step.command);
        const auto line = follow.ReadLine(std::chrono::seconds(3));
        ASSERT_TRUE(line) << step.command;
        EXPECT_TRUE(line->starts_with(step.printed)) << *line;
    }
    follow.Signal(SIGINT);
    EXPECT_EQ(follow.Wait(), 0);
}

// The emulated renderer, started before there was a network, answers a
// search on the link that came up with a LOCATION there, and announces
// itself on an address the link gains; files are offered on the new one.
TEST_F(NetworkChangesTest, OurRendererAndFilesFollowTheAddress) {
    testing::FakeView view;
    Session session{view};
    ASSERT_TRUE(session.Files().Start());
    ASSERT_TRUE(session.Discover());
    ASSERT_TRUE(session.StartSniffing());
    const std::string port = ":" + std::to_string(session.SniffingPort()) + "/";

    Sh("ip link set veth-app up");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string heard = HeardOnTv(1.5);
    EXPECT_TRUE(Contains(heard, "reply http://10.77.0.1" + port)) << heard;

    // DHCP gives the machine another address in place of the old one.
    Sh("ip addr del 10.77.0.1/24 dev veth-app && ip addr add 10.77.0.11/24 dev veth-app");
    heard = HeardOnTv(1.5);
    EXPECT_TRUE(Contains(heard, "notify http://10.77.0.11" + port)) << heard;
    EXPECT_TRUE(Contains(heard, "reply http://10.77.0.11" + port)) << heard;
    EXPECT_FALSE(Contains(heard, "10.77.0.1" + port)) << heard;

    const std::string file = ::testing::TempDir() + "network-changes.mp4";
    std::ofstream(file) << "video";
    EXPECT_TRUE(
        session.Files().Publish(file, "http://10.77.0.2:49494/").starts_with("http://10.77.0.11:"));
    session.Release();
}

// --interface: searches go out of the chosen interface only.
TEST_F(FollowTest, TheChosenInterfaceAloneIsSearched) {
    Sh("ip link set veth-app up && ip link set veth-app2 up");

    const ConsoleCommandResult chosen = Vantrel("devices --interface veth-app2 --wait 2");
    EXPECT_EQ(chosen.exitStatus, 0) << chosen.output;
    EXPECT_TRUE(Contains(chosen.output, "Bedroom TV")) << chosen.output;
    EXPECT_FALSE(Contains(chosen.output, "Living Room TV")) << chosen.output;

    const ConsoleCommandResult every = Vantrel("devices --wait 2");
    EXPECT_TRUE(Contains(every.output, "Bedroom TV") && Contains(every.output, "Living Room TV"))
        << every.output;

    // The emulated renderer keeps to the choice too: on the other link it
    // neither announces itself nor answers a search.
    testing::ChildProcess sniff(
        {"env", "LC_ALL=C.UTF-8", VANTREL_BINARY, "sniff", "--interface", "veth-app2"});
    ASSERT_TRUE(sniff.Started());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its announcements begin
    const std::string heard = HeardOnTv(1.5);  // the TV's own renderer answers, not ours
    EXPECT_FALSE(Contains(heard, "notify")) << heard;
    EXPECT_FALSE(Contains(heard, "//10.77.0.1:")) << heard;
    sniff.Signal(SIGINT);
    EXPECT_EQ(sniff.Wait(), 0);
}

// doctor names the interface chosen, and a renderer found before whose
// multicast is no longer heard but that answers at its address is worth
// adding by that address.
TEST_F(FollowTest, DoctorNamesTheChoiceAndARendererMulticastMisses) {
    Sh("ip link set veth-app up && ip link set veth-app2 up");
    const ConsoleCommandResult chosen = Vantrel("doctor --interface veth-app2 --wait 1");
    EXPECT_TRUE(Contains(chosen.output, "搜索的接口：veth-app2（已选定）")) << chosen.output;
    EXPECT_TRUE(Contains(chosen.output, "Bedroom TV")) << chosen.output;
    EXPECT_FALSE(Contains(chosen.output, "Living Room TV")) << chosen.output;

    ASSERT_TRUE(Contains(Vantrel("devices --wait 2").output, "Living Room TV"));  // remembered
    Sh("ip link set veth-app multicast off");  // a guest Wi-Fi that drops SSDP
    const ConsoleCommandResult doctor = Vantrel("doctor --wait 1");
    EXPECT_TRUE(Contains(doctor.output, "渲染器“Living Room TV”在 http://10.77.0.2:"))
        << doctor.output;
    EXPECT_TRUE(Contains(doctor.output, "用“添加设备…”按这个地址添加它")) << doctor.output;
}

// With no multicast at all, a renderer added by its address is listed,
// remembered for the next start, reached by name, and forgotten on request;
// an address where nothing answers is refused with the reason.
TEST_F(NetworkChangesTest, ARendererAddedByAddressWorksWithoutMulticast) {
    testing::ChildProcess living(testing::OnOtherHost(
        {VANTREL_FAKE_RENDERER, "--name", "Living Room TV", "--uuid-prefix", "living"}));
    const int port = StartRenderer(living);
    ASSERT_GT(port, 0);
    Sh("ip link set veth-app multicast off && ip link set veth-app up");
    const std::string location =
        "http://10.77.0.2:" + std::to_string(port) + "/dev/1/description.xml";

    const ConsoleCommandResult added = Vantrel("devices --add " + location);
    EXPECT_EQ(added.exitStatus, 0) << added.output;
    EXPECT_TRUE(Contains(added.output, "1, Living Room TV, ")) << added.output;
    EXPECT_TRUE(Contains(added.output, "（手动添加）")) << added.output;

    // The next start lists it, with no multicast to hear it by.
    const ConsoleCommandResult listed = Vantrel("devices --wait 1");
    EXPECT_TRUE(Contains(listed.output, "Living Room TV")) << listed.output;
    EXPECT_TRUE(Contains(listed.output, "没有可用的网络")) << listed.output;
    const ConsoleCommandResult pushed =
        Vantrel("push 'Living Room TV' http://10.77.0.1/movie.m3u8");
    EXPECT_EQ(pushed.exitStatus, 0) << pushed.output;
    const ConsoleCommandResult status = Vantrel("status 'Living Room TV'");
    EXPECT_EQ(status.exitStatus, 0) << status.output;
    EXPECT_TRUE(Contains(status.output, "http://10.77.0.1/movie.m3u8")) << status.output;

    const struct {
        const char* address;
        const char* reason;
    } refused[] = {
        {"10.77.0.2:1", "这个地址没有应答：10.77.0.2:1"},
        {"ftp://10.77.0.2/", "不是设备地址"},
        {"http://10.77.0.2:", "不是设备地址"},
    };
    for (const auto& wrong : refused) {
        const ConsoleCommandResult result = Vantrel(std::string("devices --add ") + wrong.address);
        EXPECT_EQ(result.exitStatus, 1) << wrong.address;
        EXPECT_TRUE(Contains(result.output, wrong.reason)) << result.output;
    }
    const std::string noRenderer = "http://10.77.0.2:" + std::to_string(port) + "/elsewhere.xml";
    EXPECT_TRUE(
        Contains(Vantrel("devices --add " + noRenderer).output, "这个地址没有渲染器的设备描述"));

    const ConsoleCommandResult forgotten = Vantrel("devices --forget 'Living Room TV'");
    EXPECT_EQ(forgotten.exitStatus, 0) << forgotten.output;
    EXPECT_FALSE(Contains(Vantrel("devices --wait 1").output, "Living Room TV"));
}

}  // namespace
}  // namespace vantrel
