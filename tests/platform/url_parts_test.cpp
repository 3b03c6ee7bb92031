/*
 * Tests splitting a URL into host, host with port, port and path, as a client connecting to it
 * would, and replacing a loopback host by the address a message came from.
 */
#include <gtest/gtest.h>

#include "platform/url_parts.h"

namespace vantrel {
namespace {

TEST(UrlPartsTest, SplitsAddressesAsTheClientConnects) {
    const struct {
        const char* url;
        const char* host;
        const char* hostWithPort;
        int port;
        const char* path;
    } cases[] = {
        {"http://192.168.1.5:8080/a/b", "192.168.1.5", "192.168.1.5:8080", 8080, "/a/b"},
        {"http://192.168.1.5:49152", "192.168.1.5", "192.168.1.5:49152", 49152, "/"},
        {"http://192.168.1.5/ctl?x=1", "192.168.1.5", "192.168.1.5", 80, "/ctl?x=1"},
        {"https://tv.local/x#frag", "tv.local", "tv.local", 443, "/x#frag"},
        {"HTTPS://TV.Local:8443/Path", "tv.local", "tv.local:8443", 8443, "/Path"},
        {"http://Media-Box:1400/Desc.xml", "media-box", "media-box:1400", 1400, "/Desc.xml"},
        {"192.168.1.5:49152/desc.xml", "192.168.1.5", "192.168.1.5:49152", 49152, "/desc.xml"},
        {"http://host:/x", "host", "host:", 0, "/x"},
    };
    // The scheme matches in any case and the host is lower-cased while the path keeps its case. A
    // missing port is 80 for http and 443 for https, a URL without a scheme still splits, an empty
    // path becomes "/", and query and fragment stay in the path. "host:" gives port 0 and keeps
    // the colon in the host with port.
    for (const auto& c : cases) {
        EXPECT_EQ(UrlHost(c.url, false), c.host) << c.url;
        EXPECT_EQ(UrlHost(c.url, true), c.hostWithPort) << c.url;
        EXPECT_EQ(UrlPort(c.url), c.port) << c.url;
        EXPECT_EQ(UrlPath(c.url), c.path) << c.url;
    }
}

// Some TVs advertise http://127.0.0.1:PORT/...; from here that names the sender.
TEST(UrlPartsTest, ReplacesALoopbackHostByTheSender) {
    const struct {
        const char* url;
        const char* sender;
        const char* expected;
    } cases[] = {
        {"http://127.0.0.1:1400/d.xml", "192.168.1.20", "http://192.168.1.20:1400/d.xml"},
        {"http://LOCALHOST/d.xml", "192.168.1.20", "http://192.168.1.20/d.xml"},
        {"http://127.1.2.3", "192.168.1.20", "http://192.168.1.20"},
        {"http://127.example.com/d.xml", "192.168.1.20", "http://127.example.com/d.xml"},
        {"http://192.168.1.9:1400/d.xml", "192.168.1.20", "http://192.168.1.9:1400/d.xml"},
        {"http://127.0.0.1:1400/d.xml", "", "http://127.0.0.1:1400/d.xml"},
        // Multicast from an interface without an address names no peer.
        {"http://127.0.0.1:1400/d.xml", "0.0.0.0", "http://127.0.0.1:1400/d.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithHostForLoopback(c.url, c.sender), c.expected) << c.url << " " << c.sender;
}

}  // namespace
}  // namespace vantrel
