#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ssdp/advertised_device.h"
#include "ssdp/udp_multicast_socket.h"

namespace vantrel {

// Announces a device of ours while it runs: NOTIFY ssdp:alive for each of
// its targets (root device, uuid, device type, services), on every
// interface with that interface's address; three rounds at start and on
// each address that appears later (NetworkChanged), then one a minute (well
// within the 1800 s max-age); ssdp:byebye on an address that went, where it
// still can be sent, and on every address at stop. Apps that only listen find the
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

    bool Start(AdvertisedDevice device);
    void Stop();
    // The local addresses may have changed: announces on the new ones and
    // says byebye on those that went. Never waits for the sends.
    void NetworkChanged();
    // Announces on the addresses of the interface of this name only (empty:
    // on every one), from now on; never waits for the sends.
    void AnnounceOn(std::string interfaceName);
    bool IsRunning() const { return thread_.joinable(); }

    // The NOTIFY datagrams of one round, alive or byebye, from `address`.
    static std::vector<std::string> Messages(const AdvertisedDevice& device, bool alive,
                                             const std::string& address);

private:
    void Run();
    // The addresses to announce on now.
    std::vector<std::string> Addresses();
    void Round(bool alive, const std::vector<std::string>& addresses);
    // Sleeps; false when Stop was called meanwhile.
    bool Pause(std::chrono::milliseconds duration);

    UdpMulticastSocket socket_;
    AdvertisedDevice device_;  // set while the thread does not run
    std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = false;
    bool networkChanged_ = false;  // guarded by mutex_
    std::string interface_;        // guarded by mutex_: empty, every interface
    std::thread thread_;
};

}  // namespace vantrel
