/*
 * Builds the report's hints as code and text pairs, in the order they are shown. Machine problems
 * come first, then what the devices' answers and verdicts imply, then network changes and
 * renderers reachable only by address, and last a summary of what would be listed. Each text gives
 * Say both a Chinese and an English wording along with the language, and lists are joined with
 * that language's separator. Every helper appends to one shared vector, so the order of calls in
 * HintsFor is the order of the hints. The report is only read.
 */
#include "diagnosis/diagnosis_hints.h"

#include <algorithm>

#include "diagnosis/report_text.h"
#include "platform/console_command.h"
#include "platform/network_interfaces.h"

namespace vantrel {
namespace {

using Verdict = DeviceFinding::Verdict;

void MachineHints(const DiagnosisReport& report, const std::string& ruleName, Language l,
                  std::vector<Hint>& hints) {
    const MachineFinding& machine = report.machine;
    // A home network needs at least one interface that can be searched from and is not a tunnel. A
    // machine whose only searchable interface is a VPN still gets no-network.
    const bool homeNetwork = std::any_of(
        machine.interfaces.begin(), machine.interfaces.end(), [](const InterfaceFinding& finding) {
            return CanSearchFrom(finding.interface) && !finding.tunnel;
        });
    if (!homeNetwork) {
        hints.push_back({"no-network",
                         Say(l,
                             "本机没有连接到可以组播的局域网（只有回环接口、VPN 或未启用的接口）："
                             "请连接到电视所在的网络。",
                             "This machine is on no local network that can multicast (only "
                             "loopback, a VPN or interfaces that are down): connect it to the "
                             "TV's network.")});
    }
    // The system's error text is spliced between the two halves of the sentence, inside the
    // language's own brackets.
    if (!machine.ssdpPortBound) {
        hints.push_back(
            {"ssdp-port",
             Say(l, "无法在 UDP 1900 端口接收组播（",
                 "Multicast cannot be received on UDP 1900 (") +
                 machine.ssdpPortError +
                 Say(l, "）：收不到设备的通告，只能靠搜索应答发现设备。",
                     "): devices' announcements are not heard, only answers to searches.")});
    }
    std::vector<std::string> tunnelRoutes;
    // Only tunnels carrying the default or the multicast route matter; a VPN that routes neither
    // gets no hint here.
    for (const InterfaceFinding& finding : machine.interfaces) {
        if (finding.tunnel && (finding.defaultRoute || finding.multicastRoute))
            tunnelRoutes.push_back(finding.interface.name);
    }
    if (!tunnelRoutes.empty()) {
        hints.push_back(
            {"vpn-route",
             Say(l, "默认路由或组播路由在 VPN 接口 ",
                 "The default or multicast route goes through the VPN interface ") +
                 Joined(tunnelRoutes, ListSeparator(l)) +
                 Say(l,
                     " 上：本程序会在每个接口上搜索，但有的 VPN "
                     "会拦截局域网流量；若电视仍未出现，请在 VPN "
                     "中允许访问局域网，或暂时断开 VPN。",
                     ": this program searches on every interface, but some VPNs block local "
                     "traffic; if the TV still does not show, allow local network access in the "
                     "VPN, or disconnect it for a while.")});
    }

    // The firewall's display name and the separator are computed once and shared by both firewall
    // hints below.
    const FirewallInspection& firewall = machine.firewall;
    const std::string name = FirewallName(firewall.kind, l);
    const std::string separator = ListSeparator(l);
    // Missing and Unknown are hinted only while the firewall is active. An inactive firewall, or
    // rules already present, gives no firewall hint.
    if (firewall.active && firewall.rules == FirewallInspection::Rules::Missing) {
        std::string text = Say(l, "防火墙（", "The firewall (") + name +
                           Say(l, "）已启用，但没有本程序的规则（",
                               ") is active but has none of this program's rules (") +
                           Joined(firewall.missingPorts, separator) + Say(l, "）", ")");
        // Each zone without the rules is named with its interface, such as "wlan0 is in zone
        // public". The clause is appended only when at least one such zone exists.
        std::vector<std::string> zones;
        for (const FirewallInspection::Zone& zone : firewall.zones)
            if (!zone.hasRules)
                zones.push_back(zone.interfaceName + Say(l, " 属于区域 ", " is in zone ") +
                                zone.zone);
        if (!zones.empty())
            text += Say(l, "，", ", ") + Joined(zones, separator) +
                    Say(l, " 而该区域没有服务 ", " and that zone lacks the service ") + ruleName;
        text += Say(l,
                    "：设备的应答、通告以及它们对本程序的请求可能被拦截。以管理员身份启动一次 "
                    "vantrel 会添加规则，或手动运行：",
                    ": devices' answers and announcements, and their requests to this program, "
                    "may be blocked. Starting vantrel once as administrator adds the rules; or "
                    "run: ");
        // These are the commands for adding the rules inbound. Each one later gets "sudo " in
        // front and is joined with the language's semicolon.
        std::vector<std::string> commands = FirewallAddCommands(firewall.kind, ruleName, "in");
        // The program's rules go to firewalld's default zone; an interface
        // in another zone needs the service there too, before the reload.
        for (const FirewallInspection::Zone& zone : firewall.zones) {
            // Nothing is added when FirewallAddCommands gave no commands, which also keeps
            // commands.end() - 1 below valid.
            if (zone.hasRules || commands.empty()) continue;
            const std::string add = "firewall-cmd --permanent --zone=" + ShellQuote(zone.zone) +
                                    " --add-service=" + ShellQuote(ruleName);
            if (std::find(commands.begin(), commands.end(), add) == commands.end())
                commands.insert(commands.end() - 1, add);
        }
        for (std::string& command : commands) command = "sudo " + command;
        // The first command follows the text directly and later ones get a separator, so two
        // commands read "sudo a; sudo b".
        for (size_t i = 0; i < commands.size(); ++i)
            text += (i ? Say(l, "；", "; ") : "") + commands[i];
        hints.push_back({"firewall-rules", text});
    } else if (firewall.active && firewall.rules == FirewallInspection::Rules::Unknown) {
        hints.push_back({"firewall-unknown",
                         Say(l, "防火墙（", "The firewall (") + name +
                             Say(l,
                                 "）已启用，但没有管理员权限无法查看它的规则："
                                 "请运行 sudo vantrel doctor 确认。",
                                 ") is active, and its rules cannot be read without administrator "
                                 "rights: run sudo vantrel doctor to check.")});
    }
    for (const PortRangeFinding& ports : machine.ports) {
        // A range is hinted only when no port is free and none is held by this process. A range
        // this program already occupies needs no hint even without a free port.
        if (ports.firstFree >= 0 || !ports.own.empty()) continue;
        // Only the role "fileServer" gets the text about pushing local files; any other role gets
        // the emulated renderer text.
        hints.push_back(
            {"ports-taken",
             ServerName(ports.role, l) + Say(l, "的端口 ", " ports ") +
                 std::to_string(ports.first) + "-" + std::to_string(ports.last) +
                 Say(l, " 都被其他程序占用：", " are all taken by other programs: ") +
                 (ports.role == "fileServer"
                      ? Say(l, "无法推送本地文件。", "local files cannot be pushed.")
                      : Say(l, "无法启动模拟渲染器。", "the emulated renderer cannot start."))});
    }
}

void DeviceHints(const DiagnosisReport& report, Language l, std::vector<Hint>& hints) {
    // With no device at all, the device hints stop here: vpn-only, announcements-only and the
    // per-device verdicts all need at least one device.
    if (report.devices.empty()) {
        hints.push_back(
            {"no-answer",
             Say(l,
                 "没有任何设备应答搜索或发出通告：请确认电视已开机，并与本机连在同一网络"
                 "（同一路由器，不是访客网络）；路由器或无线接入点可能拦截了组播"
                 "（检查“AP 隔离”“IGMP 侦听”等设置）；本机或路由器的防火墙也可能拦截了应答。",
                 "No device answered a search or announced itself: check that the TV is on and "
                 "on the same network as this machine (the same router, not a guest network); "
                 "the router or access point may block multicast (look at settings such as \"AP "
                 "isolation\" and \"IGMP snooping\"); a firewall here or on the router may block "
                 "the answers.")});
        return;
    }
    // Tunnel interfaces are collected by name, because devices record only the names of the
    // interfaces their datagrams came in on.
    std::vector<std::string> tunnels;
    for (const InterfaceFinding& finding : report.machine.interfaces)
        if (finding.tunnel) tunnels.push_back(finding.interface.name);
    const auto onTunnel = [&tunnels](const std::string& name) {
        return std::find(tunnels.begin(), tunnels.end(), name) != tunnels.end();
    };
    // A device with an empty interface list counts as heard off a tunnel. So vpn-only needs every
    // device to have come in only on tunnel interfaces.
    const bool onlyTunnels =
        std::all_of(report.devices.begin(), report.devices.end(), [&](const DeviceFinding& device) {
            return !device.interfaces.empty() &&
                   std::all_of(device.interfaces.begin(), device.interfaces.end(), onTunnel);
        });
    if (onlyTunnels) {
        hints.push_back({"vpn-only", Say(l,
                                         "只有 VPN 接口上有设备应答，家庭网络上没有：请断开 VPN，"
                                         "或在 VPN 设置中允许访问局域网后再试。",
                                         "Devices answered on the VPN's interfaces only, none on "
                                         "the home network: disconnect the VPN, or allow local "
                                         "network access in its settings, and try again.")});
    }

    // If no device answered a search, only announcements reached this machine.
    const bool anyAnswer =
        std::any_of(report.devices.begin(), report.devices.end(),
                    [](const DeviceFinding& device) { return device.answeredSearch; });
    if (!anyAnswer) {
        hints.push_back(
            {"announcements-only",
             Say(l,
                 "设备发出了通告，但没有一个应答搜索：本机的防火墙可能拦截了发往 UDP 1900 "
                 "的应答，或路由器只转发组播通告；通告每隔几分钟才有一次，设备会出现得很慢。",
                 "Devices announced themselves, but none answered a search: this machine's "
                 "firewall may block answers to UDP 1900, or the router passes on only multicast "
                 "announcements; those come every few minutes, so devices show up slowly.")});
    }

    std::vector<std::string> notRenderers;
    for (const DeviceFinding& device : report.devices) {
        // who wraps the display name and address in the language's quotes and brackets, and every
        // verdict below reuses it.
        const std::string who = Say(l, "“", "\"") + device.DisplayName() + Say(l, "”（", "\" (") +
                                device.address + Say(l, "）", ")");
        // Listed, OwnRenderer and NoLocation add no hint per device. NoAvTransport devices are
        // gathered into one not-renderer hint after the loop.
        switch (device.verdict) {
            case Verdict::DescriptionUnreachable:
                hints.push_back(
                    {"description-unreachable",
                     who +
                         Say(l, "应答了，但无法获取它的设备描述（",
                             " answered, but its description cannot be fetched (") +
                         FetchText(device.fetch, l) +
                         Say(l,
                             "）：设备可能还在启动，或它的网页服务被防火墙拦截；"
                             "稍后按“N”重新搜索。",
                             "): it may still be starting, or a firewall blocks its web "
                             "server; press N to search again later.")});
                break;
            case Verdict::DescriptionInvalid:
                hints.push_back(
                    {"description-invalid",
                     who + Say(l, "的设备描述无效（", "'s description is invalid (") +
                         FetchText(device.fetch, l) +
                         Say(l, "）：它不是可以推送的渲染器，或者它的软件有问题。",
                             "): it is no renderer one can push to, or its software is at "
                             "fault.")});
                break;
            case Verdict::LocationNotLocal:
                hints.push_back(
                    {"location-not-local",
                     who + Say(l, "给出的设备描述地址 ", " gives the description address ") +
                         device.location +
                         Say(l,
                             " 不在本机所在的网络中：它可能在另一个网段，请把本机和它连到同一网络"
                             "。",
                             ", outside this machine's networks: it may be on another subnet; "
                             "connect this machine and it to the same network.")});
                break;
            case Verdict::NoAvTransport:
                notRenderers.push_back(who);
                break;
            default:
                break;
        }
    }
    // All non-renderers share a single hint, with their who texts joined by the language's
    // separator.
    if (!notRenderers.empty()) {
        hints.push_back(
            {"not-renderer",
             Joined(notRenderers, ListSeparator(l)) +
                 Say(l,
                     "不是渲染器（没有 AVTransport 服务，例如媒体服务器或路由器），"
                     "不能向它推送，所以不在设备列表中。",
                     ": not a renderer (no AVTransport service: a media server or a router, say), "
                     "so nothing can be pushed to it and it is not in the device list.")});
    }
}

// The network changed under the diagnosis, or multicast does not carry a
// renderer that answers at its address.
void NetworkChangeHints(const DiagnosisReport& report, Language l, std::vector<Hint>& hints) {
    const MachineFinding& machine = report.machine;
    // Appeared and vanished entries are merged into one list, appeared first, with no mark telling
    // which is which.
    if (!machine.appeared.empty() || !machine.vanished.empty()) {
        std::vector<std::string> changes = machine.appeared;
        changes.insert(changes.end(), machine.vanished.begin(), machine.vanished.end());
        hints.push_back(
            {"network-changed",
             Say(l, "诊断期间网络发生了变化（", "The network changed during the diagnosis (") +
                 Joined(changes, ListSeparator(l)) +
                 Say(l, "）：本程序会自动在新的网络上搜索；结果可能不完整，可以再诊断一次。",
                     "): this program searches on a new network by itself; the results may be "
                     "incomplete, so diagnose once more.")});
    }
    // Each unheard renderer gets its own hint. The location appears twice: once as where it
    // answered and once as the argument to the add command.
    for (const UnheardRenderer& renderer : report.unheard) {
        hints.push_back(
            {"add-by-address",
             Say(l, "渲染器“", "The renderer \"") + renderer.friendlyName +
                 Say(l, "”在 ", "\" answers at ") + renderer.location +
                 Say(l,
                     " 应答，但没有听到它的组播：这个网络（访客 Wi-Fi、Mesh 路由器、VLAN）"
                     "可能屏蔽了 SSDP。用“添加设备…”按这个地址添加它（命令行：vantrel devices "
                     "--add ",
                     " but its multicast is not heard: this network (guest Wi-Fi, a mesh "
                     "router, a VLAN) may block SSDP. Add it by this address with \"Add "
                     "device…\" (command line: vantrel devices --add ") +
                 renderer.location + Say(l, "）。", ").")});
    }
}

}  // namespace

std::vector<Hint> HintsFor(const DiagnosisReport& report, const std::string& firewallRuleName,
                           Language l) {
    std::vector<Hint> hints;
    // The order of these three calls fixes the order of the hints, and the summary is appended
    // after them.
    MachineHints(report, firewallRuleName, l, hints);
    DeviceHints(report, l, hints);
    NetworkChangeHints(report, l, hints);
    // listed counts names, not devices: a device listing two renderers adds two, and OwnRenderer
    // devices add none.
    const int listed = report.ListedRenderers();
    if (listed > 0) {
        std::vector<std::string> names;
        // Names are collected only from Listed devices, matching what ListedRenderers counted.
        for (const DeviceFinding& device : report.devices)
            if (device.verdict == Verdict::Listed)
                for (const std::string& name : device.listedAs)
                    names.push_back(Say(l, "“", "\"") + name + Say(l, "”", "\""));
        hints.push_back({"found", Say(l, "找到 ", "Found ") + std::to_string(listed) +
                                      Say(l, " 个可以推送的渲染器：", " renderers to push to: ") +
                                      Joined(names, ListSeparator(l)) + Say(l, "。", ".")});
    } else if (!report.devices.empty()) {
        hints.push_back(
            {"no-renderer",
             Say(l, "有设备应答，但没有一个会出现在设备列表中：原因见上面每个设备的结论。",
                 "Devices answered, but none would be in the device list: each one's verdict "
                 "above says why.")});
    }
    return hints;
}

}  // namespace vantrel
