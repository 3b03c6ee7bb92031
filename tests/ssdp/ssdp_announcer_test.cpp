/*
 * Checks SSDP announcements: Messages builds the six NOTIFY datagrams of one round, alive or
 * byebye, for a device and a local address. Start sends alive rounds and Stop sends byebye. A
 * listener joined to the group on port 1900 counts what actually goes out.
 */
#include <gtest/gtest.h>

#include "helpers/advertised_renderer.h"
#include "ssdp/ssdp_announcer.h"

namespace vantrel {
namespace {

using Status = UdpMulticastSocket::Datagram::Status;

using testing::kAdvertisedRenderer;

TEST(SsdpAnnouncerTest, MessagesAreByteExact) {
    const auto alive = SsdpAnnouncer::Messages(kAdvertisedRenderer, true, "10.0.0.5");
    ASSERT_EQ(alive.size(), 6u);
    // Alive datagrams carry CACHE-CONTROL, LOCATION and SERVER.
    EXPECT_EQ(alive[2],
              "NOTIFY * HTTP/1.1\r\n"
              "HOST: 239.255.255.250:1900\r\n"
              "CACHE-CONTROL: max-age=1800\r\n"
              "LOCATION: http://10.0.0.5:18889/description.xml\r\n"
              "SERVER: Linux/3.4.0-perf-g321a2b0 UPnP/1.0 CyberLinkJava/1.8\r\n"
              "NT: urn:schemas-upnp-org:device:MediaRenderer:1\r\n"
              "NTS: ssdp:alive\r\n"
              "USN: uuid:KMTZKMTZKMTZ::urn:schemas-upnp-org:device:MediaRenderer:1\r\n"
              "\r\n");
    // The byebye form drops those three headers and keeps only HOST, NT, NTS and USN.
    EXPECT_EQ(SsdpAnnouncer::Messages(kAdvertisedRenderer, false, "10.0.0.5")[1],
              "NOTIFY * HTTP/1.1\r\n"
              "HOST: 239.255.255.250:1900\r\n"
              "NT: uuid:KMTZKMTZKMTZ\r\n"
              "NTS: ssdp:byebye\r\n"
              "USN: uuid:KMTZKMTZKMTZ\r\n"
              "\r\n");
}

// Runs in a private network namespace: a listener on the group hears the
// announcements sent on loopback.
TEST(SsdpAnnouncerTest, AnnouncesThreeRoundsAtStartAndByebyeAtStop) {
    UdpMulticastSocket listener;
    ASSERT_TRUE(listener.Open({}, 1900, true, "239.255.255.250"));
    SsdpAnnouncer announcer;
    ASSERT_TRUE(announcer.Start(kAdvertisedRenderer));
    int alive = 0;
    // Reading stops at 18 alive datagrams, three rounds of six, or after two silent seconds, so a
    // missing round fails the count rather than hanging the test.
    for (auto datagram = listener.Receive(2000); datagram.status == Status::Received && alive < 18;
         datagram = listener.Receive(2000)) {
        alive += datagram.data.find("NTS: ssdp:alive") != std::string::npos;
    }
    EXPECT_EQ(alive, 18);
    announcer.Stop();
    int byebye = 0;
    // After Stop, the listener drains until half a second passes with nothing; only byebye
    // datagrams are counted, one round of six.
    for (auto datagram = listener.Receive(500); datagram.status == Status::Received;
         datagram = listener.Receive(500)) {
        byebye += datagram.data.find("NTS: ssdp:byebye") != std::string::npos;
    }
    EXPECT_EQ(byebye, 6);
    EXPECT_FALSE(announcer.IsRunning());
}

}  // namespace
}  // namespace vantrel
