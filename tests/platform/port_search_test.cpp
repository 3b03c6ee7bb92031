/*
 * Tests the search for a free port from kBase onward. FindFreePort finds ports by whether
 * something accepts connections, so it skips listeners but not sockets that are merely bound, and
 * StartOnFreePort also moves past a port the server cannot bind. Both give up after the ten ports
 * from kBase to kBase+9.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/port_search.h"
#include "helpers/listeners.h"

namespace vantrel {
namespace {

using testing::OccupyPort;

// Runs in a private network namespace: the primary address is 127.0.0.1 and
// no other program holds these ports.
constexpr int kBase = 20000;

TEST(FindFreePortTest, SkipsPortsThatAcceptConnections) {
    const struct {
        std::vector<int> taken;  // offsets from kBase
        int expected;            // offset, or -1
    } cases[] = {
        {{}, 0},
        {{0}, 1},
        {{0, 1, 2}, 3},
        {{1}, 0},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 9},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, -1},
        {{10}, 0},
    };
    // Each case gets its own vector of holders, so its sockets close at the end of the iteration
    // and the next case starts with a free range.
    for (const auto& c : cases) {
        std::vector<UniqueFd> listeners;
        for (int offset : c.taken) {
            listeners.push_back(OccupyPort(kBase + offset));
            ASSERT_TRUE(listeners.back().Valid()) << "cannot occupy " << kBase + offset;
        }
        // Holding offsets 0 to 9 gives -1, while holding only offset 10 changes nothing, because
        // the search never reaches it.
        const int expected = c.expected == -1 ? -1 : kBase + c.expected;
        EXPECT_EQ(FindFreePort(kBase), expected) << "taken: " << c.taken.size();
    }
}

TEST(StartOnFreePortTest, MovesOnWhenTheProbedPortCannotBeBound) {
    const UniqueFd bound = OccupyPort(kBase, /*listen=*/false);
    ASSERT_TRUE(bound.Valid());
    EXPECT_EQ(FindFreePort(kBase), kBase);  // the probe cannot tell

    AppServer server;
    // Binding kBase fails, so the server starts on the next port, and Port() reports the port
    // actually used.
    EXPECT_EQ(StartOnFreePort(server, kBase), kBase + 1);
    EXPECT_TRUE(server.IsRunning());
    EXPECT_EQ(server.Port(), kBase + 1);
}

TEST(StartOnFreePortTest, GivesUpAfterTenPorts) {
    std::vector<UniqueFd> holders;
    for (int offset = 0; offset < 10; ++offset) {
        // Even offsets listen and odd ones are only bound, so each of the ten ports is refused,
        // whether because something answers there or because it cannot be bound.
        holders.push_back(OccupyPort(kBase + offset, /*listen=*/offset % 2 == 0));
        ASSERT_TRUE(holders.back().Valid());
    }
    AppServer server;
    EXPECT_EQ(StartOnFreePort(server, kBase), -1);
    EXPECT_FALSE(server.IsRunning());
}

}  // namespace
}  // namespace vantrel
