/*
 * Watches a nonblocking rtnetlink socket that is subscribed to link and IPv4-address messages.
 * Open must succeed before Drain does anything; otherwise Drain returns false. Drain reads
 * datagrams until the queue is empty and folds every message of interest into one flag.
 */
#include "platform/interface_changes.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vantrel {

bool InterfaceChanges::Open() {
    // SOCK_NONBLOCK, together with MSG_DONTWAIT below, lets Drain return on an empty queue instead
    // of blocking.
    UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    if (!fd.Valid()) return false;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    // On failure the local descriptor closes as it leaves scope, and socket_ stays as it was.
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return false;
    socket_ = std::move(fd);
    return true;
}

bool InterfaceChanges::Drain() {
    if (!socket_.Valid()) return false;
    bool changed = false;
    // The alignment makes the header casts valid at offset 0, and NLMSG_ALIGN keeps later offsets
    // aligned.
    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        sockaddr_nl sender{};
        iovec part{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t length = ::recvmsg(socket_.Get(), &message, MSG_DONTWAIT);
        if (length < 0) {
            if (errno == EINTR) continue;
            // ENOBUFS: the kernel dropped messages for us; list anew.
            if (errno == ENOBUFS) changed = true;
            // Every other error, including EAGAIN on an empty queue, ends the drain.
            return changed;
        }
        if (length == 0) return changed;
        // Only the kernel speaks for the network: another process may send
        // to our socket too.
        if (sender.nl_pid != 0) continue;
        // Each message within what was read; a truncated one ends the walk.
        const auto size = static_cast<size_t>(length);
        for (size_t offset = 0; offset + sizeof(nlmsghdr) <= size;) {
            const auto* header = reinterpret_cast<const nlmsghdr*>(buffer + offset);
            // Example: 100 bytes are read and a header at offset 80 claims 40 bytes; 40 exceeds
            // the remaining 20, so the walk stops.
            if (header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > size - offset) break;
            switch (header->nlmsg_type) {
                case RTM_NEWLINK:
                case RTM_DELLINK:
                case RTM_NEWADDR:
                case RTM_DELADDR:
                    changed = true;
                    break;
                default:
                    break;
            }
            offset += NLMSG_ALIGN(header->nlmsg_len);
        }
    }
}

}  // namespace vantrel
