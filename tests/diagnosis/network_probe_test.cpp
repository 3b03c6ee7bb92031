/*
 * Exercises the network probe and the whole diagnosis against fake devices that answer on
 * loopback. Each test starts fake renderers or capture servers and builds a Discovery, whose SSDP
 * engine the probe searches through and listens on. It then calls ProbeNetwork or RunDiagnosis and
 * looks up the findings by uuid. Background threads send announcements, answers or a cancel at set
 * delays inside the wait, and each thread is joined once the probe returns. Timing checks bracket
 * each probe between its wait and a margin, so a probe that ends early or hangs fails either way.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <thread>

#include "diagnosis/diagnosis.h"
#include "diagnosis/network_probe.h"
#include "helpers/capture_server.h"
#include "helpers/fake_renderer.h"
#include "helpers/standins.h"
#include "platform/unique_fd.h"
#include "ssdp/ssdp_messages.h"

// Runs in a private network namespace with only loopback (tests/netns/isolated).
namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;
using Outcome = DescriptionFetch::Outcome;
using Verdict = DeviceFinding::Verdict;
using testing::CaptureServer;
using testing::FakeRenderer;

// Builds a fake device whose uuids start with the prefix, which is also its name, and which
// announces the given URL as its LOCATION instead of its own description. The probe's fetch then
// goes wherever the test points it, and the finding is looked up as the prefix plus "-1".
std::unique_ptr<FakeRenderer> Responder(const std::string& uuidPrefix, const std::string& location,
                                        bool renderer = true) {
    FakeRenderer::Options options;
    options.uuidPrefix = uuidPrefix;
    options.name = uuidPrefix;
    options.location = location;
    options.renderer = renderer;
    return std::make_unique<FakeRenderer>(options);
}

// Returns the first finding whose uuid list holds the uuid, or null when none does. Each finding
// carries a list, so every entry is searched, not only the first.
const DeviceFinding* Find(const std::vector<DeviceFinding>& findings, const std::string& uuid) {
    for (const DeviceFinding& finding : findings)
        if (std::find(finding.uuids.begin(), finding.uuids.end(), uuid) != finding.uuids.end())
            return &finding;
    return nullptr;
}

// A port nothing listens on: bound once, then let go.
int ClosedPort() {
    // Binding with a zeroed port lets the kernel pick a free one, which getsockname then reads
    // back; the socket closes when probe leaves scope, so nothing listens there and a connect is
    // refused.
    UniqueFd probe(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    ::getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

// The program's discovery as the diagnosis uses it: the SSDP engine on
// UDP 1900, which searches for the diagnosis and lets it hear what it hears.
struct Discovery {
    UdpMulticastSocket socket;
    // Built from socket, so socket must be declared first: members are initialised in declaration
    // order.
    SsdpEngine engine{socket};
    // A failed Start is recorded but does not stop the test, so the probe still runs and the
    // test's own checks then fail.
    Discovery() { EXPECT_TRUE(engine.Start({})); }
};

TEST(NetworkProbeTest, NoAnswerEndsWithTheWait) {
    Discovery discovery;
    const auto started = Clock::now();
    const std::vector<DeviceFinding> findings =
        ProbeNetwork(InspectInterfaces(), &discovery.engine, {std::chrono::milliseconds(800), {}});
    const auto took = Clock::now() - started;
    EXPECT_TRUE(findings.empty());
    // The probe takes its whole wait, at least 800 ms, but ends well before 1500 ms, so it cannot
    // hang past the wait.
    EXPECT_GE(took, std::chrono::milliseconds(800));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}

TEST(NetworkProbeTest, TellsARendererFromAMediaServerAndHearsAnnouncements) {
    FakeRenderer::Options tvOptions;
    tvOptions.name = "Fake TV";
    FakeRenderer tv(tvOptions);
    FakeRenderer::Options serverOptions;
    serverOptions.uuidPrefix = "router";
    serverOptions.renderer = false;
    FakeRenderer router(serverOptions);
    // Checked before any search so a device that failed to start shows up as a setup failure, not
    // as a missing finding.
    ASSERT_TRUE(tv.Ready() && router.Ready());
    // Announced, never asked: a device that answers no search still shows.
    FakeRenderer::Options quietOptions;
    quietOptions.uuidPrefix = "quiet";
    // So many lost searches that quiet answers none in this test; it can be found only through its
    // announcement.
    quietOptions.lostSearches = 1000;
    FakeRenderer quiet(quietOptions);
    ASSERT_TRUE(quiet.Ready());
    // Announces 300 ms in, well inside the 1200 ms wait.
    std::thread announcer([&quiet] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        quiet.Announce("127.0.0.1");
    });

    Discovery discovery;
    const std::vector<DeviceFinding> findings =
        ProbeNetwork(InspectInterfaces(), &discovery.engine, {std::chrono::milliseconds(1200), {}});
    // Joined before any ASSERT can return early: destroying a joinable std::thread calls
    // std::terminate, and the thread also holds quiet by reference.
    announcer.join();
    // Three findings: tv, router and quiet.
    ASSERT_EQ(findings.size(), 3u);

    // tv was built with default options apart from its name, and the test expects those defaults
    // to yield the uuid fake-renderer-1.
    const DeviceFinding* listed = Find(findings, "fake-renderer-1");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->verdict, Verdict::Listed);
    EXPECT_EQ(listed->listedAs, (std::vector<std::string>{"Fake TV"}));
    EXPECT_EQ(listed->address, "127.0.0.1");
    // Loopback is the only interface in the namespace, so the device can be heard only on lo.
    EXPECT_EQ(listed->interfaces, (std::vector<std::string>{"lo"}));
    EXPECT_EQ(listed->server, "Linux/6.1 UPnP/1.0 FakeRenderer/1.0");
    EXPECT_EQ(listed->location,
              "http://127.0.0.1:" + std::to_string(tv.HttpPort()) + "/dev/1/description.xml");
    EXPECT_FALSE(listed->locationRewritten);  // the sender is this machine itself
    EXPECT_TRUE(listed->answeredSearch);
    EXPECT_EQ(listed->fetch.outcome, Outcome::Ok);
    EXPECT_EQ(listed->fetch.status, 200);

    const DeviceFinding* server = Find(findings, "router-1");
    ASSERT_TRUE(server);
    // router was built with renderer set to false, so its description is fetched but offers no
    // AVTransport.
    EXPECT_EQ(server->verdict, Verdict::NoAvTransport);

    const DeviceFinding* announced = Find(findings, "quiet-1");
    ASSERT_TRUE(announced);
    EXPECT_TRUE(announced->announced);
    EXPECT_FALSE(announced->answeredSearch);
    // quiet is listed through its announcement alone; the streamed addresses show where it was
    // fetched from if the check fails.
    EXPECT_EQ(announced->verdict, Verdict::Listed)
        << announced->address << " " << announced->location << " " << announced->fetchedLocation;
}

// Rygel and minidlna answer ssdp:all first with a USN that is the bare UDN,
// which names no uuid as discovery reads it; the datagrams after it do. The
// verdict waits for them, however fast the description came.
TEST(NetworkProbeTest, ADeviceNamedOnlyByALaterDatagramIsJudgedByIt) {
    FakeRenderer::Options options;
    options.name = "Late TV";
    options.lostSearches = 1000;
    FakeRenderer tv(options);
    ASSERT_TRUE(tv.Ready());
    const std::string location =
        "http://127.0.0.1:" + std::to_string(tv.HttpPort()) + "/dev/1/description.xml";
    // Sends a hand-built ssdp:alive NOTIFY to the multicast group from a fresh socket, pointing at
    // tv's real description and carrying the given USN.
    auto notify = [&location](const std::string& usn) {
        UdpMulticastSocket sender;
        ASSERT_TRUE(sender.Open());
        sender.SendTo("NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nLOCATION: " + location +
                          "\r\nNT: upnp:rootdevice\r\nNTS: ssdp:alive\r\nUSN: " + usn + "\r\n\r\n",
                      std::string(ssdp::kMulticastGroup), ssdp::kPort);
    };
    std::thread announcer([&notify] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The bare UDN names no uuid, so the description can be fetched but the device cannot yet
        // be judged.
        notify("uuid:fake-renderer-1");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the fetch is done by now
        // Only this USN names fake-renderer-1; it arrives 500 ms in, inside the 800 ms wait.
        notify("uuid:fake-renderer-1::upnp:rootdevice");
    });
    Discovery discovery;
    const std::vector<DeviceFinding> findings =
        ProbeNetwork(InspectInterfaces(), &discovery.engine, {std::chrono::milliseconds(800), {}});
    announcer.join();
    // Both datagrams end up in a single finding; no entry without a uuid is reported.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].uuids, std::vector<std::string>{"fake-renderer-1"});
    EXPECT_EQ(findings[0].verdict, Verdict::Listed);
    EXPECT_EQ(findings[0].listedAs, std::vector<std::string>{"Late TV"});
}

// Each way a description fetch fails, reported as such; the one that never
// answers takes the HTTP client's time-out, as discovery's fetch would.
TEST(NetworkProbeTest, SaysHowEachDescriptionFetchFailed) {
    // Returning nullopt means the server never answers, so the fetch can end only by the client's
    // time-out.
    CaptureServer silent([](const std::string&) { return std::nullopt; });
    // A 200 response with an HTML body makes the fetch fail as NotXml rather than as an HTTP
    // error.
    CaptureServer notXml(
        [](const std::string&) { return CaptureServer::Answer(200, "<html>login"); });
    CaptureServer missing(
        [](const std::string&) { return CaptureServer::Answer(404, "Not Found"); });
    const auto timesOut = Responder("times-out", silent.Url("/d.xml"));
    const auto refuses =
        Responder("refuses", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/d.xml");
    const auto garbled = Responder("not-xml", notXml.Url("/d.xml"));
    const auto gone = Responder("gone", missing.Url("/d.xml"));
    // A location on no network of this machine is never fetched.
    const auto far = Responder("far", "http://203.0.113.9/d.xml");

    Discovery discovery;
    const auto started = Clock::now();
    const std::vector<DeviceFinding> findings =
        ProbeNetwork(InspectInterfaces(), &discovery.engine, {std::chrono::milliseconds(800), {}});
    const auto took = Clock::now() - started;
    // The silent server's time-out may carry the probe past its wait, but by no more than one HTTP
    // time-out plus 1500 ms.
    EXPECT_LT(took, std::chrono::milliseconds(800 + limits::kHttpRequestTimeoutMs + 1500));

    // Each row gives the uuid, the expected fetch outcome, the HTTP status (0 when no response
    // came) and the verdict. A 404 counts as unreachable, while an HTML 200 counts as invalid.
    const struct {
        const char* uuid;
        Outcome outcome;
        int status;
        Verdict verdict;
    } cases[] = {
        {"times-out-1", Outcome::TimedOut, 0, Verdict::DescriptionUnreachable},
        {"refuses-1", Outcome::Refused, 0, Verdict::DescriptionUnreachable},
        {"not-xml-1", Outcome::NotXml, 200, Verdict::DescriptionInvalid},
        {"gone-1", Outcome::HttpError, 404, Verdict::DescriptionUnreachable},
        {"far-1", Outcome::NotFetched, 0, Verdict::LocationNotLocal},
    };
    for (const auto& c : cases) {
        const DeviceFinding* finding = Find(findings, c.uuid);
        ASSERT_TRUE(finding) << c.uuid;
        EXPECT_EQ(finding->fetch.outcome, c.outcome) << c.uuid;
        EXPECT_EQ(finding->fetch.status, c.status) << c.uuid;
        EXPECT_EQ(finding->verdict, c.verdict) << c.uuid;
    }
    // The timed-out fetch waited the client's full time-out, give or take 100 ms, so the end of
    // the probe's wait did not cut it short.
    EXPECT_GE(Find(findings, "times-out-1")->fetch.milliseconds,
              limits::kHttpRequestTimeoutMs - 100);
}

TEST(NetworkProbeTest, CancelEndsTheProbeAndItsFetches) {
    CaptureServer silent([](const std::string&) { return std::nullopt; });
    const auto timesOut = Responder("times-out", silent.Url("/d.xml"));
    // Set from another thread after 500 ms; the probe is handed its address.
    std::atomic<bool> cancel{false};
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cancel = true;
    });
    Discovery discovery;
    const auto started = Clock::now();
    const std::vector<DeviceFinding> findings = ProbeNetwork(
        InspectInterfaces(), &discovery.engine, {std::chrono::seconds(30), {}}, &cancel);
    canceller.join();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
    ASSERT_EQ(findings.size(), 1u);
    // The silent server's pending fetch reports Cancelled, not TimedOut.
    EXPECT_EQ(findings[0].fetch.outcome, Outcome::Cancelled);
}

// A host announcing endless made-up devices: the report stops growing at its
// bound and the probe still ends with its wait.
TEST(NetworkProbeTest, AFloodOfAnnouncementsIsBounded) {
    Discovery discovery;
    std::thread flood([] {
        UdpMulticastSocket sender;
        ASSERT_TRUE(sender.Open());
        // Waits 100 ms after opening so the probe, started on the main thread, is already
        // listening.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // 2000 announcements, each with its own uuid and location, far more than the report may
        // hold.
        for (int i = 0; i < 2000; ++i) {
            // Port 1 refuses at once: the fetches cost nothing but their count.
            sender.SendTo(
                "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                "LOCATION: http://127.0.0.1:1/" +
                    std::to_string(i) +
                    ".xml\r\n"
                    "NT: upnp:rootdevice\r\nNTS: ssdp:alive\r\nUSN: uuid:flood-" +
                    std::to_string(i) + "::upnp:rootdevice\r\n\r\n",
                std::string(ssdp::kMulticastGroup), ssdp::kPort);
        }
    });
    const auto started = Clock::now();
    const std::vector<DeviceFinding> findings =
        ProbeNetwork(InspectInterfaces(), &discovery.engine, {std::chrono::milliseconds(1500), {}});
    flood.join();
    // The 1500 ms wait plus margin: thousands of announcements and their fetches must not stretch
    // the probe.
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(3000));
    EXPECT_GT(findings.size(), 100u);  // most of the flood arrived
    // The report is bounded at 256 findings.
    EXPECT_LE(findings.size(), 256u);
    // Every kept finding's fetch was refused by port 1, so none of them cost a time-out.
    for (const DeviceFinding& finding : findings)
        EXPECT_EQ(finding.fetch.outcome, Outcome::Refused) << finding.location;
}

// An answer only discovery's socket can take (unicast to UDP 1900, as to a
// search discovery sent, "N" pressed during the diagnosis) is in the report:
// the diagnosis has no socket of its own that could miss it or take it.
TEST(NetworkProbeTest, WhatDiscoveryHearsIsJudged) {
    FakeRenderer::Options options;
    options.name = "Heard TV";
    options.uuidPrefix = "heard";
    options.lostSearches = 1000;  // answers no search itself
    FakeRenderer tv(options);
    ASSERT_TRUE(tv.Ready());
    std::thread answer([&tv] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        UdpMulticastSocket sender;
        ASSERT_TRUE(sender.Open());
        sender.SendTo(
            "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: "
            "http://127.0.0.1:" +
                std::to_string(tv.HttpPort()) +
                "/dev/1/description.xml\r\nST: upnp:rootdevice\r\nUSN: "
                "uuid:heard-1::upnp:rootdevice\r\n\r\n",
            "127.0.0.1", ssdp::kPort);
    });
    Discovery discovery;
    const std::vector<DeviceFinding> findings =
        ProbeNetwork(InspectInterfaces(), &discovery.engine, {std::chrono::milliseconds(1000), {}});
    answer.join();
    const DeviceFinding* heard = Find(findings, "heard-1");
    ASSERT_TRUE(heard);
    // A unicast 200 OK response counts as an answer to the search, even though tv itself answers
    // no search.
    EXPECT_TRUE(heard->answeredSearch);
    EXPECT_EQ(heard->verdict, Verdict::Listed);
}

// Without discovery (its socket could not bind) nothing is searched or heard,
// and the report says why.
TEST(RunDiagnosisTest, WithoutDiscoveryTheSsdpPortIsReported) {
    DiagnosisOptions options;
    options.wait = std::chrono::milliseconds(300);
    // With no discovery engine set, this error text is carried into the report unchanged.
    options.discoveryError = "Address already in use";
    const DiagnosisReport report = RunDiagnosis(options);
    EXPECT_FALSE(report.machine.ssdpPortBound);
    EXPECT_EQ(report.machine.ssdpPortError, "Address already in use");
    EXPECT_TRUE(report.devices.empty());
    std::vector<std::string> codes;
    for (const Hint& hint : report.hints) codes.push_back(hint.code);
    // Only the presence of ssdp-port is checked; other hints may come with it.
    EXPECT_NE(std::find(codes.begin(), codes.end(), "ssdp-port"), codes.end());
}

// The whole diagnosis: this machine first, with stand-ins for the firewall.
TEST(RunDiagnosisTest, ReportsTheMachineTheFirewallAndTheHints) {
    // The firewall inspection sees ufw as active, and this test expects it to find the program's
    // rules missing.
    testing::StandIns standIns(std::map<std::string, std::string>{{"UFW_MODE", "active"}});
    DiagnosisOptions options;
    options.wait = std::chrono::milliseconds(500);
    // Each server role is named with the first port of its range.
    options.servers = {{"fileServer", 16789}, {"renderer", 18889}};
    // 18889 is held by this program, so it counts as own rather than taken, and the renderer's
    // first free port moves to 18890.
    options.ownPorts = {18889};
    options.firewallRuleName = "kmtz";
    Discovery discovery;
    options.discovery = &discovery.engine;
    const DiagnosisReport report = RunDiagnosis(options);

    ASSERT_EQ(report.machine.interfaces.size(), 1u);
    const InterfaceFinding& lo = report.machine.interfaces[0];
    EXPECT_EQ(lo.interface.name, "lo");
    EXPECT_EQ(lo.interface.address, "127.0.0.1");
    EXPECT_EQ(lo.interface.prefixLength, 8);
    EXPECT_TRUE(lo.interface.loopback);
    EXPECT_FALSE(lo.tunnel);
    EXPECT_FALSE(lo.defaultRoute);  // the namespace has no default route
    EXPECT_TRUE(lo.multicastRoute);
    EXPECT_TRUE(report.machine.ssdpPortBound);
    ASSERT_EQ(report.machine.ports.size(), 2u);
    EXPECT_EQ(report.machine.ports[0].firstFree, 16789);
    EXPECT_EQ(report.machine.ports[1].own, (std::vector<int>{18889}));
    EXPECT_EQ(report.machine.ports[1].firstFree, 18890);
    EXPECT_EQ(report.machine.firewall.kind, FirewallKind::Ufw);
    EXPECT_EQ(report.machine.firewall.rules, FirewallInspection::Rules::Missing);
    // The 500 ms wait is reported in seconds as 0.5.
    EXPECT_EQ(report.waitSeconds, 0.5);
    EXPECT_TRUE(report.devices.empty());
    std::vector<std::string> codes;
    for (const Hint& hint : report.hints) codes.push_back(hint.code);
    // Expected order: no-network (only loopback), firewall-rules (ufw active without the rules),
    // then no-answer (no device found).
    EXPECT_EQ(codes, (std::vector<std::string>{"no-network", "firewall-rules", "no-answer"}));
}

}  // namespace
}  // namespace vantrel
