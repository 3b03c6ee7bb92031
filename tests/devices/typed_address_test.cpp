/*
 * Checks how text a user types as a renderer's address is read and then probed. ReadTypedAddress
 * turns the text into host, port and path, with port 0 and an empty path standing for the parts
 * the user left out. DescriptionUrlsAt expands such an address into candidate description URLs for
 * a given port. FindRendererDescription is then tried against two local AppServer instances. Its
 * FoundDescription carries a problem and a location that tell a renderer apart from a media
 * server, a silent port and unreadable text.
 */
#include <gtest/gtest.h>

#include <string>

#include "devices/typed_address.h"
#include "platform/app_server.h"
#include "platform/server_request.h"
#include "platform/server_response.h"

namespace vantrel {
namespace {

TEST(TypedAddressTest, ReadsWhatAUserTypes) {
    const struct {
        const char* typed;
        bool valid;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://10.0.0.5:49494/description.xml", true, "10.0.0.5", 49494, "/description.xml"},
        {"  10.0.0.5:9197/dmr ", true, "10.0.0.5", 9197, "/dmr"},
        {"10.0.0.5:49152", true, "10.0.0.5", 49152, ""},
        {"10.0.0.5", true, "10.0.0.5", 0, ""},
        {"http://tv.local/", true, "tv.local", 0, ""},
        {"https://10.0.0.5/d.xml", false, "", 0, ""},
        {"ftp://10.0.0.5/", false, "", 0, ""},
        {"10.0.0.5:", false, "", 0, ""},
        {"10.0.0.5:70000", false, "", 0, ""},
        {"10.0.0.5:0", false, "", 0, ""},
        {"10.0.0.5:80x", false, "", 0, ""},
        {"10.0.0.5/a b.xml", false, "", 0, ""},
        {"user@10.0.0.5", false, "", 0, ""},
        {"", false, "", 0, ""},
        {"http://", false, "", 0, ""},
    };
    // Invalid text must give no value at all, so host, port and path are compared only when a
    // value came back.
    for (const auto& c : cases) {
        const std::optional<TypedAddress> read = ReadTypedAddress(c.typed);
        ASSERT_EQ(read.has_value(), c.valid) << c.typed;
        if (!read) continue;
        EXPECT_EQ(read->host, c.host) << c.typed;
        EXPECT_EQ(read->port, c.port) << c.typed;
        EXPECT_EQ(read->path, c.path) << c.typed;
    }
    // No port and no path were typed, so the given port 1400 fills in. The list may hold more than
    // one candidate, but the first must be the /description.xml path.
    const std::vector<std::string> urls = DescriptionUrlsAt({"10.0.0.5", 0, ""}, 1400);
    ASSERT_FALSE(urls.empty());
    EXPECT_EQ(urls.front(), "http://10.0.0.5:1400/description.xml");
    // A typed path replaces the candidate paths: the result is exactly that one path at the given
    // port.
    EXPECT_EQ(DescriptionUrlsAt({"10.0.0.5", 0, "/dmr"}, 9197),
              std::vector<std::string>{"http://10.0.0.5:9197/dmr"});
}

// Builds a minimal description of one device with one service, varying only the device and service
// types. The fixed friendly name lets a successful find be recognised by its body.
std::string Description(const char* deviceType, const char* serviceType) {
    return std::string(
               "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
               "<device><deviceType>") +
           deviceType +
           "</deviceType><friendlyName>Guest TV</friendlyName>"
           "<UDN>uuid:guest-tv</UDN><serviceList><service><serviceType>" +
           serviceType +
           "</serviceType><serviceId>x</serviceId><controlURL>/c</controlURL>"
           "<eventSubURL>/e</eventSubURL><SCPDURL>/s.xml</SCPDURL></service></serviceList>"
           "</device></root>";
}

// Runs in a private network namespace: a renderer at one of the usual ports
// and paths, a media server elsewhere, and ports where nothing listens.
TEST(TypedAddressTest, FindsTheRendererAtTheUsualPortsAndPaths) {
    AppServer renderer;
    renderer.Route("/rootDesc.xml", [](const ServerRequest&, ServerResponse& response) {
        response.WriteText(Description("urn:schemas-upnp-org:device:MediaRenderer:1",
                                       "urn:schemas-upnp-org:service:AVTransport:1"));
        return true;
    });
    ASSERT_TRUE(renderer.Start(49152));
    AppServer mediaServer;
    mediaServer.Route("/description.xml", [](const ServerRequest&, ServerResponse& response) {
        response.WriteText(Description("urn:schemas-upnp-org:device:MediaServer:1",
                                       "urn:schemas-upnp-org:service:ContentDirectory:1"));
        return true;
    });
    // Port 0 takes any free port, read back through Port() to build the typed text for the
    // media-server case.
    ASSERT_TRUE(mediaServer.Start(0));
    const std::string server = "127.0.0.1:" + std::to_string(mediaServer.Port());

    using Problem = FoundDescription::Problem;
    const struct {
        std::string typed;
        Problem problem;
        const char* location;
    } cases[] = {
        {"127.0.0.1", Problem::None, "http://127.0.0.1:49152/rootDesc.xml"},
        {"127.0.0.1:49152", Problem::None, "http://127.0.0.1:49152/rootDesc.xml"},
        {"http://127.0.0.1:49152/rootDesc.xml", Problem::None,
         "http://127.0.0.1:49152/rootDesc.xml"},
        {server, Problem::NotARenderer, ""},
        {"http://127.0.0.1:49152/other.xml", Problem::NotARenderer, ""},
        {"127.0.0.1:9", Problem::NoAnswer, ""},
        {"not an address", Problem::NotAnAddress, ""},
    };
    for (const auto& c : cases) {
        const FoundDescription found = FindRendererDescription(c.typed);
        EXPECT_EQ(found.problem, c.problem) << c.typed;
        EXPECT_EQ(found.location, c.location) << c.typed;
        if (c.problem == Problem::None) {
            // A found renderer's description body is returned as well, recognised here by the
            // friendly name that Description puts in it.
            EXPECT_NE(found.description.find("Guest TV"), std::string::npos) << c.typed;
        }
    }
}

}  // namespace
}  // namespace vantrel
