#pragma once

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ssdp/udp_multicast_socket.h"

namespace vantrel {

// The program's SSDP side on UDP port 1900 in the group 239.255.255.250:
// sends the search for root devices, answers searches while the emulated
// renderer runs, and hands every other datagram to `onDatagram`.
//
// Threads: Start and SendSearch run on the caller's thread (the window's);
// the one receive thread runs ReceiveLoop and the hooks. The engine owns the
// thread: Stop (or the destructor) closes the socket, which wakes the
// thread, and joins it before returning.
class SsdpEngine {
public:
    struct Hooks {
        // Every datagram that is not answered as a search, as text up to its
        // first zero byte (answers, announcements, other searches), with the
        // sender's IPv4 address.
        std::function<void(const std::string& text, const std::string& sender)> onDatagram;
        // Whether searches are to be answered now.
        std::function<bool()> isRendererRunning;
        std::function<int()> rendererPort;
        // Receives "address:port" of each answer's Location.
        std::function<void(const std::string& hostPort)> onRendererHostPort;
        // The local address a searcher can reach us at.
        std::function<std::string(const std::string& peer)> pickLocalAddress;
    };

    explicit SsdpEngine(UdpMulticastSocket& socket) : socket_(socket) {}
    ~SsdpEngine() { Stop(); }
    SsdpEngine(const SsdpEngine&) = delete;
    SsdpEngine& operator=(const SsdpEngine&) = delete;

    // Opens the socket and starts the receive thread; false (no thread) when
    // the socket cannot be opened; the socket has reported why.
    bool Start(Hooks hooks);
    // Multicasts the search once; false when it could not be sent.
    bool SendSearch();
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }

    // The answer to a search, for a Location of http://hostPort/description.xml.
    static std::string SearchReply(const std::string& hostPort);
    // The same with the given ST and USN lines.
    static std::string SearchReply(const std::string& hostPort, const std::string& st,
                                   const std::string& usn);
    // The (ST, USN) pairs that answer a search for `target`: one per match
    // for ssdp:all, the uuid, the device type and each service type, ST
    // echoed as written; none for other targets (the fixed answer then).
    static std::vector<std::pair<std::string, std::string>> SearchMatches(
        const std::string& target);

private:
    void ReceiveLoop();
    void Answer(const UdpMulticastSocket::Datagram& search);

    UdpMulticastSocket& socket_;
    Hooks hooks_;
    std::thread thread_;
};

}  // namespace vantrel
