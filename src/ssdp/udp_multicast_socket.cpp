/*
 * Wraps one IPv4 UDP socket for SSDP. Open creates it, shares the port, joins the multicast group
 * on each interface that can multicast and binds; JoinOn and LeaveOn change that membership later
 * by interface index. The eventfd `wake_` lets Close interrupt a Receive that is blocked in poll.
 * The shared_mutex orders the work: Receive, SendTo and the option setters hold it shared, while
 * Open and Close take it exclusively. Close therefore signals the eventfd first, then waits for
 * every shared holder to leave before the descriptor is reset.
 */
#include "ssdp/udp_multicast_socket.h"
#include "platform/limits.h"
#include "platform/network_interfaces.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace vantrel {
namespace {

constexpr Words kLoopbackFailed{"设置回环失败：", "Setting multicast loopback failed: "};
constexpr Words kJoinFailed{"加入组播失败：", "Joining the multicast group failed: "};

bool SetIntOption(int fd, int level, int name, int value) {
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// The IPv4 addresses of interfaces that are up and can multicast.
std::vector<in_addr> MulticastInterfaces() {
    // Entries whose address does not parse as IPv4 text (an empty or IPv6 address) are skipped, as
    // are interfaces that are down or cannot multicast.
    std::vector<in_addr> interfaces;
    for (const NetworkInterface& interface : ListNetworkInterfaces()) {
        in_addr address{};
        if (interface.up && interface.multicast &&
            ::inet_pton(AF_INET, interface.address.c_str(), &address) == 1)
            interfaces.push_back(address);
    }
    return interfaces;
}

}  // namespace

std::string SystemErrorText(int error) {
    // This call uses the GNU strerror_r, whose returned pointer is the text to use: either
    // `buffer` or a static string. A null result becomes an empty text.
    char buffer[256] = {};
    // GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text ? text : "";
}

// The counter starts at zero and the descriptor does not block, so the drain in Open returns at
// once when nothing is pending.
UdpMulticastSocket::UdpMulticastSocket() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

UdpMulticastSocket::~UdpMulticastSocket() {
    Close();
}

void UdpMulticastSocket::Report(const Words& step, const std::string& reason) const {
    if (reporter_) reporter_(step, reason);
}

bool UdpMulticastSocket::Open(const std::string& address, int port, bool multicast,
                              const std::string& group) {
    Close();
    std::unique_lock lock(socketMutex_);
    group_.clear();
    joinedAtOpen_ = false;
    uint64_t pending = 0;
    // Open's own Close has just added to the eventfd counter. One 8-byte read resets it to zero,
    // so the new socket's first Receive is not woken as if closed.
    [[maybe_unused]] const ssize_t reset = ::read(wake_.Get(), &pending, sizeof pending);

    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return false;
    // Other SSDP stacks on the machine (media servers, desktop sharing) bind
    // port 1900 too; sharing it is how they coexist on Linux.
    SetIntOption(fd.Get(), SOL_SOCKET, SO_REUSEADDR, 1);
    // Room for a burst: a hundred devices answering one search at once, or
    // a flood of junk in front of the one answer that matters.
    SetIntOption(fd.Get(), SOL_SOCKET, SO_RCVBUF, limits::kSsdpSocketReceiveBytes);
    if (multicast) {
        // With loopback on, datagrams this socket multicasts also reach sockets on this machine,
        // such as other SSDP stacks.
        if (!SetIntOption(fd.Get(), IPPROTO_IP, IP_MULTICAST_LOOP, 1)) {
            Report(kLoopbackFailed, SystemErrorText(errno));
            return false;
        }
        ip_mreq membership{};
        // A group that is not IPv4 text is reported as EINVAL.
        if (::inet_pton(AF_INET, group.c_str(), &membership.imr_multiaddr) != 1) {
            Report(kJoinFailed, SystemErrorText(EINVAL));
            return false;
        }
        // Join on every interface, so that devices on a second network card
        // are heard too; "any interface" joins only the default route's.
        bool joined = false;
        // Holds the errno of the last interface that refused the join. If the fallback join also
        // fails, that reason is reported in preference to the fallback's own.
        int joinError = 0;
        for (const in_addr& interface : MulticastInterfaces()) {
            membership.imr_interface = interface;
            if (::setsockopt(fd.Get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership,
                             sizeof membership) == 0) {
                joined = true;
            } else {
                joinError = errno;
            }
        }
        if (!joined) {
            // INADDR_ANY lets the kernel pick the interface from its routing table. Example: no
            // interface is listed, so the loop does not run and joinError stays 0; the fallback
            // then fails with ENODEV, and Open goes on unjoined.
            membership.imr_interface.s_addr = htonl(INADDR_ANY);
            joined = ::setsockopt(fd.Get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership,
                                  sizeof membership) == 0;
            // No interface to join on (ENODEV) is no failure: the network
            // may come later, and the caller joins then.
            if (!joined && errno != ENODEV) {
                Report(kJoinFailed, SystemErrorText(joinError ? joinError : errno));
                return false;
            }
        }
        // The group is kept even when the join failed, so that JoinOn can join it later.
        group_ = group;
        joinedAtOpen_ = joined;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // A port below 1 becomes 0, so the kernel picks a free port. Example: -5 binds to an ephemeral
    // port, which LocalPort then reports.
    local.sin_port = htons(static_cast<uint16_t>(port < 1 ? 0 : port));
    if (::inet_pton(AF_INET, address.empty() ? "0.0.0.0" : address.c_str(), &local.sin_addr) != 1 ||
        ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // Empty words mark opening or binding as the failed step.
        Report({}, SystemErrorText(errno));
        return false;
    }
    // `socket_` is set only once every step has succeeded.
    socket_ = std::move(fd);
    return true;
}

bool UdpMulticastSocket::ChangeMembership(int option, int interfaceIndex) {
    std::shared_lock lock(socketMutex_);
    ip_mreqn membership{};
    if (!socket_.Valid() || interfaceIndex <= 0 ||
        ::inet_pton(AF_INET, group_.c_str(), &membership.imr_multiaddr) != 1) {
        errno = EBADF;  // not a stale EADDRINUSE the caller would take for success
        return false;
    }
    membership.imr_ifindex = interfaceIndex;
    return ::setsockopt(socket_.Get(), IPPROTO_IP, option, &membership, sizeof membership) == 0;
}

bool UdpMulticastSocket::JoinOn(int interfaceIndex) {
    // EADDRINUSE means the socket is already a member on that interface, so the join counts as
    // done.
    return ChangeMembership(IP_ADD_MEMBERSHIP, interfaceIndex) || errno == EADDRINUSE;
}

bool UdpMulticastSocket::LeaveOn(int interfaceIndex) {
    // EADDRNOTAVAIL means the socket was not a member there, and ENODEV that the interface is
    // gone. Both leave the socket outside the group, so both count as success.
    return ChangeMembership(IP_DROP_MEMBERSHIP, interfaceIndex) || errno == EADDRNOTAVAIL ||
           errno == ENODEV;
}

bool UdpMulticastSocket::JoinedAtOpen() const {
    std::shared_lock lock(socketMutex_);
    return socket_.Valid() && joinedAtOpen_;
}

void UdpMulticastSocket::Close() {
    const uint64_t one = 1;
    // The write must come before the lock. A Receive in poll holds the lock shared, so taking it
    // exclusively first would wait for the poll's whole timeout. The counter stays nonzero, so a
    // Receive that starts before the reset also returns at once.
    [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof one);
    std::unique_lock lock(socketMutex_);  // waits for Receive to notice and leave
    socket_.Reset();
}

bool UdpMulticastSocket::IsOpen() const {
    std::shared_lock lock(socketMutex_);
    return socket_.Valid();
}

int UdpMulticastSocket::LocalPort() const {
    std::shared_lock lock(socketMutex_);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (!socket_.Valid() ||
        ::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        // Returns 0 when the socket is not open or getsockname fails.
        return 0;
    }
    return ntohs(local.sin_port);
}

bool UdpMulticastSocket::SetMulticastInterface(const std::string& address) {
    std::shared_lock lock(socketMutex_);
    in_addr interface {};
    // `address` must be IPv4 dotted text, else false.
    if (!socket_.Valid() || ::inet_pton(AF_INET, address.c_str(), &interface) != 1) return false;
    return ::setsockopt(socket_.Get(), IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface) ==
           0;
}

bool UdpMulticastSocket::SendTo(const std::string& data, const std::string& address, int port) {
    std::shared_lock lock(socketMutex_);
    if (!socket_.Valid()) return false;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    // Only the low 16 bits are used. Example: 67436 & 0xFFFF gives 1900.
    target.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
    if (::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) return false;
    const ssize_t sent = ::sendto(socket_.Get(), data.data(), data.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&target), sizeof target);
    // A partial send counts as failure.
    return sent >= 0 && static_cast<size_t>(sent) == data.size();
}

UdpMulticastSocket::Datagram UdpMulticastSocket::Receive(int timeoutMs, size_t bufferSize,
                                                         int watchFd) {
    using Status = Datagram::Status;
    Datagram datagram;
    std::shared_lock lock(socketMutex_);
    if (!socket_.Valid()) return datagram;
    // A zero buffer size falls back to the default. A zero timeout becomes one second, so 0 never
    // means a poll that returns at once; any negative value waits without limit.
    if (bufferSize < 1) bufferSize = kDefaultBufferSize;
    if (timeoutMs == 0) timeoutMs = 1000;

    pollfd fds[3] = {{socket_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}, {watchFd, POLLIN, 0}};
    // The watch entry is filled even for -1, but it is only polled when the count includes it.
    const nfds_t count = watchFd >= 0 ? 3 : 2;
    int ready = 0;
    do {
        ready = ::poll(fds, count, timeoutMs < 0 ? -1 : timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // On a poll error or a readable wake the status keeps its default, Closed. Close wins even
    // over a datagram that is ready at the same time.
    if (ready < 0 || (fds[1].revents & POLLIN)) return datagram;  // Closed
    if (ready == 0) {
        datagram.status = Status::TimedOut;
        return datagram;
    }
    // The watched descriptor is checked before the socket, so a datagram that is ready stays
    // queued for the next call. POLLERR on it also counts.
    if (count == 3 && (fds[2].revents & (POLLIN | POLLERR))) {
        datagram.status = Status::Watched;
        return datagram;
    }

    std::string buffer(bufferSize, '\0');
    sockaddr_in sender{};
    iovec part{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // MSG_DONTWAIT keeps a spurious readiness from blocking here while the lock is held.
    const ssize_t length = ::recvmsg(socket_.Get(), &message, MSG_DONTWAIT);
    if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        datagram.status = Status::TimedOut;  // readiness was spurious: nothing to read
        return datagram;
    }
    // An empty or truncated datagram, or a pending error (an ICMP report
    // for an earlier send), costs that datagram only.
    if (length <= 0 || (message.msg_flags & MSG_TRUNC)) {
        datagram.status = Status::Skipped;
        return datagram;
    }
    buffer.resize(static_cast<size_t>(length));
    char address[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &sender.sin_addr, address, sizeof address);
    datagram.status = Status::Received;
    datagram.data = std::move(buffer);
    datagram.senderAddress = address;
    datagram.senderPort = ntohs(sender.sin_port);
    return datagram;
}

}  // namespace vantrel
