#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The IPv4 addresses of the interfaces that are up, as dotted decimal text,
// in the kernel's order with loopback addresses last. Empty when none.
std::vector<std::string> GetLocalAddresses();

// The first of `addresses` that contains the peer's address up to and
// including its last "." (a plain substring test, so that 10.0.0.9 picks
// 110.0.0.5 before 10.0.0.7). A peer without a dot picks the first address.
// When no address contains the prefix, the first address is the best guess a
// renderer may still reach; an empty list gives empty text.
std::string PickLocalAddressFrom(const std::vector<std::string>& addresses, std::string_view peer);

// PickLocalAddressFrom over GetLocalAddresses().
std::string PickLocalAddress(std::string_view peer);

}  // namespace vantrel
