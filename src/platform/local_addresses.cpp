/*
 * Lists this host's IPv4 addresses and picks the one a given peer can reach us at.
 * PickLocalAddress feeds GetLocalAddresses and the kernel's routing answer from RouteSourceAddress
 * into PickLocalAddressFrom. That function tries a same-network match first, then the route, then
 * a fallback.
 */
#include "platform/local_addresses.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "platform/unique_fd.h"
#include "platform/network_interfaces.h"

namespace vantrel {
namespace {

std::string_view WithoutPort(std::string_view peer) {
    return peer.substr(0, peer.find(':'));
}

bool IsLoopback(const std::string& address) {
    return address.starts_with("127.");
}

}  // namespace

std::vector<std::string> GetLocalAddresses() {
    std::vector<std::string> addresses;
    std::vector<std::string> loopback;
    for (NetworkInterface& interface : ListNetworkInterfaces()) {
        if (!interface.up) continue;
        (interface.loopback ? loopback : addresses).push_back(std::move(interface.address));
    }
    // Appending loopback last keeps each group in kernel order, so a non-loopback address comes
    // first whenever one exists.
    addresses.insert(addresses.end(), loopback.begin(), loopback.end());
    return addresses;
}

std::vector<std::string> GetMulticastInterfaceAddresses() {
    std::vector<std::string> addresses;
    for (NetworkInterface& interface : ListNetworkInterfaces()) {
        if (CanSearchFrom(interface)) addresses.push_back(std::move(interface.address));
    }
    return addresses;
}

std::string RouteSourceAddress(const std::string& peerAddress) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(1900);  // any port: connecting a UDP socket sends nothing
    if (::inet_pton(AF_INET, peerAddress.c_str(), &peer.sin_addr) != 1) return {};
    // Connecting a UDP socket makes the kernel choose a route and a source address without sending
    // a packet; getsockname then reads that source back. Any failure, including text that is not
    // dotted IPv4, gives empty text.
    UniqueFd probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!probe.Valid() ||
        ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        return {};
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) return {};
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) return {};
    return text;
}

std::string PickLocalAddressFrom(
    const std::vector<std::string>& addresses, std::string_view peer,
    const std::function<std::string(const std::string&)>& routeSource) {
    if (addresses.empty()) return {};
    const std::string_view peerAddress = WithoutPort(peer);
    const size_t lastDot = peerAddress.rfind('.');
    if (lastDot != std::string_view::npos) {
        const std::string_view prefix = peerAddress.substr(0, lastDot + 1);
        for (const std::string& address : addresses) {
            if (address.starts_with(prefix)) return address;
        }
    }
    if (routeSource && !peerAddress.empty()) {
        const std::string routed = routeSource(std::string(peerAddress));
        // The route's answer is returned only when it appears in `addresses`.
        if (std::find(addresses.begin(), addresses.end(), routed) != addresses.end()) return routed;
    }
    for (const std::string& address : addresses) {
        if (!IsLoopback(address)) return address;
    }
    return addresses.front();
}

std::string PickLocalAddress(std::string_view peer) {
    return PickLocalAddressFrom(GetLocalAddresses(), peer, RouteSourceAddress);
}

}  // namespace vantrel
