/*
 * Enumerates the host's IPv4 interface addresses with getifaddrs, one NetworkInterface per
 * address, and classifies them. It decides whether SSDP can search from an interface, whether it
 * looks like a VPN or tunnel, and whether an address lies in its subnet. The tunnel test adds the
 * link type read from sysfs to the flags getifaddrs reports.
 */
#include "platform/network_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <bit>
#include <fstream>
#include <memory>

namespace vantrel {
namespace {

struct IfAddrsDeleter {
    // Ties freeifaddrs to the list's lifetime, so every return after getifaddrs succeeds frees it.
    void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};

// ARPHRD_NONE: a link without hardware addresses (tun, WireGuard).
constexpr int kLinkTypeNone = 65534;
// ARPHRD_PPP.
constexpr int kLinkTypePpp = 512;

int LinkType(const std::string& name) {
    std::ifstream file("/sys/class/net/" + name + "/type");
    // An unreadable or missing file leaves 0, which matches neither link type above, so the name
    // and flags alone decide.
    int type = 0;
    file >> type;
    return type;
}

std::string Dotted(const sockaddr* address) {
    char text[INET_ADDRSTRLEN] = {};
    // Its only caller passes AF_INET addresses, so the cast to sockaddr_in holds.
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
    if (!::inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text)) return {};
    return text;
}

// The address in host order, or nothing for text that is not dotted IPv4.
bool ParseIpv4(std::string_view text, uint32_t& address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, std::string(text).c_str(), &parsed) != 1) return false;
    address = ntohl(parsed.s_addr);
    return true;
}

}  // namespace

std::vector<NetworkInterface> ListNetworkInterfaces() {
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0) return {};
    const std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);
    std::vector<NetworkInterface> interfaces;
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        // Entries without an address, or of other families such as IPv6, are skipped; an interface
        // with two IPv4 addresses yields two entries.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        NetworkInterface interface;
        interface.name = entry->ifa_name ? entry->ifa_name : "";
        interface.index = static_cast<int>(::if_nametoindex(interface.name.c_str()));
        interface.address = Dotted(entry->ifa_addr);
        if (interface.address.empty()) continue;
        if (entry->ifa_netmask) {
            const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
            interface.prefixLength = std::popcount(ntohl(mask->sin_addr.s_addr));
        }
        interface.up = (entry->ifa_flags & IFF_UP) != 0;
        interface.running = (entry->ifa_flags & IFF_RUNNING) != 0;
        interface.multicast = (entry->ifa_flags & IFF_MULTICAST) != 0;
        interface.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        interface.pointToPoint = (entry->ifa_flags & IFF_POINTOPOINT) != 0;
        interfaces.push_back(std::move(interface));
    }
    return interfaces;
}

bool IsTunnel(const NetworkInterface& interface) {
    // Loopback is ruled out first, so its sysfs type is never read.
    return !interface.loopback &&
           IsTunnelLike(interface.name, interface.pointToPoint, LinkType(interface.name));
}

bool IsTunnelLike(std::string_view name, bool pointToPoint, int linkType) {
    if (pointToPoint || linkType == kLinkTypeNone || linkType == kLinkTypePpp) return true;
    // OpenVPN (tun, tap), WireGuard (wg, and NordVPN's nordlynx), PPP and
    // PPTP (ppp), Tailscale, ZeroTier (zt), IPsec (ipsec, vti), Proton VPN.
    constexpr std::string_view kPrefixes[] = {"tun", "tap",      "wg",    "ppp", "tailscale",
                                              "zt",  "nordlynx", "ipsec", "vti", "proton"};
    for (const std::string_view prefix : kPrefixes)
        if (name.starts_with(prefix)) return true;
    return false;
}

bool CanSearchFrom(const NetworkInterface& interface) {
    return interface.up && interface.running && interface.multicast && !interface.loopback;
}

bool IsInNetworkOf(const NetworkInterface& interface, std::string_view address) {
    uint32_t own = 0;
    uint32_t other = 0;
    if (!ParseIpv4(interface.address, own) || !ParseIpv4(address, other)) return false;
    // Without a known prefix, the whole addresses are compared.
    if (interface.prefixLength <= 0) return own == other;
    const uint32_t mask =
        interface.prefixLength >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> interface.prefixLength);
    return (own & mask) == (other & mask);
}

}  // namespace vantrel
