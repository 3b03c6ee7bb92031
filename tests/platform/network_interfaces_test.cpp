/*
 * Tests the tunnel test built from an interface's name, point-to-point flag and link type, the
 * check of whether an address lies in an interface's network, and the listing of interfaces in the
 * test's own namespace. The listing test tries to create a tun device with ip commands and checks
 * it only when that succeeded.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/network_interfaces.h"

// Runs in a private network namespace (tests/netns/isolated).
namespace vantrel {
namespace {

TEST(NetworkInterfacesTest, TellsTunnelsFromHomeNetworks) {
    const struct {
        const char* name;
        bool pointToPoint;
        int linkType;
        bool tunnel;
    } cases[] = {
        {"eth0", false, 1, false},
        {"wlp3s0", false, 1, false},
        {"enp0s31f6", false, 1, false},
        {"tun0", false, 65534, true},
        {"wg0", false, 65534, true},
        {"ppp0", true, 512, true},
        {"tailscale0", false, 65534, true},
        {"tap1", false, 1, true},          // OpenVPN's bridged tunnels carry Ethernet
        {"nordlynx", false, 65534, true},
        {"corp-vpn", false, 65534, true},  // by its link type alone
        {"gre-link", true, 778, true},     // by point-to-point alone
        {"br0", false, 1, false},
    };
    // Three signals decide on their own: a known name (tap1 counts although its link type is 1),
    // link type 65534 (corp-vpn), or the point-to-point flag (gre-link), and br0 with none of them
    // is a home network.
    for (const auto& c : cases)
        EXPECT_EQ(IsTunnelLike(c.name, c.pointToPoint, c.linkType), c.tunnel) << c.name;
}

TEST(NetworkInterfacesTest, ComparesAddressesByTheInterfacesNetwork) {
    // Only the last flag of host differs from home and wide, so the network checks below depend on
    // address and prefix length alone.
    const NetworkInterface home{"eth0", "192.168.1.5", 24, true, true, true, false, false};
    const NetworkInterface wide{"eth1", "10.20.30.40", 8, true, true, true, false, false};
    const NetworkInterface host{"wg0", "10.8.0.2", 32, true, true, true, false, true};
    const struct {
        const NetworkInterface* interface;
        const char* address;
        bool inside;
    } cases[] = {
        {&home, "192.168.1.20", true},  {&home, "192.168.2.20", false},
        {&home, "192.168.1.255", true}, {&wide, "10.99.1.2", true},
        {&wide, "110.20.30.40", false}, {&host, "10.8.0.2", true},
        {&host, "10.8.0.1", false},     {&home, "tv.local", false},
        {&home, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInNetworkOf(*c.interface, c.address), c.inside)
            << c.interface->name << " " << c.address;
}

TEST(NetworkInterfacesTest, ListsLoopbackAndATunnelOfTheNamespace) {
    // A tun device named like no VPN: its link type still tells.
    const bool made = std::system("ip tuntap add dev corp0 mode tun 2>/dev/null && "
                                  "ip addr add 10.99.0.1/24 dev corp0 && "
                                  "ip link set corp0 up") == 0;
    // The listing is read whether or not the tun device was made, so the loopback checks run in
    // both cases and only the tunnel checks are skipped.
    const std::vector<NetworkInterface> interfaces = ListNetworkInterfaces();
    const NetworkInterface* lo = nullptr;
    const NetworkInterface* tunnel = nullptr;
    for (const NetworkInterface& interface : interfaces) {
        if (interface.name == "lo") lo = &interface;
        if (interface.name == "corp0") tunnel = &interface;
    }
    ASSERT_TRUE(lo);
    EXPECT_EQ(lo->address, "127.0.0.1");
    EXPECT_EQ(lo->prefixLength, 8);
    EXPECT_TRUE(lo->up && lo->loopback);
    // Loopback is up and has an address, yet it must not be reported as a tunnel.
    EXPECT_FALSE(IsTunnel(*lo));
    if (!made) GTEST_SKIP() << "no tun device in this namespace";
    ASSERT_TRUE(tunnel);
    EXPECT_EQ(tunnel->address, "10.99.0.1");
    EXPECT_EQ(tunnel->prefixLength, 24);
    EXPECT_TRUE(tunnel->up);
    EXPECT_FALSE(tunnel->running);  // no program holds it
    EXPECT_TRUE(IsTunnel(*tunnel));
}

}  // namespace
}  // namespace vantrel
