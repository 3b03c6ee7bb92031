#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ssdp/udp_multicast_socket.h"

namespace vantrel {

// Announces the emulated renderer while it runs: NOTIFY ssdp:alive for the
// root device, its uuid, its device type and its three services, on every
// interface with that interface's address; three rounds at start and
// whenever the local addresses change, then one a minute (well within the
// 1800 s max-age), and ssdp:byebye at stop. Apps that only listen find the
// renderer late or never without this (Macast #21, #67). Paced to at most
// ten messages per 200 ms.
//
// Threads: Start and Stop run on the caller's thread; the announcer owns one
// thread that Stop wakes and joins after the byebye went out.
class SsdpAnnouncer {
public:
    SsdpAnnouncer() = default;
    ~SsdpAnnouncer() { Stop(); }
    SsdpAnnouncer(const SsdpAnnouncer&) = delete;
    SsdpAnnouncer& operator=(const SsdpAnnouncer&) = delete;

    // `port` is the renderer server's port, for the LOCATION.
    bool Start(int port);
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }

    // The NOTIFY datagrams of one round, alive or byebye, from `address`.
    static std::vector<std::string> Messages(bool alive, const std::string& address, int port);

private:
    void Run();
    void Round(bool alive, const std::vector<std::string>& addresses);
    // Sleeps; false when Stop was called meanwhile.
    bool Pause(std::chrono::milliseconds duration);

    UdpMulticastSocket socket_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace vantrel
