/*
 * Checks that the SSDP discovery texts are produced byte for byte: the fixed first search, the
 * follow-up search built for each target, and the reply to a search. Expected texts are written
 * out in full, and length checks pin the counts so that a change made to both sides still shows
 * up.
 */
#include <gtest/gtest.h>

#include "ssdp/ssdp_messages.h"

namespace vantrel {
namespace {

TEST(SsdpMessagesTest, SearchRequestIsByteExact) {
    const std::string expected =
        "M-SEARCH * HTTP/1.1\r\n"
        "MX: 5\r\n"
        "ST: upnp:rootdevice\r\n"
        "MAN: \"ssdp:discover\"\r\n"
        "User-Agent: UPnP/1.0 DLNADOC/1.50 Platinum/1.0.5.13\r\n"
        "Connection: close\r\n"
        "Host: 239.255.255.250:1900\r\n"
        "\r\n";
    EXPECT_EQ(ssdp::kSearchRequest, expected);
    // 173 is the sum of the eight CRLF-ended lines, for example 21 bytes for the request line and
    // 2 for the closing blank line.
    EXPECT_EQ(ssdp::kSearchRequest.size(), 173u);
}

TEST(SsdpMessagesTest, FollowUpSearchesAreByteExact) {
    // Follow-ups differ from the first search only in the wait, MX 1 instead of 5, and in the ST
    // line.
    for (std::string_view target : ssdp::kFollowUpSearchTargets) {
        EXPECT_EQ(ssdp::FollowUpSearch(target),
                  "M-SEARCH * HTTP/1.1\r\n"
                  "MX: 1\r\n"
                  "ST: " + std::string(target) + "\r\n"
                  "MAN: \"ssdp:discover\"\r\n"
                  "User-Agent: UPnP/1.0 DLNADOC/1.50 Platinum/1.0.5.13\r\n"
                  "Connection: close\r\n"
                  "Host: 239.255.255.250:1900\r\n"
                  "\r\n");
    }
    // The targets are compared in order, so adding, dropping or reordering one fails here.
    EXPECT_EQ(std::vector<std::string_view>(std::begin(ssdp::kFollowUpSearchTargets),
                                            std::end(ssdp::kFollowUpSearchTargets)),
              (std::vector<std::string_view>{"upnp:rootdevice",
                                             "urn:schemas-upnp-org:device:MediaRenderer:1"}));
}

TEST(SsdpMessagesTest, SearchReplyIsByteExact) {
    const std::string hostPort = "192.168.1.5:18889";
    const std::string expected =
        "HTTP/1.1 200 OK\r\n"
        "Content-Type: text/html; charset=\"utf-8\"\r\n"
        "Server: Linux/3.4.0-perf-g321a2b0 UPnP/1.0 CyberLinkJava/1.8\r\n"
        "Content-Length: 0\r\n"
        "Cache-Control: max-age=1800\r\n"
        "EXT: \r\n"
        "ST: upnp:rootdevice\r\n"
        "USN: uuid:KMTZKMTZKMTZ::upnp:rootdevice\r\n"
        "Location: http://192.168.1.5:18889/description.xml\r\n"
        "\r\n";
    const std::string reply =
        ssdp::SearchReply(hostPort, "upnp:rootdevice", "uuid:KMTZKMTZKMTZ::upnp:rootdevice");
    EXPECT_EQ(reply, expected);
    // The fixed text comes to 275 bytes and only the Location line grows with the address, so this
    // 17-byte host and port gives 292.
    EXPECT_EQ(reply.size(), 275u + hostPort.size());
}

}  // namespace
}  // namespace vantrel
