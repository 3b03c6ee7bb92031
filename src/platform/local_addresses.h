#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The IPv4 addresses of the interfaces that are up, as dotted decimal text,
// in the kernel's order with loopback addresses last. Empty when none.
std::vector<std::string> GetLocalAddresses();

// The IPv4 addresses of the interfaces a search goes out on: up, able to
// multicast, not loopback; in the kernel's order. Empty when there are none.
std::vector<std::string> GetMulticastInterfaceAddresses();

// The local address the kernel would use to reach `peerAddress` (a dotted
// address, without port), or empty text when it has no route.
std::string RouteSourceAddress(const std::string& peerAddress);

// The local address a peer (a dotted IPv4 address, possibly followed by ":"
// and a port) can reach us at:
//  1. the first of `addresses` whose first three numbers are the peer's
//     (whole numbers compared: 10.0.0.9 never picks 110.0.0.5);
//  2. else the address `routeSource` names for the peer (a VPN or a routed
//     network), when it is one of ours;
//  3. else the first address that is not loopback, else the first address.
// Empty text only when `addresses` is empty. A peer without a dot has no
// network to compare and gets the route's or the first address.
std::string PickLocalAddressFrom(const std::vector<std::string>& addresses, std::string_view peer,
                                 const std::function<std::string(const std::string&)>& routeSource);

// PickLocalAddressFrom over GetLocalAddresses() and RouteSourceAddress.
std::string PickLocalAddress(std::string_view peer);

}  // namespace vantrel
