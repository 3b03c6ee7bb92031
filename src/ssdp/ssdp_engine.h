#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/interface_changes.h"
#include "platform/network_interfaces.h"
#include "ssdp/advertised_device.h"
#include "ssdp/udp_multicast_socket.h"

namespace vantrel {

// The program's SSDP side on UDP port 1900 in the group 239.255.255.250:
// searches for devices, answers searches for the device it is told to
// advertise, and hands every other datagram to `onDatagram`.
//
// It follows the network as it changes: the receive thread also hears the
// kernel's link and address messages, joins the group on an interface that
// comes up (and searches out of it at once), leaves it on one that goes, and
// tells the hooks. A start without any network is no failure: the first
// interface that comes up is searched from.
//
// Threads: Start and SendSearch run on the caller's thread (the window's);
// the receive thread runs ReceiveLoop and the hooks; the search thread sends
// the follow-up searches when they are due. The engine owns both: Stop (or
// the destructor) wakes them, closes the socket and joins them.
class SsdpEngine {
public:
    // Interfaces searched from that came or went, and those searched from now.
    struct InterfaceChange {
        std::vector<NetworkInterface> gained;
        std::vector<NetworkInterface> lost;
        std::vector<NetworkInterface> now;
    };

    struct Hooks {
        // Every datagram that is not answered as a search, as text up to its
        // first zero byte (answers, announcements, other searches), with the
        // sender's IPv4 address.
        std::function<void(const std::string& text, const std::string& sender)> onDatagram;
        // The device to answer searches for now; nothing while none runs.
        std::function<std::optional<AdvertisedDevice>()> advertised;
        // Receives "address:port" of each answer's Location.
        std::function<void(const std::string& hostPort)> onAnswered;
        // The local address a searcher can reach us at.
        std::function<std::string(const std::string& peer)> pickLocalAddress;
        // Interfaces came or went; the gained ones were searched from already.
        std::function<void(const InterfaceChange& change)> onInterfacesChanged;
    };

    explicit SsdpEngine(UdpMulticastSocket& socket) : socket_(socket) {}
    ~SsdpEngine() { Stop(); }
    SsdpEngine(const SsdpEngine&) = delete;
    SsdpEngine& operator=(const SsdpEngine&) = delete;

    // Searches and listens on the interface of this name only (empty: on
    // every one that can); takes effect at the next Start.
    void ChooseInterface(std::string name) { chosenInterface_ = std::move(name); }
    const std::string& ChosenInterface() const { return chosenInterface_; }

    // Opens the socket and starts the receive thread; false (no thread) when
    // the socket cannot be opened; the socket has reported why.
    bool Start(Hooks hooks);
    // Whether a search can go out anywhere now.
    bool HasNetwork();
    // The interfaces searched from now.
    std::vector<NetworkInterface> Interfaces();
    // Multicasts the search for root devices out of every interface at once,
    // then the follow-ups (MX 1) twice within the next second. False when
    // the first search could not be sent anywhere.
    bool SendSearch();
    // Multicasts one search for `target` (MX 1) out of every interface, as
    // the follow-ups go; false when it could not be sent anywhere.
    bool SendSearchFor(std::string_view target);
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }

    // Someone else who wants to hear what the engine hears (the diagnosis):
    // every datagram the hooks get, on the receive thread. Observe returns
    // its key; once StopObserving(key) returns, the observer is never called
    // again.
    using Observer = std::function<void(const std::string& text, const std::string& sender)>;
    int Observe(Observer observer);
    void StopObserving(int key);

    // The targets of `device` that answer a search for `target`: every one
    // for ssdp:all, else the one it names; upnp:rootdevice for a target that
    // is not ours (searchers that ask for something else still learn of it).
    static std::vector<SsdpTarget> SearchMatches(const AdvertisedDevice& device,
                                                 const std::string& target);

    // How long an answer to a search with this MX header waits: a random
    // moment within MX seconds, as devices must (so that answers of many
    // devices do not arrive at once), at most limits::kMaxSearchAnswerDelay.
    static std::chrono::milliseconds AnswerDelay(std::string_view mx, std::mt19937& random);

private:
    // Follow-up searches due at one moment, out of the interfaces with these
    // addresses (none: every one).
    struct FollowUp {
        std::chrono::steady_clock::time_point due;
        std::vector<std::string> from;
    };
    // An answer waiting for its moment.
    struct PendingAnswer {
        std::chrono::steady_clock::time_point due;
        std::string address;
        uint16_t port = 0;
        std::string searchTarget;
        std::string local;  // the address of ours the searcher reaches
    };

    void ReceiveLoop();
    // Sends the follow-up searches and the answers when they are due.
    void SearchLoop();
    // Multicasts `datagrams` out of the interfaces with the addresses `from`,
    // or out of every interface searched from (none: out of the default one,
    // unless an interface was chosen); true when one went out at least once.
    bool Multicast(const std::vector<std::string>& datagrams,
                   const std::vector<std::string>& from = {});
    // The first search out of `from` (none: everywhere) and its follow-ups.
    bool Search(const std::vector<std::string>& from);
    // Lists the interfaces to search from, joins the group on those that
    // came and leaves it on those that went; what changed.
    InterfaceChange SyncInterfaces();
    // After the kernel told of a change: syncs, searches out of the gained
    // interfaces and tells the hooks.
    void FollowInterfaces();
    // Queues the answer to a search; a searcher that repeats its search
    // before the answer went out gets one answer.
    void Answer(const UdpMulticastSocket::Datagram& search);
    void SendAnswer(const PendingAnswer& answer);

    UdpMulticastSocket& socket_;
    Hooks hooks_;
    std::thread thread_;

    std::string chosenInterface_;  // set before Start
    InterfaceChanges changes_;     // used by the receive thread
    std::mutex sendMutex_;         // one multicast send (interface choice and datagram) at a time
    std::vector<NetworkInterface> interfaces_;  // guarded by sendMutex_: searched from
    std::mutex searchMutex_;
    std::condition_variable searchWake_;
    bool searching_ = false;                     // guarded by searchMutex_: the search thread runs
    std::deque<FollowUp> followUps_;             // guarded by searchMutex_, by due time
    std::vector<PendingAnswer> pendingAnswers_;  // guarded by searchMutex_
    std::mt19937 random_{std::random_device{}()};  // guarded by searchMutex_
    std::thread searcher_;

    std::mutex observersMutex_;          // held while observers run
    std::map<int, Observer> observers_;  // guarded by observersMutex_
    int nextObserver_ = 0;               // guarded by observersMutex_
};

}  // namespace vantrel
