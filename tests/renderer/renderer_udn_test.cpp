/*
 * Checks that a renderer's UDN is a deterministic name-based UUID made from a machine id and a
 * port. Two renderers started side by side on one machine must get different UDNs. Each must serve
 * its own UDN in its description and be listed among this machine's renderer uuids. After both are
 * destroyed and started again, the UDNs must be the same as before.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/http_client.h"
#include "renderer/emulated_renderer.h"
#include "renderer/renderer_identity.h"
#include "renderer/renderer_udn.h"

namespace vantrel {
namespace {

TEST(RendererUdnTest, IsANameBasedUuidOfMachineAndPort) {
    const std::string uuid = RendererUuid("3d1219c7c4c5404aaa1f6d2a48adfda4", 18889);
    // Lowercase hex with version nibble 5 and variant 8, 9, a or b, the layout of an RFC 4122
    // name-based UUID.
    EXPECT_TRUE(std::regex_match(uuid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << uuid;
    // The same input must give the same UUID, while changing only the port or one digit of the
    // machine id must give a different one.
    EXPECT_EQ(RendererUuid("3d1219c7c4c5404aaa1f6d2a48adfda4", 18889), uuid);
    EXPECT_NE(RendererUuid("3d1219c7c4c5404aaa1f6d2a48adfda4", 18890), uuid);
    EXPECT_NE(RendererUuid("3d1219c7c4c5404aaa1f6d2a48adfda5", 18889), uuid);
    // The machine id itself is not readable from it.
    EXPECT_EQ(uuid.find("3d1219c7"), std::string::npos);
}

// Fetches the live description from the renderer's port and returns the UUID without its "uuid:"
// prefix, or an empty string when no UDN element is found.
std::string DescribedUdn(int port) {
    const std::string description =
        HttpRequest("http://127.0.0.1:" + std::to_string(port) + "/description.xml", {});
    std::smatch udn;
    return std::regex_search(description, udn, std::regex("<UDN>uuid:([^<]*)</UDN>")) ? udn[1].str()
                                                                                       : "";
}

// The window and `sniff` on one machine: two renderers, each with its own
// UDN, and the same UDNs after both restart.
TEST(RendererUdnTest, TwoRenderersOnOneMachineAreTwoDevicesAcrossRestarts) {
    std::vector<std::string> first;
    // Each round builds and starts both renderers and destroys them at the end of the loop body,
    // so round 1 is a restart of round 0.
    for (int round = 0; round < 2; ++round) {
        EmulatedRenderer window;
        EmulatedRenderer sniff;
        ASSERT_TRUE(window.Start("Quorlen", {}));
        ASSERT_TRUE(sniff.Start("Quorlen", {}));
        ASSERT_NE(window.Port(), sniff.Port());
        const std::vector<std::string> udns = {DescribedUdn(window.Port()), DescribedUdn(sniff.Port())};
        EXPECT_EQ(udns[0], window.Uuid());
        EXPECT_EQ(udns[1], sniff.Uuid());
        EXPECT_NE(udns[0], udns[1]);
        // The advertised uuid carries the "uuid:" prefix, while Uuid() and the served text after
        // the prefix do not.
        EXPECT_EQ(window.Advertised()->uuid, "uuid:" + udns[0]);
        EXPECT_TRUE(ThisMachinesRendererUuids().count(udns[0]));
        EXPECT_TRUE(ThisMachinesRendererUuids().count(udns[1]));
        if (round == 0) first = udns;
        else EXPECT_EQ(udns, first);
    }
}

}  // namespace
}  // namespace vantrel
