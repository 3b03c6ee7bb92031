/*
 * Tests two diagnosis helpers. RouteTableInterface reads the text of /proc/net/route and names the
 * interface a destination would leave by, choosing the longest matching prefix and then the lowest
 * metric. FetchOutcome turns what the HTTP client reported (a failure kind, a status code and an
 * errno) into a DescriptionFetch with its duration. JudgeDevice then reads a DeviceFinding's
 * location, datagram uuids and that fetch, together with the body and the host's own uuids. From
 * these it sets the verdict, the listedAs names and the per-device details, and each case sets the
 * fetch before judging.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "diagnosis/device_verdict.h"
#include "diagnosis/machine_check.h"

namespace vantrel {
namespace {

using Outcome = DescriptionFetch::Outcome;
using Verdict = DeviceFinding::Verdict;

// Reads a whole fixture description under VANTREL_FIXTURE_DIR. A file that fails to open gives an
// empty string rather than an error.
std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(VANTREL_FIXTURE_DIR) + "/descriptions/" + name);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(RouteTableInterfaceTest, TakesTheLongestPrefixThenTheLowestMetric) {
    // /proc/net/route: addresses and masks in network order, as hex.
    const std::string table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "wg0\t00000000\t0200000A\t0003\t0\t0\t50\t00000000\t0\t0\t0\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "eth1\t000000EF\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n"
        "broken line\n";
    const struct {
        const char* destination;
        const char* expected;
    } cases[] = {
        {"192.0.2.1", "wg0"},         // the default route of lower metric
        {"192.168.1.20", "eth0"},     // its own network
        {"239.255.255.250", "eth1"},  // 239.0.0.0/8 beats the default
        {"not an address", ""},
    };
    // The header row and the row with too few fields must be skipped without stopping the lookup.
    // Text that is not an address matches nothing and gives an empty name.
    for (const auto& c : cases)
        EXPECT_EQ(RouteTableInterface(table, c.destination), c.expected) << c.destination;
    // A table with only a header has no routes, so even a valid destination gets no interface.
    EXPECT_EQ(RouteTableInterface("Iface\tDestination\n", "192.0.2.1"), "");
}

// Fetches as the HTTP client reports them, and what discovery makes of them.
TEST(DeviceVerdictTest, JudgesEachFetchAsDiscoveryWould) {
    // The renderer is nested one level down under a Basic root device. The listed name comes from
    // the inner device's friendlyName, not the root's.
    const std::string embedded =
        "<root><device><UDN>uuid:box</UDN><friendlyName>Box</friendlyName>"
        "<deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType><deviceList>"
        "<device><UDN>uuid:inner</UDN><friendlyName>Inner TV</friendlyName>"
        "<serviceList><service><serviceType>urn:schemas-upnp-org:service:AVTransport:2"
        "</serviceType></service></serviceList></device></deviceList></device></root>";
    // Listed despite lacking a UDN, because the loop gives each finding a uuid from its datagram;
    // contrast the nameless finding below.
    const std::string withoutUdn =
        "<root><device><friendlyName>Nameless</friendlyName><serviceList><service>"
        "<serviceType>urn:schemas-upnp-org:service:AVTransport:1</serviceType>"
        "</service></serviceList></device></root>";
    // Its UDN matches the own uuid passed to JudgeDevice, so it is judged OwnRenderer and listed
    // under no name, even with status 201.
    const std::string own =
        "<root><device><UDN>uuid:KMTZKMTZKMTZ</UDN><friendlyName>Quorlen</friendlyName>"
        "<serviceList><service><serviceType>urn:schemas-upnp-org:service:AVTransport:1"
        "</serviceType></service></serviceList></device></root>";
    const HttpOutcome ok{HttpOutcome::Failure::None, 200};
    // Refused and Unreachable share one failure kind and are told apart by errno. TooLarge carries
    // status 200, yet it counts as an invalid description, not an unreachable one.
    const struct {
        const char* label;
        HttpOutcome outcome;
        std::string body;
        Outcome expectedOutcome;
        Verdict expectedVerdict;
        std::vector<std::string> listedAs;
    } cases[] = {
        {"rygel", ok, Fixture("rygel-playbin-description.xml"), Outcome::Ok, Verdict::Listed,
         {"rygel-playbin-test"}},
        {"gmediarender, no X_DLNADOC", ok, Fixture("gmediarender-description.xml"), Outcome::Ok,
         Verdict::Listed, {"gmr-test"}},
        {"minidlna, a media server", ok, Fixture("minidlna-description.xml"), Outcome::Ok,
         Verdict::NoAvTransport, {}},
        {"embedded renderer", ok, embedded, Outcome::Ok, Verdict::Listed, {"Inner TV"}},
        {"root without UDN", ok, withoutUdn, Outcome::Ok, Verdict::Listed, {"Nameless"}},
        {"own renderer", ok, own, Outcome::Ok, Verdict::OwnRenderer, {}},
        {"201 counts", {HttpOutcome::Failure::None, 201}, own, Outcome::Ok, Verdict::OwnRenderer,
         {}},
        {"404", {HttpOutcome::Failure::None, 404}, "Not Found", Outcome::HttpError,
         Verdict::DescriptionUnreachable, {}},
        {"refused", {HttpOutcome::Failure::Unreachable, 0, ECONNREFUSED}, "", Outcome::Refused,
         Verdict::DescriptionUnreachable, {}},
        {"no route", {HttpOutcome::Failure::Unreachable, 0, EHOSTUNREACH}, "",
         Outcome::Unreachable, Verdict::DescriptionUnreachable, {}},
        {"timed out", {HttpOutcome::Failure::TimedOut, 0}, "", Outcome::TimedOut,
         Verdict::DescriptionUnreachable, {}},
        {"too large", {HttpOutcome::Failure::TooLarge, 200}, "", Outcome::TooLarge,
         Verdict::DescriptionInvalid, {}},
        {"not XML", ok, "<html><body>router login", Outcome::NotXml,
         Verdict::DescriptionInvalid, {}},
        {"XML, not a description", ok, "<html><body/></html>", Outcome::NotDescription,
         Verdict::DescriptionInvalid, {}},
        {"cancelled", {HttpOutcome::Failure::Cancelled, 0}, "", Outcome::Cancelled,
         Verdict::DescriptionUnreachable, {}},
    };
    for (const auto& c : cases) {
        DeviceFinding device;
        device.location = "http://10.0.0.2:1/d.xml";
        device.uuids = {"from-the-datagram"};
        // The 12 milliseconds must survive judging unchanged, whatever the outcome.
        device.fetch = FetchOutcome(c.outcome, 12);
        JudgeDevice(device, c.body, {"KMTZKMTZKMTZ"});
        EXPECT_EQ(device.fetch.outcome, c.expectedOutcome) << c.label;
        EXPECT_EQ(device.fetch.milliseconds, 12) << c.label;
        EXPECT_EQ(device.verdict, c.expectedVerdict) << c.label;
        EXPECT_EQ(device.listedAs, c.listedAs) << c.label;
    }

    // The system's words for a failed connection are kept for the report.
    EXPECT_FALSE(
        FetchOutcome({HttpOutcome::Failure::Unreachable, 0, EHOSTUNREACH}, 3).error.empty());
    // A USN without a uuid: discovery drops the datagram, renderer or not.
    DeviceFinding nameless;
    nameless.location = "http://10.0.0.2:1/d.xml";
    // With no uuids from a datagram, the verdict is NoLocation even for a body that describes a
    // renderer.
    nameless.fetch = FetchOutcome(ok, 1);
    JudgeDevice(nameless, own, {});
    EXPECT_EQ(nameless.verdict, Verdict::NoLocation);
    EXPECT_TRUE(nameless.listedAs.empty());

    // What was never fetched: no location, or one outside the local networks.
    DeviceFinding silent;
    // A default finding has neither location nor fetch. Once an address in a public range is set,
    // it is judged LocationNotLocal instead.
    JudgeDevice(silent, "", {});
    EXPECT_EQ(silent.verdict, Verdict::NoLocation);
    silent.location = "http://203.0.113.9/d.xml";
    JudgeDevice(silent, "", {});
    EXPECT_EQ(silent.verdict, Verdict::LocationNotLocal);
}

TEST(DeviceVerdictTest, DescribesEveryDeviceOfTheDescription) {
    // The rygel fixture holds a single device, judged a renderer, whose service list includes
    // AVTransport:2. Its friendlyName is also what DisplayName returns.
    DeviceFinding device;
    device.location = "http://10.0.0.2:1/d.xml";
    const std::string body = Fixture("rygel-playbin-description.xml");
    device.fetch = FetchOutcome({HttpOutcome::Failure::None, 200}, 5);
    JudgeDevice(device, body, {});
    ASSERT_EQ(device.devices.size(), 1u);
    const DescribedDeviceFinding& rygel = device.devices.front();
    EXPECT_EQ(rygel.friendlyName, "rygel-playbin-test");
    EXPECT_EQ(rygel.deviceType, "urn:schemas-upnp-org:device:MediaRenderer:2");
    EXPECT_TRUE(rygel.renderer);
    EXPECT_NE(std::find(rygel.services.begin(), rygel.services.end(),
                        "urn:schemas-upnp-org:service:AVTransport:2"),
              rygel.services.end());
    EXPECT_EQ(device.DisplayName(), "rygel-playbin-test");
}

}  // namespace
}  // namespace vantrel
