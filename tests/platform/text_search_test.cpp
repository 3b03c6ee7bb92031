#include <gtest/gtest.h>

#include "platform/cookies.h"
#include "platform/text_search.h"
#include "platform/url_parts.h"

namespace vantrel {
namespace {

TEST(TextBetweenTest, FindsTextBetweenMarkers) {
    const struct {
        const char* text;
        const char* left;
        const char* right;
        int start;
        bool caseInsensitive;
        const char* expected;
    } cases[] = {
        {"uuid:abcd-1234::upnp:rootdevice", ":", ":", 0, false, "abcd-1234"},
        {"uuid:abcd", ":", ":", 0, false, ""},  // no second marker
        {"no markers", "[", "]", 0, false, ""},
        {"a \"quoted\" b \"second\"", "#引号", "#引号", 0, false, "quoted"},
        {"x=\"1\" y=\"2\"", "y=#引号", "#引号", 0, false, "2"},
        {"<a>1</a><a>2</a>", "<a>", "</a>", 0, false, "1"},
        {"<a>1</a><a>2</a>", "<a>", "</a>", 2, false, "2"},  // start after the first marker
        {"<a>1</a><a>2</a>", "<a>", "</a>", 1, false, "1"},
        {"设备<a>名</a>", "<a>", "</a>", 3, false, "名"},  // positions count characters
        {"<A>up</A>", "<a>", "</a>", 0, false, ""},
        {"<A>up</A>", "<a>", "</a>", 0, true, "up"},
        {"[][x]", "[", "]", 0, false, ""},  // right marker right after the left one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.start, c.caseInsensitive), c.expected)
            << c.text << " | " << c.left << " | " << c.right << " | " << c.start;
    }
}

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

TEST(CookiesTest, ParsesSetCookieLines) {
    const struct {
        const char* headers;
        const char* cookies;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\n\r\n", "a=1; b=2"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
        {"Set-Cookie:  sid=abc ; HttpOnly\r\n", "sid=abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(CookiesFromHeaders(c.headers), c.cookies) << c.headers;
}

TEST(CookiesTest, MergesReceivedFirstThenUnreceivedSent) {
    const struct {
        const char* sent;
        const char* received;
        const char* merged;
    } cases[] = {
        {"a=1; c=3", "a=9; b=2", "a=9; b=2; c=3"},
        {"a=1; c=3", "a=9; b=deleted", "a=9; c=3"},
        {"a=1", "", "a=1"},
        {"", "b=2", "b=2"},
        {"x=1; x=1", "y=2; y=2", "y=2; x=1"},  // repeats removed
        {"flag", "flag", "flag"},              // an element without "=" is its own name
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MergeCookies(c.sent, c.received), c.merged) << c.sent << " + " << c.received;
    }
}

}  // namespace
}  // namespace vantrel
