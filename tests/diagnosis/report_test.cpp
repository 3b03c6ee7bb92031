/*
 * Tests the three consumers of a finished DiagnosisReport: HintsFor turns findings into ordered
 * hint codes and texts, ReportJson writes out every member, and ReportText renders the report in
 * Chinese or English. Each test starts from HealthyReport, a clean eth0 network, and changes only
 * what its case needs. Devices come from Device, whose verdict also sets the fetch outcome, the
 * parsed device list and the names it is listed as. Text tests check fragments in order rather
 * than the whole output, so wording between the fragments may differ.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "diagnosis/diagnosis_hints.h"
#include "diagnosis/report_json.h"
#include "diagnosis/report_text.h"

namespace vantrel {
namespace {

using Verdict = DeviceFinding::Verdict;
using Rules = FirewallInspection::Rules;

// Builds an up interface on a /24. routes sets both the default and the multicast route, so a
// tunnel given routes is the one holding them.
InterfaceFinding Interface(const std::string& name, const std::string& address, bool tunnel = false,
                           bool routes = false) {
    InterfaceFinding finding;
    // Positional members: name, address, prefix length 24, then flags the JSON test reads back as
    // up, running and multicast true and loopback false; the last member is left false.
    finding.interface = {name, address, 24, true, true, true, false, false};
    finding.tunnel = tunnel;
    finding.defaultRoute = routes;
    finding.multicastRoute = routes;
    return finding;
}

// Builds a device that answered the search at address on one interface, with uuid tv-1 and a
// location on port 49152 of that address. The verdict decides the rest, as the lines below trace.
DeviceFinding Device(const std::string& address, const std::string& interfaceName, Verdict verdict,
                     const std::string& name = "客厅电视") {
    DeviceFinding device;
    device.address = address;
    device.interfaces = {interfaceName};
    device.server = "Linux/4.4 UPnP/1.0 TV/1.0";
    device.location = "http://" + address + ":49152/description.xml";
    // By default the fetched location is the one sent; tests that rewrite change only location.
    device.fetchedLocation = device.location;
    device.answeredSearch = true;
    device.uuids = {"tv-1"};
    device.verdict = verdict;
    // DescriptionUnreachable gives a TimedOut fetch with status 0; every other verdict gives an Ok
    // fetch with status 200.
    device.fetch.outcome = verdict == Verdict::DescriptionUnreachable
                               ? DescriptionFetch::Outcome::TimedOut
                               : DescriptionFetch::Outcome::Ok;
    device.fetch.status = verdict == Verdict::DescriptionUnreachable ? 0 : 200;
    device.fetch.milliseconds = 15;
    // An unreachable description leaves no parsed devices, so friendlyName later comes out empty.
    if (verdict != Verdict::DescriptionUnreachable) {
        // One MediaRenderer offering AVTransport, flagged as a renderer only when the verdict is
        // Listed.
        device.devices.push_back({"uuid:tv-1",
                                  name,
                                  "urn:schemas-upnp-org:device:MediaRenderer:1",
                                  {"urn:schemas-upnp-org:service:AVTransport:1"},
                                  verdict == Verdict::Listed});
    }
    if (verdict == Verdict::Listed) device.listedAs = {name};
    return device;
}

// A home network on eth0 with nothing wrong, changed by each case.
DiagnosisReport HealthyReport() {
    DiagnosisReport report;
    report.machine.interfaces = {Interface("eth0", "192.168.1.5", false, true)};
    report.machine.ssdpPortBound = true;
    // Each range gives its role, first and last port, two empty port lists and a first free port
    // equal to the first of the range.
    report.machine.ports = {{"fileServer", 16789, 16798, {}, {}, 16789},
                            {"renderer", 18889, 18898, {}, {}, 18889}};
    // Shown as "5 秒" or "5 s" in the text tests.
    report.waitSeconds = 5;
    return report;
}

std::vector<std::string> Codes(const DiagnosisReport& report) {
    std::vector<std::string> codes;
    // kmtz is passed as the firewall rule name, which the firewall hints quote in their commands.
    for (const Hint& hint : HintsFor(report, "kmtz")) codes.push_back(hint.code);
    return codes;
}

TEST(DiagnosisHintsTest, SaysWhatWentWrongMostBasicFirst) {
    using Codes_ = std::vector<std::string>;
    // Each case changes a healthy report and lists the hint codes expected in order; the order
    // shows which problem is named first.
    const struct {
        const char* label;
        std::function<void(DiagnosisReport&)> change;
        Codes_ expected;
    } cases[] = {
        {"a renderer answers",
         [](DiagnosisReport& r) { r.devices = {Device("192.168.1.20", "eth0", Verdict::Listed)}; },
         {"found"}},
        {"nobody answers", [](DiagnosisReport&) {}, {"no-answer"}},
        {"only loopback",
         [](DiagnosisReport& r) { r.machine.interfaces = {}; },
         {"no-network", "no-answer"}},
        {"a VPN holds the routes, answers only there",
         [](DiagnosisReport& r) {
             r.machine.interfaces = {Interface("eth0", "192.168.1.5"),
                                     Interface("wg0", "10.8.0.2", true, true)};
             // The only answer comes from a non-renderer on the tunnel, so the VPN hints come
             // first, followed by not-renderer and no-renderer.
             r.devices = {Device("10.8.0.1", "wg0", Verdict::NoAvTransport, "VPN box")};
         },
         {"vpn-route", "vpn-only", "not-renderer", "no-renderer"}},
        {"ufw without our rules",
         [](DiagnosisReport& r) {
             // Firewall members: kind, active, rules, missing ports, and per-interface zones.
             r.machine.firewall = {FirewallKind::Ufw, true, Rules::Missing, {"1900/udp"}, {}};
         },
         {"firewall-rules", "no-answer"}},
        {"ufw that will not tell",
         [](DiagnosisReport& r) {
             r.machine.firewall = {FirewallKind::Ufw, true, Rules::Unknown, {}, {}};
         },
         {"firewall-unknown", "no-answer"}},
        {"an inactive firewall is no matter",
         [](DiagnosisReport& r) {
             // An inactive firewall gives no firewall hint even when its rules are unknown.
             r.machine.firewall = {FirewallKind::Firewalld, false, Rules::Unknown, {}, {}};
         },
         {"no-answer"}},
        {"port 1900 not bound",
         [](DiagnosisReport& r) {
             r.machine.ssdpPortBound = false;
             r.machine.ssdpPortError = "Address already in use";
         },
         {"ssdp-port", "no-answer"}},
        {"every file-server port taken",
         [](DiagnosisReport& r) {
             // -1 means no port in the range is free.
             r.machine.ports[0].firstFree = -1;
             r.machine.ports[0].taken = {16789, 16790};
         },
         {"ports-taken", "no-answer"}},
        {"the window holds one of them itself",
         [](DiagnosisReport& r) {
             r.machine.ports[0].firstFree = -1;
             // The only occupied port is held by this program, so no ports-taken hint appears.
             r.machine.ports[0].own = {16789};
         },
         {"no-answer"}},
        {"a TV whose description times out beside a media server",
         [](DiagnosisReport& r) {
             // One TV whose description timed out and one NAS: with no renderer left, no-renderer
             // closes the list.
             r.devices = {Device("192.168.1.20", "eth0", Verdict::DescriptionUnreachable),
                          Device("192.168.1.30", "eth0", Verdict::NoAvTransport, "NAS")};
         },
         {"description-unreachable", "not-renderer", "no-renderer"}},
        {"announcements heard, searches never answered",
         [](DiagnosisReport& r) {
             r.devices = {Device("192.168.1.20", "eth0", Verdict::Listed)};
             // Heard only through announcements, which adds announcements-only ahead of found.
             r.devices[0].answeredSearch = false;
             r.devices[0].announced = true;
         },
         {"announcements-only", "found"}},
        {"our own renderer alone",
         [](DiagnosisReport& r) {
             // The program's own renderer does not count as found, yet it is an answer, so
             // no-answer does not appear either.
             r.devices = {Device("192.168.1.5", "eth0", Verdict::OwnRenderer, "Quorlen")};
         },
         {"no-renderer"}},
        {"a Wi-Fi joined while it listened",
         [](DiagnosisReport& r) { r.machine.appeared = {"wlan0 192.168.1.9"}; },
         {"no-answer", "network-changed"}},
        {"a renderer that answers at its address but is never heard",
         [](DiagnosisReport& r) {
             // Each unheard entry pairs a description location with a name.
             r.unheard = {{"http://192.168.1.20:49152/description.xml", "客厅电视"}};
         },
         {"no-answer", "add-by-address"}},
    };
    for (const auto& c : cases) {
        // A fresh healthy report for every case, so no change carries over to the next.
        DiagnosisReport report = HealthyReport();
        c.change(report);
        EXPECT_EQ(Codes(report), c.expected) << c.label;
    }
}

TEST(DiagnosisHintsTest, NamesTheDeviceTheZoneAndTheCommands) {
    DiagnosisReport report = HealthyReport();
    report.machine.firewall = {
        FirewallKind::Firewalld, true, Rules::Missing, {"1900/udp"}, {{"eth0", "home", false}}};
    report.devices = {Device("192.168.1.20", "eth0", Verdict::DescriptionUnreachable)};
    const std::vector<Hint> hints = HintsFor(report, "kmtz");
    // hints[0] names the zone and the firewall-cmd commands with the quoted rule name; hints[1]
    // names the unreachable device and says it timed out ("超时").
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_NE(hints[0].text.find("eth0 属于区域 home"), std::string::npos) << hints[0].text;
    EXPECT_NE(hints[0].text.find("sudo firewall-cmd --permanent --zone='home' "
                                 "--add-service='kmtz'；sudo firewall-cmd --reload"),
              std::string::npos)
        << hints[0].text;
    EXPECT_NE(hints[1].text.find("192.168.1.20"), std::string::npos) << hints[1].text;
    EXPECT_NE(hints[1].text.find("超时"), std::string::npos) << hints[1].text;
}

TEST(ReportJsonTest, CarriesEveryFindingMemberByMember) {
    DiagnosisReport report = HealthyReport();
    report.machine.interfaces.push_back(Interface("wg0", "10.8.0.2", true));
    report.machine.ports[1].own = {18889};
    report.machine.ports[1].firstFree = 18890;
    report.machine.firewall = {
        FirewallKind::Firewalld, true, Rules::Missing, {"1900/udp"}, {{"eth0", "home", false}}};
    DeviceFinding tv = Device("192.168.1.20", "eth0", Verdict::Listed);
    tv.location = "http://127.0.0.1:49152/description.xml";
    tv.locationRewritten = true;
    report.devices = {tv, Device("192.168.1.30", "eth0", Verdict::DescriptionUnreachable)};
    report.hints = HintsFor(report, "kmtz");

    // ReportJson is called with false for the values and with true for the member order;
    // ordered_json keeps members in document order, whereas json sorts them.
    const nlohmann::json json = nlohmann::json::parse(ReportJson(report, false));
    std::vector<std::string> members;
    const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(ReportJson(report, true));
    for (const auto& [key, value] : ordered.items()) members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"machine", "network", "hints", "renderers"}));

    const auto& eth0 = json["machine"]["interfaces"][0];
    EXPECT_EQ(eth0["name"], "eth0");
    EXPECT_EQ(eth0["address"], "192.168.1.5");
    EXPECT_EQ(eth0["prefixLength"], 24);
    EXPECT_EQ(eth0["up"], true);
    EXPECT_EQ(eth0["running"], true);
    EXPECT_EQ(eth0["multicast"], true);
    EXPECT_EQ(eth0["loopback"], false);
    EXPECT_EQ(eth0["tunnel"], false);
    EXPECT_EQ(eth0["defaultRoute"], true);
    EXPECT_EQ(eth0["multicastRoute"], true);
    EXPECT_EQ(json["machine"]["interfaces"][1]["tunnel"], true);
    // A bound SSDP port reports an empty error string rather than leaving the member out.
    EXPECT_EQ(json["machine"]["ssdp"],
              nlohmann::json({{"port", 1900}, {"bound", true}, {"error", ""}}));
    // taken is an empty array, not missing; own holds 18889 and free is 18890, as set above.
    EXPECT_EQ(json["machine"]["ports"][1], nlohmann::json({{"role", "renderer"},
                                                           {"first", 18889},
                                                           {"last", 18898},
                                                           {"free", 18890},
                                                           {"taken", nlohmann::json::array()},
                                                           {"own", {18889}}}));
    EXPECT_EQ(
        json["machine"]["firewall"],
        nlohmann::json({{"frontEnd", "firewalld"},
                        {"active", true},
                        {"rules", "missing"},
                        {"missingPorts", {"1900/udp"}},
                        {"zones", {{{"interface", "eth0"}, {"zone", "home"}, {"rules", false}}}}}));

    EXPECT_EQ(json["network"]["waitSeconds"], 5);
    const auto& listed = json["network"]["devices"][0];
    EXPECT_EQ(listed["address"], "192.168.1.20");
    EXPECT_EQ(listed["interfaces"], nlohmann::json({"eth0"}));
    EXPECT_EQ(listed["server"], "Linux/4.4 UPnP/1.0 TV/1.0");
    // location keeps what the device sent, while fetchedLocation keeps the address Device built,
    // since only location was changed.
    EXPECT_EQ(listed["location"], "http://127.0.0.1:49152/description.xml");
    EXPECT_EQ(listed["fetchedLocation"], "http://192.168.1.20:49152/description.xml");
    EXPECT_EQ(listed["locationRewritten"], true);
    EXPECT_EQ(listed["answeredSearch"], true);
    EXPECT_EQ(listed["announced"], false);
    EXPECT_EQ(listed["uuids"], nlohmann::json({"tv-1"}));
    EXPECT_EQ(
        listed["description"],
        nlohmann::json({{"outcome", "ok"}, {"status", 200}, {"milliseconds", 15}, {"error", ""}}));
    EXPECT_EQ(listed["friendlyName"], "客厅电视");
    EXPECT_EQ(listed["deviceType"], "urn:schemas-upnp-org:device:MediaRenderer:1");
    EXPECT_EQ(listed["devices"][0],
              nlohmann::json({{"udn", "uuid:tv-1"},
                              {"friendlyName", "客厅电视"},
                              {"deviceType", "urn:schemas-upnp-org:device:MediaRenderer:1"},
                              {"services", {"urn:schemas-upnp-org:service:AVTransport:1"}},
                              {"renderer", true}}));
    EXPECT_EQ(listed["verdict"], "listed");
    EXPECT_EQ(listed["listedAs"], nlohmann::json({"客厅电视"}));
    const auto& unreachable = json["network"]["devices"][1];
    // Outcomes and verdicts are written in lower case with hyphens.
    EXPECT_EQ(unreachable["description"]["outcome"], "timed-out");
    EXPECT_EQ(unreachable["verdict"], "description-unreachable");
    // With no parsed devices, friendlyName is an empty string rather than absent.
    EXPECT_EQ(unreachable["friendlyName"], "");

    ASSERT_EQ(json["hints"].size(), report.hints.size());
    EXPECT_EQ(json["hints"][0]["code"], "firewall-rules");
    EXPECT_EQ(json["hints"][0]["text"], report.hints[0].text);
    // One device is Listed and the other unreachable, so renderers is 1.
    EXPECT_EQ(json["renderers"], 1);
}

TEST(ReportJsonTest, ReplacesInvalidTextFromTheNetwork) {
    DiagnosisReport report = HealthyReport();
    DeviceFinding device = Device("192.168.1.20", "eth0", Verdict::Listed);
    // Two bytes that are not valid UTF-8, as a device might send in its SERVER header.
    device.server = "TV\xff\xfe";
    report.devices = {device};
    const nlohmann::json json = nlohmann::json::parse(ReportJson(report, false));
    // Each invalid byte becomes U+FFFD (EF BF BD in UTF-8), so the JSON stays valid.
    EXPECT_EQ(json["network"]["devices"][0]["server"], "TV\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ReportTextTest, ReadsMachineNetworkHintsInThatOrder) {
    DiagnosisReport report = HealthyReport();
    report.machine.interfaces.push_back(Interface("wg0", "10.8.0.2", true));
    report.machine.firewall = {FirewallKind::Ufw, true, Rules::Present, {}, {}};
    DeviceFinding tv = Device("192.168.1.20", "eth0", Verdict::Listed);
    tv.location = "http://127.0.0.1:49152/description.xml";
    tv.locationRewritten = true;
    report.devices = {tv, Device("192.168.1.30", "eth0", Verdict::NoAvTransport, "NAS")};
    // The chosen interface is shown with "（已选定）".
    report.machine.chosenInterface = "eth0";
    report.machine.vanished = {"wlan0 192.168.1.9"};
    report.unheard = {{"http://192.168.1.40:1400/xml/device_description.xml", "Kitchen"}};
    report.hints = HintsFor(report, "kmtz");
    const std::string text = ReportText(report);
    // Fragments that must appear in this order; some stop before the end of their line so the rest
    // of that line may vary.
    const std::vector<std::string> inOrder = {
        "本机\n",
        "  eth0  192.168.1.5/24  已启用，可组播，默认路由，组播路由\n",
        "  wg0  10.8.0.2/24  已启用，可组播，隧道（VPN）\n",
        "  搜索的接口：eth0（已选定）\n",
        "  诊断期间消失的接口：wlan0 192.168.1.9\n",
        "  UDP 1900：可以绑定并加入组播组 239.255.255.250\n",
        "  文件服务器端口 16789-16798：16789 空闲\n",
        "  模拟渲染器端口 18889-18898：18889 空闲\n",
        "  防火墙：ufw，已启用，本程序的规则：已添加\n",
        "网络（搜索 ssdp:all 与 upnp:rootdevice，5 秒）\n",
        "  192.168.1.20（eth0）  应答了搜索\n",
        "    SERVER：Linux/4.4 UPnP/1.0 TV/1.0\n",
        "    LOCATION：http://127.0.0.1:49152/description.xml\n",
        "    LOCATION 指向回环地址，已改用发送方地址：http://192.168.1.20:49152/description.xml\n",
        "    设备描述：HTTP 200，15 毫秒\n",
        "    设备：客厅电视（MediaRenderer:1）\n",
        "      服务：AVTransport:1\n",
        "    结论：会列出：客厅电视\n",
        "  192.168.1.30（eth0）",
        "    结论：不会列出：没有 AVTransport 服务，不是渲染器（例如媒体服务器）\n",
        "提示\n",
        "  - “NAS”（192.168.1.30）不是渲染器",
        "  - 诊断期间网络发生了变化（wlan0 192.168.1.9）",
        "  - 渲染器“Kitchen”在 http://192.168.1.40:1400/xml/device_description.xml 应答，"
        "但没有听到它的组播",
        "用“添加设备…”按这个地址添加它（命令行：vantrel devices --add "
        "http://192.168.1.40:1400/xml/device_description.xml）。\n",
        "  - 找到 1 个可以推送的渲染器：“客厅电视”。\n",
    };
    size_t at = 0;
    for (const std::string& line : inOrder) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        // Later fragments are searched only after the previous match, which enforces the order.
        at = found + line.size();
    }
}

// Under an English locale the report and its hints are English throughout;
// only what devices call themselves stays as they wrote it.
TEST(ReportTextTest, SpeaksEnglishWhenAsked) {
    DiagnosisReport report = HealthyReport();
    report.machine.firewall = {FirewallKind::Ufw, true, Rules::Present, {}, {}};
    report.devices = {Device("192.168.1.20", "eth0", Verdict::Listed),
                      Device("192.168.1.30", "eth0", Verdict::NoAvTransport, "NAS")};
    // Hints and text both take the language, since the hint texts are printed inside the text.
    report.hints = HintsFor(report, "kmtz", Language::English);
    const std::string text = ReportText(report, Language::English);
    const std::vector<std::string> inOrder = {
        "This machine\n",
        "  eth0  192.168.1.5/24  up, multicast, default route, multicast route\n",
        "  UDP 1900: bound, and the group 239.255.255.250 joined\n",
        "  File server ports 16789-16798: 16789 free\n",
        "  Firewall: ufw, active, this program's rules: added\n",
        "Network (searched for ssdp:all and upnp:rootdevice, 5 s)\n",
        "  192.168.1.20 (eth0)  answered the search\n",
        "    Description: HTTP 200, 15 ms\n",
        "    Device: 客厅电视 (MediaRenderer:1)\n",
        "    Verdict: listed: 客厅电视\n",
        "Hints\n",
        "  - \"NAS\" (192.168.1.30): not a renderer",
        "  - Found 1 renderers to push to: \"客厅电视\".\n",
    };
    size_t at = 0;
    // The same ordered search as the Chinese test, now over the English output.
    for (const std::string& line : inOrder) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        at = found + line.size();
    }
    // No word of the program's own Chinese is left.
    for (const char* chinese : {"：", "，", "（", "、", "本机", "提示", "毫秒"})
        EXPECT_EQ(text.find(chinese), std::string::npos) << chinese << "\n" << text;
}

}  // namespace
}  // namespace vantrel
