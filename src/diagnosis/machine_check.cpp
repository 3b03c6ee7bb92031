/*
 * Finds the machine's network interfaces with their routing roles, and which ports of each
 * server's window are free. InspectInterfaces lists the interfaces and flags tunnels. It then
 * resolves a documentation address and the SSDP multicast group to the interfaces that carry them,
 * and MarkRoutes stamps those roles by name. Resolution matches the source address the kernel's
 * route lookup picks to an interface. Only when none matches does it pick from the main table
 * text, by longest prefix and then lowest metric.
 */
#include "diagnosis/machine_check.h"

#include <arpa/inet.h>

#include <bit>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/local_addresses.h"
#include "platform/port_search.h"
#include "ssdp/ssdp_messages.h"

namespace vantrel {
namespace {

// A documentation address (TEST-NET-1): looking up its route shows where
// the default route leaves; a route lookup sends nothing.
constexpr const char* kDefaultRouteProbe = "192.0.2.1";

bool ParseDotted(const std::string& text, uint32_t& address) {
    in_addr parsed{};
    // Only full dotted-quad IPv4 passes. IPv6 text or a host name returns false and leaves
    // `address` as it was, so RouteTableInterface answers with empty text.
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    address = parsed.s_addr;  // network order, as /proc/net/route writes it
    return true;
}

bool ParseHex(const std::string& text, uint32_t& value) {
    // The whole field must be hex. Trailing text fails the end check and a value past 32 bits
    // fails as out of range, so "0x10" is rejected.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// The interface that reaches `destination`: the one holding the local
// address a route lookup picks (policy routing included, as a VPN's own
// table); else, when the route names no source (a multicast route on
// loopback), the main table's choice.
std::string RouteInterface(const std::vector<InterfaceFinding>& interfaces,
                           const std::string& destination) {
    const std::string source = RouteSourceAddress(destination);
    for (const InterfaceFinding& finding : interfaces)
        if (!source.empty() && finding.interface.address == source) return finding.interface.name;
    // Reached when the source matched no interface, whether or not it was empty. An unreadable
    // file yields empty text, which RouteTableInterface answers with an empty name.
    std::ifstream file("/proc/net/route");
    const std::string table{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return RouteTableInterface(table, destination);
}

}  // namespace

std::string RouteTableInterface(std::string_view table, const std::string& destination) {
    uint32_t wanted = 0;
    if (!ParseDotted(destination, wanted)) return {};
    std::string best;
    // Starting below zero lets a default route (mask 0, prefix 0) still win when it is the only
    // match.
    int bestPrefix = -1;
    unsigned long bestMetric = 0;
    std::istringstream lines{std::string(table)};
    std::string line;
    std::getline(lines, line);  // the column names
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string destinationHex;
        std::string gateway;
        std::string flags;
        std::string references;
        std::string use;
        unsigned long metric = 0;
        std::string maskHex;
        // Fields follow the table's column order up to the mask. A line short of eight fields, or
        // with a non-numeric metric, is skipped.
        if (!(fields >> name >> destinationHex >> gateway >> flags >> references >> use >> metric >>
              maskHex))
            continue;
        uint32_t network = 0;
        uint32_t mask = 0;
        if (!ParseHex(destinationHex, network) || !ParseHex(maskHex, mask)) continue;
        // Destination, mask and `wanted` are all network-order values read as host integers, so
        // masking needs no byte swap and popcount still gives the prefix length.
        if ((wanted & mask) != network) continue;
        const int prefix = std::popcount(mask);
        // A longer prefix wins outright, so a /24 at metric 100 beats the default route at metric
        // 0. On an equal prefix the lower metric wins, and a full tie keeps the earlier line.
        if (prefix > bestPrefix || (prefix == bestPrefix && metric < bestMetric)) {
            best = name;
            bestPrefix = prefix;
            bestMetric = metric;
        }
    }
    return best;
}

void MarkRoutes(std::vector<InterfaceFinding>& interfaces, const std::string& defaultInterface,
                const std::string& multicastInterface) {
    for (InterfaceFinding& finding : interfaces) {
        finding.defaultRoute =
            !defaultInterface.empty() && finding.interface.name == defaultInterface;
        finding.multicastRoute =
            !multicastInterface.empty() && finding.interface.name == multicastInterface;
    }
}

std::vector<InterfaceFinding> InspectInterfaces() {
    std::vector<InterfaceFinding> interfaces;
    for (NetworkInterface& interface : ListNetworkInterfaces()) {
        InterfaceFinding finding;
        finding.tunnel = IsTunnel(interface);
        finding.interface = std::move(interface);
        interfaces.push_back(std::move(finding));
    }
    MarkRoutes(interfaces, RouteInterface(interfaces, kDefaultRouteProbe),
               RouteInterface(interfaces, std::string(ssdp::kMulticastGroup)));
    return interfaces;
}

std::vector<PortRangeFinding> InspectPorts(const std::vector<ServerPorts>& servers,
                                           const std::set<int>& ownPorts) {
    std::vector<PortRangeFinding> findings;
    for (const ServerPorts& server : servers) {
        PortRangeFinding finding;
        finding.role = server.role;
        finding.first = server.first;
        finding.last = server.first + kPortCandidates - 1;
        for (int port = finding.first; port <= finding.last; ++port) {
            // Own ports are checked first, so this program's listeners count neither as taken nor
            // as free. With first 8200, own {8200}, 8201 held elsewhere and 8202 unheld, firstFree
            // becomes 8202. It stays -1 when no port in the window is free.
            if (ownPorts.count(port)) {
                finding.own.push_back(port);
            } else if (IsPortTaken(port)) {
                finding.taken.push_back(port);
            } else if (finding.firstFree < 0) {
                finding.firstFree = port;
            }
        }
        findings.push_back(std::move(finding));
    }
    return findings;
}

}  // namespace vantrel
