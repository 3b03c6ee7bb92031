#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/app_server.h"
#include "ssdp/udp_multicast_socket.h"

namespace vantrel::testing {

// Simulated renderers for discovery tests: `count` devices behind one
// HTTP server, each with its own uuid and description, answering every
// M-SEARCH with one unicast reply per device. The SSDP socket is bound to
// the group address, so that it hears searches but never takes the unicast
// answers meant for another program on port 1900 of the same host.
class FakeRenderer {
public:
    struct Options {
        int count = 1;
        std::string name = "Fake TV";  // device i > 1 is named name + " " + i
        std::string uuidPrefix = "fake-renderer";
        bool renderer = true;  // offer AVTransport (else only a WANIPConnection, as a router)
        int lostSearches = 0;  // the first searches never arrive (a lossy Wi-Fi)
        // Each device answers at a random moment within the search's MX, as
        // real devices do; else at once.
        bool honourMx = false;
        // The LOCATION every device gives, instead of its own description.
        std::string location;
        // The host its LOCATION names, instead of the address that reaches
        // the searcher ("127.0.0.1", as some TVs write).
        std::string locationHost;
        // AVTransport actions refused with a UPnP error ("Seek" -> 710).
        std::map<std::string, int> faults;
        // SetAVTransportURI with metadata is refused with this UPnP error,
        // as by TVs that play only without (0: metadata is taken).
        int metadataFault = 0;
        // What GetPositionInfo answers: the track's length, and where it plays.
        std::string trackDuration = "0:02:00";
        std::string relativeTime = "0:00:30";
        // Called on the renderer's thread after device i's answer was sent.
        std::function<void(int i, std::chrono::steady_clock::time_point sent)> onAnswer;
    };

    explicit FakeRenderer(Options options);
    ~FakeRenderer();
    FakeRenderer(const FakeRenderer&) = delete;
    FakeRenderer& operator=(const FakeRenderer&) = delete;

    bool Ready() const { return ready_; }
    int HttpPort() const { return server_.Port(); }
    std::string Uuid(int i) const { return options_.uuidPrefix + "-" + std::to_string(i); }
    std::string Name(int i) const;
    // Multicasts ssdp:alive for every device, from `localAddress`.
    void Announce(const std::string& localAddress);
    // The searches that arrived, lost ones included, as "MX ST" ("5 upnp:rootdevice").
    std::vector<std::string> Searches() const;
    // The SOAP actions the devices received, as "i Action", in order; a
    // seek with its target ("1 Seek 0:01:30").
    std::vector<std::string> Actions() const;
    // The address device i was last told to play, entities decoded.
    std::string CurrentUri(int i) const;
    // The CurrentURIMetaData of each SetAVTransportURI device i received,
    // entities decoded once (the DIDL-Lite document as sent).
    std::vector<std::string> Metadata(int i) const;

private:
    void Serve();
    void SendLater();
    void Answer(int i, const std::string& localAddress, const std::string& address, int port);
    std::string Description(int i) const;
    std::string Location(int i, const std::string& localAddress) const;
    std::string Reply(int i, const std::string& localAddress) const;
    bool Control(int i, const ServerRequest& request, ServerResponse& response);

    Options options_;
    AppServer server_;
    UdpMulticastSocket listener_;
    UdpMulticastSocket sender_;
    std::atomic<bool> ready_{false};
    std::vector<std::string> searches_;  // guarded by mutex_
    mutable std::mutex mutex_;
    std::vector<std::string> actions_;
    std::map<int, std::vector<std::string>> metadata_;  // guarded by mutex_
    std::map<int, std::string> currentUris_;
    std::thread thread_;

    struct Pending {
        std::chrono::steady_clock::time_point due;
        int i;
        std::string local;
        std::string address;
        int port;
    };
    std::condition_variable pendingWake_;
    std::vector<Pending> pending_;  // guarded by mutex_
    bool stopping_ = false;         // guarded by mutex_
    std::thread later_;
    std::minstd_rand random_{std::random_device{}()};  // Serve's thread only
};

}  // namespace vantrel::testing
