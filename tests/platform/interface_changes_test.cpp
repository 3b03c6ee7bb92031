#include <gtest/gtest.h>
#include <poll.h>

#include <cstdlib>

#include "platform/interface_changes.h"

namespace vantrel {
namespace {

bool Readable(int fd, int timeoutMs) {
    pollfd wait{fd, POLLIN, 0};
    return ::poll(&wait, 1, timeoutMs) == 1;
}

// Runs in a private network namespace as root (else skipped): a link that
// comes, gains an address and goes is told each time, and nothing is told
// while nothing changes.
TEST(InterfaceChangesTest, TellsOfLinksAndAddressesAndOfNothingElse) {
    if (std::system("ip link add vt-test type veth peer name vt-peer 2>/dev/null") != 0)
        GTEST_SKIP() << "cannot create links here";
    std::system("ip link del vt-test");
    InterfaceChanges changes;
    ASSERT_TRUE(changes.Open());
    EXPECT_FALSE(Readable(changes.Fd(), 100));
    EXPECT_FALSE(changes.Drain());

    for (const char* command : {"ip link add vt-test type veth peer name vt-peer",
                                "ip addr add 10.99.0.1/24 dev vt-test", "ip link set vt-test up",
                                "ip addr del 10.99.0.1/24 dev vt-test", "ip link del vt-test"}) {
        ASSERT_EQ(std::system(command), 0) << command;
        EXPECT_TRUE(Readable(changes.Fd(), 1000)) << command;
        EXPECT_TRUE(changes.Drain()) << command;
        EXPECT_FALSE(changes.Drain()) << command;  // drained: nothing more waits
    }
}

}  // namespace
}  // namespace vantrel
