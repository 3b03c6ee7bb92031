#pragma once

#include "platform/unique_fd.h"

namespace vantrel {

// Tells when the system's network links or IPv4 addresses change: a link
// comes up or goes down, gains or loses carrier, an address is added or
// removed (DHCP, Wi-Fi joining, a VPN, a docking station). It listens to the
// kernel's routing messages (rtnetlink, link and IPv4 address groups), so
// nothing wakes while nothing changes; the caller polls Fd() beside its own
// sockets and calls Drain when it is readable.
class InterfaceChanges {
public:
    // False when the kernel refuses the socket (then nothing is followed).
    bool Open();
    void Close() { socket_.Reset(); }
    bool IsOpen() const { return socket_.Valid(); }
    // Readable when a change is waiting; -1 while closed.
    int Fd() const { return socket_.Get(); }
    // Reads every waiting message without blocking; true when one of them
    // is a link or address change (or when messages were lost, which may
    // have hidden one), so the interfaces are worth listing anew.
    bool Drain();

private:
    UniqueFd socket_;
};

}  // namespace vantrel
