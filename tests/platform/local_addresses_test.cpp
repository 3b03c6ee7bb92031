#include <gtest/gtest.h>

#include "platform/local_addresses.h"

namespace vantrel {
namespace {

TEST(PickLocalAddressTest, PrefersThePeersNetworkThenTheRoute) {
    using List = std::vector<std::string>;
    const struct {
        List addresses;
        const char* peer;
        const char* route;  // what the kernel would use to reach the peer
        const char* expected;
    } cases[] = {
        {{"10.0.0.5", "192.168.1.5"}, "192.168.1.23", "", "192.168.1.5"},
        {{"10.0.0.5", "192.168.1.5"}, "192.168.1.23:49152", "", "192.168.1.5"},
        {{"192.168.1.5", "192.168.1.9"}, "192.168.1.23", "", "192.168.1.5"},
        // Whole numbers are compared: 110.0.0.5 is not in 10.0.0.x.
        {{"110.0.0.5", "10.0.0.7"}, "10.0.0.9", "", "10.0.0.7"},
        {{"192.168.11.5", "192.168.1.5"}, "192.168.1.23", "", "192.168.1.5"},
        // No shared network: the kernel's route decides (a VPN, a routed LAN).
        {{"10.0.0.5", "172.16.0.2", "127.0.0.1"}, "172.17.3.4", "172.16.0.2", "172.16.0.2"},
        // A route source that is not one of ours is not trusted.
        {{"10.0.0.5", "127.0.0.1"}, "172.17.3.4", "8.8.8.8", "10.0.0.5"},
        // No route either: the first address that is not loopback.
        {{"127.0.0.1", "10.0.0.5"}, "172.17.3.4", "", "10.0.0.5"},
        {{"127.0.0.1"}, "172.17.3.4", "", "127.0.0.1"},
        {{"10.0.0.5", "192.168.1.5"}, "", "", "10.0.0.5"},
        {{"10.0.0.5", "192.168.1.5"}, "localhost", "", "10.0.0.5"},
        {{}, "192.168.1.23", "192.168.1.5", ""},
    };
    for (const auto& c : cases) {
        const std::string route = c.route;
        EXPECT_EQ(
            PickLocalAddressFrom(c.addresses, c.peer, [&](const std::string&) { return route; }),
            c.expected)
            << c.peer;
    }
}

TEST(GetLocalAddressesTest, ListsDottedIpv4WithLoopbackLast) {
    const std::vector<std::string> addresses = GetLocalAddresses();
    ASSERT_FALSE(addresses.empty());  // loopback is up even in a private namespace
    bool loopbackSeen = false;
    for (const std::string& address : addresses) {
        EXPECT_EQ(std::count(address.begin(), address.end(), '.'), 3) << address;
        const bool loopback = address.rfind("127.", 0) == 0;
        EXPECT_TRUE(loopback || !loopbackSeen) << address << " listed after a loopback address";
        loopbackSeen = loopbackSeen || loopback;
    }
    // In the test's namespace only loopback exists, and the route to any
    // address leaves from it.
    EXPECT_EQ(RouteSourceAddress("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(PickLocalAddress("10.1.2.3"), addresses.front());
}

}  // namespace
}  // namespace vantrel
