/*
 * Tests the choice of local address: PickLocalAddressFrom matches the peer's address, with any
 * port dropped, against a list of local addresses. It falls back to the first address when nothing
 * matches and returns an empty string for an empty list. GetLocalAddresses must list dotted IPv4
 * addresses with every loopback one after all others.
 */
#include <gtest/gtest.h>

#include "ssdp/local_addresses.h"

namespace vantrel {
namespace {

TEST(PickLocalAddressTest, TakesFirstAddressContainingThePeersPrefix) {
    using List = std::vector<std::string>;
    const struct {
        List addresses;
        const char* peer;
        const char* expected;
    } cases[] = {
        {{"10.0.0.5", "192.168.1.5"}, "192.168.1.23", "192.168.1.5"},
        {{"10.0.0.5", "192.168.1.5"}, "192.168.1.23:49152", "192.168.1.5"},
        {{"192.168.1.5", "192.168.1.9"}, "192.168.1.23", "192.168.1.5"},
        // A substring test, not an octet comparison.
        {{"110.0.0.5", "10.0.0.7"}, "10.0.0.9", "110.0.0.5"},
        {{"10.0.0.5", "192.168.1.5"}, "", "10.0.0.5"},
        {{"10.0.0.5", "192.168.1.5"}, "localhost", "10.0.0.5"},
        // No address shares the peer's network: the first is the best guess.
        {{"10.0.0.5", "127.0.0.1"}, "172.16.0.9", "10.0.0.5"},
        {{}, "192.168.1.23", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PickLocalAddressFrom(c.addresses, c.peer), c.expected) << c.peer;
    }
}

TEST(GetLocalAddressesTest, ListsDottedIpv4WithLoopbackLast) {
    const std::vector<std::string> addresses = GetLocalAddresses();
    ASSERT_FALSE(addresses.empty());  // loopback is up even in a private namespace
    bool loopbackSeen = false;
    for (const std::string& address : addresses) {
        EXPECT_EQ(std::count(address.begin(), address.end(), '.'), 3) << address;
        const bool loopback = address.rfind("127.", 0) == 0;
        // Once a 127. address has been seen, any later non-loopback address fails the check.
        EXPECT_TRUE(loopback || !loopbackSeen) << address << " listed after a loopback address";
        loopbackSeen = loopbackSeen || loopback;
    }
}

}  // namespace
}  // namespace vantrel
