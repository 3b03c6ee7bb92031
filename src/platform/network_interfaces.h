#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One IPv4 address of a network interface, with what the interface can do.
struct NetworkInterface {
    std::string name;      // "eth0", "wlp3s0", "wg0"
    std::string address;   // dotted decimal
    int prefixLength = 0;  // of its netmask: 24 for 255.255.255.0
    bool up = false;       // administratively up
    bool running = false;  // has carrier
    bool multicast = false;
    bool loopback = false;
    bool pointToPoint = false;
    int index = 0;  // the kernel's interface index; 0 when unknown
};

// Every IPv4 address of every interface, up or not, in the kernel's order.
std::vector<NetworkInterface> ListNetworkInterfaces();

// Whether the interface carries a VPN or another tunnel (IsTunnelLike with
// the link type the system reports for it).
bool IsTunnel(const NetworkInterface& interface);

// Whether an interface carries a tunnel rather than a home network: its
// name says so (tun, tap, wg, ppp and the names VPN clients give theirs),
// it is point-to-point, or its link has no hardware address (`linkType`
// 65534, as tun and WireGuard links report in /sys/class/net/NAME/type).
bool IsTunnelLike(std::string_view name, bool pointToPoint, int linkType);

// Whether SSDP searches go out of the interface: up with carrier, able to
// multicast and not loopback. Discovery and the diagnosis search from the
// same ones; a cable unplugged or a Wi-Fi not yet joined is not searched
// from until its link comes up.
bool CanSearchFrom(const NetworkInterface& interface);

// Whether `address` (dotted IPv4) lies in the network of `interface`.
bool IsInNetworkOf(const NetworkInterface& interface, std::string_view address);

}  // namespace vantrel
