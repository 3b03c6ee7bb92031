#include "diagnosis/report_text.h"

#include <cstdio>

namespace vantrel {
namespace {

using Outcome = DescriptionFetch::Outcome;
using Verdict = DeviceFinding::Verdict;

std::string Ports(const std::vector<int>& ports) {
    std::vector<std::string> texts;
    for (const int port : ports) texts.push_back(std::to_string(port));
    return Joined(texts, "、");
}

std::string InterfaceLine(const InterfaceFinding& finding) {
    const NetworkInterface& interface = finding.interface;
    std::string line = "  " + interface.name + "  " + interface.address + "/" +
                       std::to_string(interface.prefixLength) + "  ";
    line += interface.up ? (interface.running ? "已启用" : "已启用（未连接）") : "未启用";
    if (interface.loopback) line += "，回环";
    line += interface.multicast ? "，可组播" : "，不可组播";
    if (finding.tunnel) line += "，隧道（VPN）";
    if (finding.defaultRoute) line += "，默认路由";
    if (finding.multicastRoute) line += "，组播路由";
    return line + "\n";
}

std::string PortLine(const PortRangeFinding& ports) {
    std::string line = "  " + ServerName(ports.role) + "端口 " + std::to_string(ports.first) + "-" +
                       std::to_string(ports.last) + "：";
    line += ports.firstFree >= 0 ? std::to_string(ports.firstFree) + " 空闲" : "全部被占用";
    if (!ports.own.empty()) line += "；本程序在用 " + Ports(ports.own);
    if (!ports.taken.empty()) line += "；被其他程序占用 " + Ports(ports.taken);
    return line + "\n";
}

std::string FirewallLines(const FirewallInspection& firewall) {
    std::string text = "  防火墙：" + FirewallName(firewall.kind);
    if (firewall.kind == FirewallKind::None) return text + "\n";
    text += firewall.active ? "，已启用" : "，未启用";
    if (firewall.active) {
        switch (firewall.rules) {
            case FirewallInspection::Rules::Present:
                text += "，本程序的规则：已添加";
                break;
            case FirewallInspection::Rules::Missing:
                text += "，本程序的规则：缺少 " + Joined(firewall.missingPorts, "、");
                break;
            case FirewallInspection::Rules::Unknown:
                text += "，本程序的规则：无法查看（需要管理员权限）";
                break;
        }
    }
    text += "\n";
    for (const FirewallInspection::Zone& zone : firewall.zones) {
        text += "    " + zone.interfaceName + " 属于区域 " + zone.zone +
                (zone.hasRules ? "（已允许本程序）" : "（未允许本程序）") + "\n";
    }
    return text;
}

std::string VerdictText(const DeviceFinding& device) {
    switch (device.verdict) {
        case Verdict::Listed:
            return "会列出：" + Joined(device.listedAs, "、");
        case Verdict::OwnRenderer:
            return "会列出：本程序自己的模拟渲染器";
        case Verdict::NoAvTransport:
            return "不会列出：没有 AVTransport 服务，不是渲染器（例如媒体服务器）";
        case Verdict::DescriptionUnreachable:
            return "不会列出：无法获取设备描述";
        case Verdict::DescriptionInvalid:
            return "不会列出：设备描述无效";
        case Verdict::LocationNotLocal:
            return "未检查：LOCATION 不在本机所在的网络中，诊断没有访问它";
        case Verdict::NoLocation:
            return "不会列出：应答中没有 LOCATION 或 USN";
    }
    return {};
}

std::string DeviceLines(const DeviceFinding& device) {
    std::string heard;
    if (device.answeredSearch) heard = "应答了搜索";
    if (device.announced) heard += std::string(heard.empty() ? "" : "，") + "发出了通告";
    std::string text = "  " + device.address;
    if (!device.interfaces.empty()) text += "（" + Joined(device.interfaces, "、") + "）";
    text += "  " + heard + "\n";
    if (!device.server.empty()) text += "    SERVER：" + device.server + "\n";
    if (!device.location.empty()) text += "    LOCATION：" + device.location + "\n";
    if (device.locationRewritten)
        text += "    LOCATION 指向回环地址，已改用发送方地址：" + device.fetchedLocation + "\n";
    text += "    设备描述：" + FetchText(device.fetch) + "\n";
    for (size_t i = 0; i < device.devices.size(); ++i) {
        const DescribedDeviceFinding& described = device.devices[i];
        std::vector<std::string> services;
        for (const std::string& service : described.services)
            services.push_back(ShortType(service));
        text += std::string(i == 0 ? "    设备：" : "    内嵌设备：") + described.friendlyName +
                "（" + ShortType(described.deviceType) + "）\n";
        text += "      服务：" + (services.empty() ? "无" : Joined(services, "、")) + "\n";
    }
    text += "    结论：" + VerdictText(device) + "\n";
    return text;
}

}  // namespace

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

std::string ServerName(const std::string& role) {
    return role == "fileServer" ? "文件服务器" : "模拟渲染器";
}

std::string FirewallName(FirewallKind kind) {
    switch (kind) {
        case FirewallKind::Ufw:
            return "ufw";
        case FirewallKind::Firewalld:
            return "firewalld";
        case FirewallKind::None:
            break;
    }
    return "无";
}

std::string ShortType(const std::string& type) {
    for (const std::string marker : {":service:", ":device:"}) {
        const size_t at = type.rfind(marker);
        if (at != std::string::npos) return type.substr(at + marker.size());
    }
    return type;
}

std::string FetchText(const DescriptionFetch& fetch) {
    const std::string took = "，" + std::to_string(fetch.milliseconds) + " 毫秒";
    const std::string error = fetch.error.empty() ? "" : "（" + fetch.error + "）";
    switch (fetch.outcome) {
        case Outcome::NotFetched:
            return "未获取";
        case Outcome::Ok:
            return "HTTP " + std::to_string(fetch.status) + took;
        case Outcome::HttpError:
            return "HTTP " + std::to_string(fetch.status) + took;
        case Outcome::Refused:
            return "连接被拒绝" + took;
        case Outcome::Unreachable:
            return "无法连接" + error + took;
        case Outcome::TimedOut:
            return "超时" + took;
        case Outcome::TooLarge:
            return "内容过大" + took;
        case Outcome::NotXml:
            return "HTTP " + std::to_string(fetch.status) + "，但不是 XML" + took;
        case Outcome::NotDescription:
            return "HTTP " + std::to_string(fetch.status) + "，但不是设备描述" + took;
        case Outcome::Cancelled:
            return "未完成（诊断已停止）";
    }
    return {};
}

std::string ReportText(const DiagnosisReport& report) {
    const MachineFinding& machine = report.machine;
    std::string text = "本机\n";
    for (const InterfaceFinding& finding : machine.interfaces) text += InterfaceLine(finding);
    text += machine.ssdpPortBound
                ? "  UDP 1900：可以绑定并加入组播组 239.255.255.250\n"
                : "  UDP 1900：无法绑定或加入组播组：" + machine.ssdpPortError + "\n";
    for (const PortRangeFinding& ports : machine.ports) text += PortLine(ports);
    text += FirewallLines(machine.firewall);

    text +=
        "\n网络（搜索 ssdp:all 与 upnp:rootdevice，" + SecondsText(report.waitSeconds) + " 秒）\n";
    if (report.devices.empty()) text += "  没有设备应答或发出通告\n";
    for (const DeviceFinding& device : report.devices) text += DeviceLines(device);

    text += "\n提示\n";
    for (const Hint& hint : report.hints) text += "  - " + hint.text + "\n";
    return text;
}

}  // namespace vantrel
