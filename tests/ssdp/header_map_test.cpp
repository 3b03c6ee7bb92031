#include <gtest/gtest.h>

#include "ssdp/header_map.h"

namespace vantrel {
namespace {

TEST(HeaderMapTest, ReadsHeadersByNameInAnyCase) {
    const struct {
        const char* datagram;
        const char* name;
        const char* value;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nLOCATION: http://10.0.0.2:49152/desc.xml\r\n\r\n", "location",
         "http://10.0.0.2:49152/desc.xml"},  // later colons stay in the value
        {"NOTIFY * HTTP/1.1\r\nLOCATION: x\r\nLocation: y\r\n", "location", "y"},
        {"HTTP/1.1 200 OK\r\nST:    upnp:rootdevice   \r\n", "st", "upnp:rootdevice"},
        {"HTTP/1.1 200 OK\r\nUSN:\xE3\x80\x80uuid:a::b\xE3\x80\x80\r\n", "usn", "uuid:a::b"},
        {"HTTP/1.1 200 OK\r\nEXT:\r\n", "ext", ""},
        {"HTTP/1.1 200 OK\r\nST: x\r\n", "usn", ""},
        {"HTTP/1.1 200 OK\r\nST: x\tmore\r\n", "st", "x\tmore"},  // only spaces are trimmed
        // A line ended by LF alone is not split from the one before.
        {"HTTP/1.1 200 OK\r\nST: a\nUSN: b\r\n", "st", "a\nUSN: b"},
        {"HTTP/1.1 200 OK\r\nST: a\nUSN: b\r\n", "usn", ""},
        // Names are not trimmed: a space before the colon is part of the name.
        {"HTTP/1.1 200 OK\r\nLOCATION : x\r\n", "location", ""},
        {"HTTP/1.1 200 OK\r\nLOCATION : x\r\n", "location ", "x"},
        {"HTTP/1.1 200 OK\r\nBOOTID.UPNP.ORG: 7\r\n", "bootid.upnp.org", "7"},
        {"HTTP/1.1 200 OK\r\nX[1]: 7\r\n", "x[1]", "7"},
        {"M-SEARCH * HTTP/1.1\r\n", "m-search * http/1.1", ""},  // no colon: skipped
        {"", "location", ""},
    };
    for (const auto& c : cases) {
        HeaderMap headers;
        headers.Parse(c.datagram);
        EXPECT_EQ(headers.Get(c.name), c.value) << c.datagram << " | " << c.name;
    }
}

TEST(HeaderMapTest, ParseAddsToEarlierHeaders) {
    HeaderMap headers;
    headers.Parse("HTTP/1.1 200 OK\r\nST: first\r\n");
    headers.Parse("NOTIFY * HTTP/1.1\r\nUSN: second\r\n");
    EXPECT_EQ(headers.Get("ST"), "first");
    EXPECT_EQ(headers.Get("Usn"), "second");
}

}  // namespace
}  // namespace vantrel
