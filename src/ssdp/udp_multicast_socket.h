#pragma once

#include <functional>
#include <shared_mutex>
#include <string>

#include "support/words.h"

#include "platform/limits.h"
#include "platform/unique_fd.h"

namespace vantrel {

// One IPv4 datagram socket, optionally a member of a multicast group, with a
// wait that Close can interrupt. One thread may wait in Receive while others
// call SendTo; Close may be called from any thread and returns once no call
// uses the socket any more.
class UdpMulticastSocket {
public:
    // Told which step of setting the socket up failed (empty words: opening
    // or binding it) and the system's reason.
    using ErrorReporter = std::function<void(const Words& step, const std::string& reason)>;

    struct Datagram {
        enum class Status {
            Received,  // `data` holds one datagram
            TimedOut,  // nothing arrived in time
            Skipped,   // an empty or oversized datagram was read and dropped
            Closed,    // the socket is not open, or Close was called
            Watched,   // the descriptor Receive was also told to watch is readable
        };
        Status status = Status::Closed;
        std::string data;
        std::string senderAddress;
        int senderPort = 0;
    };

    static constexpr size_t kDefaultBufferSize = limits::kMaxDatagramBytes;
    static constexpr int kNoTimeout = -1;

    UdpMulticastSocket();
    ~UdpMulticastSocket();
    UdpMulticastSocket(const UdpMulticastSocket&) = delete;
    UdpMulticastSocket& operator=(const UdpMulticastSocket&) = delete;

    // Setup failures are reported here: "设置回环失败：" or "加入组播失败：" and the
    // system's error text, or the bind's error text alone.
    void SetErrorReporter(ErrorReporter reporter) { reporter_ = std::move(reporter); }

    // Closes any earlier socket, then creates one, shares the port with other
    // SSDP stacks (SO_REUSEADDR), joins `group` when `multicast` with loopback
    // on, and binds `address` (empty: any) and `port` (below 1: any). The
    // group is joined on every interface that can multicast, else on the
    // default one; with no network at all (a laptop before its Wi-Fi is
    // joined) the socket opens without a membership: JoinOn adds one later.
    bool Open(const std::string& address = {}, int port = 0, bool multicast = false,
              const std::string& group = {});
    // Wakes a waiting Receive, waits until it has left, then closes.
    void Close();
    bool IsOpen() const;
    // Sends all of `data` as one datagram; false when not all was sent.
    bool SendTo(const std::string& data, const std::string& address, int port);
    // Waits for one datagram for at most `timeoutMs` (0 counts as 1000,
    // kNoTimeout waits until one arrives or Close is called). With
    // `watchFd`, also returns (Watched) once that descriptor is readable.
    Datagram Receive(int timeoutMs = kNoTimeout, size_t bufferSize = kDefaultBufferSize,
                     int watchFd = -1);
    // Joins the group Open joined on the interface with that index, or leaves
    // it there. Joining where the socket is a member already succeeds;
    // leaving an interface that has gone (the kernel left for us) too.
    bool JoinOn(int interfaceIndex);
    bool LeaveOn(int interfaceIndex);
    // Whether the group was joined somewhere when the socket was opened.
    bool JoinedAtOpen() const;
    // The port bound, or 0.
    int LocalPort() const;
    // Sends multicast out of the interface with this IPv4 address.
    bool SetMulticastInterface(const std::string& address);

private:
    void Report(const Words& step, const std::string& reason) const;
    // IP_ADD_MEMBERSHIP or IP_DROP_MEMBERSHIP of the group on that interface;
    // errno tells why not.
    bool ChangeMembership(int option, int interfaceIndex);

    ErrorReporter reporter_;
    UniqueFd wake_;  // eventfd: readable once Close has begun
    mutable std::shared_mutex
        socketMutex_;  // shared: calls using the socket; exclusive: open/close
    UniqueFd socket_;
    std::string group_;          // guarded by socketMutex_: the group Open joined
    bool joinedAtOpen_ = false;  // guarded by socketMutex_
};

// The system's text for an errno value.
std::string SystemErrorText(int error);

}  // namespace vantrel
