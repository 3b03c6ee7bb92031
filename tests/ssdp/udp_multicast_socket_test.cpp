/*
 * Exercises the UDP socket used for SSDP over loopback. It covers opening on a chosen or
 * system-picked port, and sending and receiving with the sender's address and port. It also covers
 * multicast loopback, setup errors passed to the reporter, receive timeouts, skipped datagrams,
 * and waking a blocked receive from another thread. A helper binds plain sockets without address
 * sharing, either to hold a port or to probe whether it is free.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "helpers/loopback.h"
#include "ssdp/udp_multicast_socket.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;
using Status = UdpMulticastSocket::Datagram::Status;

// Runs in a private network namespace (loopback only, 239.0.0.0/8 routed there).

// A plain UDP socket without SO_REUSEADDR, bound to `port` on any address.
UniqueFd PlainUdpSocket(int port) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = testing::Ipv4SocketAddress(INADDR_ANY, port);
    // An empty handle on bind failure lets callers test Valid(), which is how the tests tell
    // whether a port is free.
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
    return fd;
}

TEST(UdpMulticastSocketTest, OpensSendsAndReceivesWithTheSendersPort) {
    UdpMulticastSocket receiver;
    ASSERT_TRUE(receiver.Open({}, 0));
    EXPECT_GT(receiver.LocalPort(), 0);  // the system chose a port

    UdpMulticastSocket sender;
    ASSERT_TRUE(sender.Open({}, 50000));  // above 32767: delivered unsigned
    EXPECT_TRUE(sender.SendTo("hello", "127.0.0.1", receiver.LocalPort()));
    const auto datagram = receiver.Receive(2000);
    EXPECT_EQ(datagram.status, Status::Received);
    EXPECT_EQ(datagram.data, "hello");
    EXPECT_EQ(datagram.senderAddress, "127.0.0.1");
    // The sender is seen on the port it was opened on, not on one picked for the send.
    EXPECT_EQ(datagram.senderPort, 50000);

    EXPECT_FALSE(sender.SendTo("x", "not-an-address", 1900));  // no name lookup
}

TEST(UdpMulticastSocketTest, MulticastLoopsBackToTheGroup) {
    UdpMulticastSocket member;
    // Joining the group on the same port it sends to lets the member receive its own datagram
    // back.
    ASSERT_TRUE(member.Open({}, 19000, true, "239.255.255.250"));
    EXPECT_TRUE(member.SendTo("to the group", "239.255.255.250", 19000));
    const auto datagram = member.Receive(2000);
    EXPECT_EQ(datagram.status, Status::Received);
    EXPECT_EQ(datagram.data, "to the group");
}

TEST(UdpMulticastSocketTest, SetupFailuresAreReportedOnce) {
    std::vector<std::string> reports;
    UdpMulticastSocket socket;
    // The reporter gets the failed step and the system reason; joining them in Chinese wording
    // lets the test check both the reason and any step prefix.
    socket.SetErrorReporter([&reports](const Words& step, const std::string& reason) {
        reports.push_back(step.With(reason, Language::Chinese));
    });

    const UniqueFd holder = PlainUdpSocket(19001);  // holds the port without sharing it
    ASSERT_TRUE(holder.Valid());
    // Binding 19001 fails because the plain socket holds it exclusively, and exactly one report is
    // made.
    EXPECT_FALSE(socket.Open({}, 19001));
    EXPECT_EQ(reports, std::vector<std::string>{"Address already in use"});  // no prefix
    // A failed Open leaves the socket closed rather than half set up.
    EXPECT_FALSE(socket.IsOpen());

    reports.clear();
    // Port 19002 is free, so only joining the malformed group address fails, and its single report
    // starts with the join step's prefix.
    EXPECT_FALSE(socket.Open({}, 19002, true, "not-a-group"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().rfind("加入组播失败：", 0), 0u) << reports.front();

    // Opening again closes the old socket first.
    ASSERT_TRUE(socket.Open({}, 19003));
    ASSERT_TRUE(socket.Open({}, 19004));
    // Binding 19003 again succeeds only if the second Open released the first socket's port.
    EXPECT_TRUE(PlainUdpSocket(19003).Valid());
}

TEST(UdpMulticastSocketTest, ReceiveTimesOutSkipsBadDatagramsAndWakesOnClose) {
    UdpMulticastSocket closed;
    auto started = Clock::now();
    EXPECT_EQ(closed.Receive().status, Status::Closed);  // not open: at once
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(100));

    UdpMulticastSocket socket;
    ASSERT_TRUE(socket.Open({}, 0));
    started = Clock::now();
    EXPECT_EQ(socket.Receive(0).status, Status::TimedOut);  // 0 means one second
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(900));

    UdpMulticastSocket sender;
    ASSERT_TRUE(sender.Open({}, 0));
    EXPECT_TRUE(sender.SendTo("", "127.0.0.1", socket.LocalPort()));
    // An empty datagram is reported as Skipped rather than delivered as empty data.
    EXPECT_EQ(socket.Receive(2000).status, Status::Skipped);
    EXPECT_TRUE(sender.SendTo(std::string(20000, 'x'), "127.0.0.1", socket.LocalPort()));
    // 20000 bytes exceed the receive buffer, so the datagram is skipped whole rather than
    // delivered cut short.
    EXPECT_EQ(socket.Receive(2000).status, Status::Skipped);  // longer than the buffer
    EXPECT_TRUE(sender.SendTo("after", "127.0.0.1", socket.LocalPort()));
    // The next good datagram still arrives, so skipped ones are consumed and leave the socket
    // usable.
    EXPECT_EQ(socket.Receive(2000).data, "after");

    // A Receive waiting without limit ends when another thread closes.
    UdpMulticastSocket::Datagram::Status seen = Status::Received;
    std::thread waiter([&] { seen = socket.Receive().status; });
    // The pause gives the waiter time to enter Receive before Close is called, so the wake-up path
    // is what gets exercised.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    started = Clock::now();
    socket.Close();
    waiter.join();
    EXPECT_EQ(seen, Status::Closed);
    // The wait has no limit, so only Close can have ended it this quickly.
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(500));
    // Once closed, the socket refuses to send.
    EXPECT_FALSE(socket.SendTo("x", "127.0.0.1", 9));
}

}  // namespace
}  // namespace vantrel
