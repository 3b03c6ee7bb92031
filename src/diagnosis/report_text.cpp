/*
 * Renders a DiagnosisReport as readable text in Chinese or English. The machine section comes
 * first (interfaces, searched interface, interface changes, UDP 1900, port windows, firewall),
 * then one block per heard device, then the hints. Say picks one phrase of each pair, and the
 * punctuation helpers switch between full-width and ASCII forms, so every builder takes the
 * language. Each line builder indents its own lines and ends them with a newline, so ReportText
 * only concatenates.
 */
#include "diagnosis/report_text.h"

#include <cstdio>

namespace vantrel {
namespace {

using Outcome = DescriptionFetch::Outcome;
using Verdict = DeviceFinding::Verdict;

// The report's punctuation: a list's separator, a clause's, a label's colon,
// and a remark in brackets.
std::string Comma(Language language) {
    // Any language other than English gets the full-width comma with no trailing space.
    return language == Language::English ? ", " : "，";
}
std::string Colon(Language language) {
    return std::string(kColon.In(language));
}

// {8201, 8203} gives "8201, 8203" in English and "8201、8203" otherwise. An empty list gives empty
// text.
std::string Ports(const std::vector<int>& ports, Language language) {
    std::vector<std::string> texts;
    for (const int port : ports) texts.push_back(std::to_string(port));
    return Joined(texts, ListSeparator(language));
}

std::string InterfaceLine(const InterfaceFinding& finding, Language l) {
    const NetworkInterface& interface = finding.interface;
    std::string line = "  " + interface.name + "  " + interface.address + "/" +
                       std::to_string(interface.prefixLength) + "  ";
    // Link state is shown only for an interface that is up. A down interface reads "down" whatever
    // `running` holds.
    line += interface.up ? (interface.running ? Say(l, "已启用", "up")
                                              : Say(l, "已启用（未连接）", "up (no link)"))
                         : Say(l, "未启用", "down");
    if (interface.loopback) line += Comma(l) + Say(l, "回环", "loopback");
    line += Comma(l) + (interface.multicast ? Say(l, "可组播", "multicast")
                                            : Say(l, "不可组播", "no multicast"));
    if (finding.tunnel) line += Comma(l) + Say(l, "隧道（VPN）", "tunnel (VPN)");
    if (finding.defaultRoute) line += Comma(l) + Say(l, "默认路由", "default route");
    if (finding.multicastRoute) line += Comma(l) + Say(l, "组播路由", "multicast route");
    return line + "\n";
}

// Only the first free port is named. The own and taken lists follow only when non-empty, so a
// wholly free window shows just its first port and "free".
std::string PortLine(const PortRangeFinding& ports, Language l) {
    std::string line = "  " + ServerName(ports.role, l) + Say(l, "端口 ", " ports ") +
                       std::to_string(ports.first) + "-" + std::to_string(ports.last) + Colon(l);
    line += ports.firstFree >= 0 ? std::to_string(ports.firstFree) + Say(l, " 空闲", " free")
                                 : Say(l, "全部被占用", "all taken");
    if (!ports.own.empty())
        line += Say(l, "；本程序在用 ", "; this program holds ") + Ports(ports.own, l);
    if (!ports.taken.empty())
        line += Say(l, "；被其他程序占用 ", "; taken by other programs: ") + Ports(ports.taken, l);
    return line + "\n";
}

// With no front end only the name is printed. Otherwise its state follows, and the rule check only
// when active, matching RulesCode's "not-checked" for an inactive firewall.
std::string FirewallLines(const FirewallInspection& firewall, Language l) {
    std::string text = Say(l, "  防火墙：", "  Firewall: ") + FirewallName(firewall.kind, l);
    if (firewall.kind == FirewallKind::None) return text + "\n";
    text +=
        Comma(l) + (firewall.active ? Say(l, "已启用", "active") : Say(l, "未启用", "inactive"));
    if (firewall.active) {
        text += Comma(l) + Say(l, "本程序的规则：", "this program's rules: ");
        switch (firewall.rules) {
            case FirewallInspection::Rules::Present:
                text += Say(l, "已添加", "added");
                break;
            case FirewallInspection::Rules::Missing:
                text +=
                    Say(l, "缺少 ", "missing ") + Joined(firewall.missingPorts, ListSeparator(l));
                break;
            case FirewallInspection::Rules::Unknown:
                text += Say(l, "无法查看（需要管理员权限）",
                            "cannot be read (administrator rights needed)");
                break;
        }
    }
    text += "\n";
    // Zones are listed whether or not the firewall is active, one indented line each.
    for (const FirewallInspection::Zone& zone : firewall.zones) {
        text += "    " + zone.interfaceName + Say(l, " 属于区域 ", " is in zone ") + zone.zone +
                (zone.hasRules ? Bracketed(Say(l, "已允许本程序", "this program allowed"), l)
                               : Bracketed(Say(l, "未允许本程序", "this program not allowed"), l)) +
                "\n";
    }
    return text;
}

// Each verdict has its own sentence. A value outside the enumeration yields empty text.
std::string VerdictText(const DeviceFinding& device, Language l) {
    switch (device.verdict) {
        case Verdict::Listed:
            return Say(l, "会列出：", "listed: ") + Joined(device.listedAs, ListSeparator(l));
        case Verdict::OwnRenderer:
            return Say(l, "会列出：本程序自己的模拟渲染器",
                       "listed: this program's own emulated renderer");
        case Verdict::NoAvTransport:
            return Say(l, "不会列出：没有 AVTransport 服务，不是渲染器（例如媒体服务器）",
                       "not listed: no AVTransport service, not a renderer (a media server, "
                       "say)");
        case Verdict::DescriptionUnreachable:
            return Say(l, "不会列出：无法获取设备描述",
                       "not listed: its description cannot be fetched");
        case Verdict::DescriptionInvalid:
            return Say(l, "不会列出：设备描述无效", "not listed: its description is invalid");
        case Verdict::LocationNotLocal:
            return Say(l, "未检查：LOCATION 不在本机所在的网络中，诊断没有访问它",
                       "not checked: its LOCATION is outside this machine's networks, the "
                       "diagnosis did not fetch it");
        case Verdict::NoLocation:
            return Say(l, "不会列出：应答中没有 LOCATION 或 USN",
                       "not listed: no LOCATION or USN in its datagrams");
    }
    return {};
}

std::string DeviceLines(const DeviceFinding& device, Language l) {
    std::string heard;
    if (device.answeredSearch) heard = Say(l, "应答了搜索", "answered the search");
    // A comma joins the two only when both hold, as in "answered the search, announced itself".
    // With neither, heard stays empty.
    if (device.announced)
        heard += (heard.empty() ? "" : Comma(l)) + Say(l, "发出了通告", "announced itself");
    std::string text = "  " + device.address;
    if (!device.interfaces.empty())
        text += Bracketed(Joined(device.interfaces, ListSeparator(l)), l);
    text += "  " + heard + "\n";
    if (!device.server.empty()) text += "    SERVER" + Colon(l) + device.server + "\n";
    if (!device.location.empty()) text += "    LOCATION" + Colon(l) + device.location + "\n";
    // The rewritten URL is shown only when it differs from LOCATION, so the reader sees which
    // address was actually fetched.
    if (device.locationRewritten)
        text += Say(l, "    LOCATION 指向回环地址，已改用发送方地址：",
                    "    LOCATION names a loopback address; the sender's is used instead: ") +
                device.fetchedLocation + "\n";
    text += Say(l, "    设备描述：", "    Description: ") + FetchText(device.fetch, l) + "\n";
    // The first described device is labelled as the device and later ones as embedded. Each lists
    // its services shortened by ShortType, or "none".
    for (size_t i = 0; i < device.devices.size(); ++i) {
        const DescribedDeviceFinding& described = device.devices[i];
        std::vector<std::string> services;
        for (const std::string& service : described.services)
            services.push_back(ShortType(service));
        text += (i == 0 ? Say(l, "    设备：", "    Device: ")
                        : Say(l, "    内嵌设备：", "    Embedded device: ")) +
                described.friendlyName + Bracketed(ShortType(described.deviceType), l) + "\n";
        text += Say(l, "      服务：", "      Services: ") +
                (services.empty() ? Say(l, "无", "none") : Joined(services, ListSeparator(l))) +
                "\n";
    }
    text += Say(l, "    结论：", "    Verdict: ") + VerdictText(device, l) + "\n";
    return text;
}

}  // namespace

std::string ListSeparator(Language language) {
    return language == Language::English ? ", " : "、";
}

std::string Say(Language language, std::string_view chinese, std::string_view english) {
    return std::string(Words{chinese, english}.In(language));
}

// The separator goes before a value only once text is non-empty, so {"", "a"} gives "a" while
// {"a", "", "b"} gives "a, , b".
std::string Joined(const std::vector<std::string>& values, const std::string& separator) {
    std::string text;
    for (const std::string& value : values) text += (text.empty() ? "" : separator) + value;
    return text;
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// Only "fileServer" is named as the file server. Any other role, not just "renderer", reads as the
// emulated renderer.
std::string ServerName(const std::string& role, Language l) {
    return role == "fileServer" ? Say(l, "文件服务器", "File server")
                                : Say(l, "模拟渲染器", "Emulated renderer");
}

// The front ends' own names are not translated. None and any unlisted value fall through to the
// localized "none".
std::string FirewallName(FirewallKind kind, Language l) {
    switch (kind) {
        case FirewallKind::Ufw:
            return "ufw";
        case FirewallKind::Firewalld:
            return "firewalld";
        case FirewallKind::None:
            break;
    }
    return Say(l, "无", "none");
}

// The last occurrence of the marker counts, and ":service:" is tried before ":device:". For
// example, "urn:schemas-upnp-org:service:AVTransport:1" gives "AVTransport:1", and a type with
// neither marker is returned whole.
std::string ShortType(const std::string& type) {
    for (const std::string marker : {":service:", ":device:"}) {
        const size_t at = type.rfind(marker);
        if (at != std::string::npos) return type.substr(at + marker.size());
    }
    return type;
}

// Ok and HttpError both print only the status and time. NotFetched and Cancelled omit the time,
// and only Unreachable carries the error text in brackets.
std::string FetchText(const DescriptionFetch& fetch, Language l) {
    const std::string took = Comma(l) + std::to_string(fetch.milliseconds) + Say(l, " 毫秒", " ms");
    const std::string error = fetch.error.empty() ? "" : Bracketed(fetch.error, l);
    const std::string http = "HTTP " + std::to_string(fetch.status);
    switch (fetch.outcome) {
        case Outcome::NotFetched:
            return Say(l, "未获取", "not fetched");
        case Outcome::Ok:
        case Outcome::HttpError:
            return http + took;
        case Outcome::Refused:
            return Say(l, "连接被拒绝", "connection refused") + took;
        case Outcome::Unreachable:
            return Say(l, "无法连接", "unreachable") + error + took;
        case Outcome::TimedOut:
            return Say(l, "超时", "timed out") + took;
        case Outcome::TooLarge:
            return Say(l, "内容过大", "too large") + took;
        case Outcome::NotXml:
            return http + Say(l, "，但不是 XML", ", but not XML") + took;
        case Outcome::NotDescription:
            return http + Say(l, "，但不是设备描述", ", but not a device description") + took;
        case Outcome::Cancelled:
            return Say(l, "未完成（诊断已停止）", "not finished (the diagnosis was stopped)");
    }
    return {};
}

std::string ReportText(const DiagnosisReport& report, Language l) {
    const MachineFinding& machine = report.machine;
    std::string text = Say(l, "本机\n", "This machine\n");
    for (const InterfaceFinding& finding : machine.interfaces) text += InterfaceLine(finding, l);
    text += Say(l, "  搜索的接口：", "  Searched on: ") +
            (machine.chosenInterface.empty()
                 ? Say(l, "全部（自动）", "every interface (automatic)")
                 : machine.chosenInterface + Say(l, "（已选定）", " (chosen)")) +
            "\n";
    if (!machine.appeared.empty())
        text += Say(l, "  诊断期间出现的接口：", "  Came up during the diagnosis: ") +
                Joined(machine.appeared, ListSeparator(l)) + "\n";
    if (!machine.vanished.empty())
        text += Say(l, "  诊断期间消失的接口：", "  Went away during the diagnosis: ") +
                Joined(machine.vanished, ListSeparator(l)) + "\n";
    // The conditional binds looser than +, so the error text and newline belong only to the
    // failure branch. Each success string ends in its own newline.
    text += machine.ssdpPortBound ? Say(l, "  UDP 1900：可以绑定并加入组播组 239.255.255.250\n",
                                        "  UDP 1900: bound, and the group 239.255.255.250 joined\n")
                                  : Say(l, "  UDP 1900：无法绑定或加入组播组：",
                                        "  UDP 1900: cannot be bound or the group joined: ") +
                                        machine.ssdpPortError + "\n";
    for (const PortRangeFinding& ports : machine.ports) text += PortLine(ports, l);
    text += FirewallLines(machine.firewall, l);

    // The wait prints through SecondsText, so a 5-second wait reads "5 s".
    text += Say(l, "\n网络（搜索 ssdp:all 与 upnp:rootdevice，",
                "\nNetwork (searched for ssdp:all and upnp:rootdevice, ") +
            SecondsText(report.waitSeconds) + Say(l, " 秒）\n", " s)\n");
    if (report.devices.empty())
        text += Say(l, "  没有设备应答或发出通告\n", "  No device answered or announced itself\n");
    for (const DeviceFinding& device : report.devices) text += DeviceLines(device, l);

    text += Say(l, "\n提示\n", "\nHints\n");
    // Hints show only their text. Their code appears in the JSON report alone.
    for (const Hint& hint : report.hints) text += "  - " + hint.text + "\n";
    return text;
}

}  // namespace vantrel
