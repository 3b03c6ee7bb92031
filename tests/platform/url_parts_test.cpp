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
    for (const auto& c : cases) {
        EXPECT_EQ(UrlHost(c.url, false), c.host) << c.url;
        EXPECT_EQ(UrlHost(c.url, true), c.hostWithPort) << c.url;
        EXPECT_EQ(UrlPort(c.url), c.port) << c.url;
        EXPECT_EQ(UrlPath(c.url), c.path) << c.url;
    }
}

}  // namespace
}  // namespace vantrel
