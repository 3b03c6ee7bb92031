/*
 * Runs one thread that multicasts NOTIFY messages for a device on each local address. Start opens
 * the socket and launches Run. NetworkChanged and AnnounceOn set networkChanged_ under mutex_ and
 * wake the thread. Stop clears running_, wakes and joins the thread, then closes the socket. Each
 * pass of Run compares the current addresses with those announced: it sends byebye on lost ones,
 * three paced alive rounds on gained ones, and otherwise one alive round when the minute is up.
 */
#include "ssdp/ssdp_announcer.h"

#include "platform/local_addresses.h"
#include "platform/network_interfaces.h"
#include "ssdp/ssdp_messages.h"

#include <algorithm>

namespace vantrel {
namespace {

// Slept after each alive datagram only; byebye rounds are sent unpaced.
constexpr auto kMessageGap = std::chrono::milliseconds(20);  // ten per 200 ms
constexpr auto kBurstGap = std::chrono::milliseconds(300);

// The entries of `from` that `other` does not hold.
std::vector<std::string> Without(const std::vector<std::string>& from,
                                 const std::vector<std::string>& other) {
    std::vector<std::string> rest;
    for (const std::string& address : from)
        if (std::find(other.begin(), other.end(), address) == other.end()) rest.push_back(address);
    return rest;
}
// Time between regular alive rounds while no address is gained.
constexpr auto kReannounce = std::chrono::seconds(60);

}  // namespace

std::vector<std::string> SsdpAnnouncer::Messages(const AdvertisedDevice& device, bool alive,
                                                 const std::string& address) {
    const std::string hostPort = address + ":" + std::to_string(device.port);
    std::vector<std::string> messages;
    for (const SsdpTarget& target : AdvertisedTargets(device)) {
        messages.push_back(alive ? ssdp::NotifyAlive(hostPort, target.type, target.usn)
                                 : ssdp::NotifyByebye(target.type, target.usn));
    }
    return messages;
}

bool SsdpAnnouncer::Start(AdvertisedDevice device) {
    // Ending any previous thread first keeps Run from reading device_ while it is replaced.
    Stop();
    if (!socket_.Open({}, 0)) return false;
    device_ = std::move(device);
    {
        std::lock_guard lock(mutex_);
        running_ = true;
        networkChanged_ = false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SsdpAnnouncer::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Nothing to stop. Start and the destructor also call Stop, so a second call must do
        // nothing.
        if (!running_ && !thread_.joinable()) return;
        running_ = false;
    }
    wake_.notify_all();
    // The join waits for Run's final byebye round, which still needs the socket, so the socket
    // closes only afterwards.
    if (thread_.joinable()) thread_.join();
    socket_.Close();
}

void SsdpAnnouncer::NetworkChanged() {
    {
        std::lock_guard lock(mutex_);
        networkChanged_ = true;
    }
    wake_.notify_all();
}

void SsdpAnnouncer::AnnounceOn(std::string interfaceName) {
    {
        std::lock_guard lock(mutex_);
        interface_ = std::move(interfaceName);
        networkChanged_ = true;
    }
    wake_.notify_all();
}

std::vector<std::string> SsdpAnnouncer::Addresses() {
    std::string chosen;
    {
        std::lock_guard lock(mutex_);
        chosen = interface_;
    }
    // The name is copied out under the lock, so the interface listing runs without holding it.
    if (chosen.empty()) return GetLocalAddresses();
    std::vector<std::string> addresses;
    // Each up interface of the chosen name adds its address. A name that matches nothing gives no
    // addresses, so Run says byebye on every address announced before.
    for (NetworkInterface& interface : ListNetworkInterfaces())
        if (interface.up && interface.name == chosen)
            addresses.push_back(std::move(interface.address));
    return addresses;
}

bool SsdpAnnouncer::Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // wait_for returns true once running_ is false; inverting it makes a stop during any pause end
    // the round at once.
    return !wake_.wait_for(lock, duration, [this] { return !running_; });
}

void SsdpAnnouncer::Round(bool alive, const std::vector<std::string>& addresses) {
    for (const std::string& address : addresses) {
        // An address the socket cannot send from is skipped for this round.
        if (!socket_.SetMulticastInterface(address)) continue;
        for (const std::string& message : Messages(device_, alive, address)) {
            socket_.SendTo(message, std::string(ssdp::kMulticastGroup), ssdp::kPort);
            // A stop ends an alive round midway; Run then leaves its loop and sends byebye.
            if (alive && !Pause(kMessageGap)) return;
        }
    }
}

void SsdpAnnouncer::Run() {
    std::vector<std::string> announced;
    // The first regular round comes a minute after start; the start itself is covered by the
    // gained burst, since announced begins empty.
    auto nextRound = std::chrono::steady_clock::now() + kReannounce;
    for (;;) {
        const std::vector<std::string> addresses = Addresses();
        // An address that went: its network may still hear a byebye (a
        // second address on the same card), else the send fails quietly.
        Round(false, Without(announced, addresses));
        // Gained is taken before announced is replaced, and each listed address then counts as
        // announced even when its sends failed.
        const std::vector<std::string> gained = Without(addresses, announced);
        announced = addresses;
        if (!gained.empty()) {
            // Three rounds 300 ms apart; a stop between them ends the burst.
            for (int round = 0; round < 3; ++round) {
                Round(true, gained);
                if (!Pause(kBurstGap)) break;
            }
        } else if (std::chrono::steady_clock::now() >= nextRound) {
            Round(true, addresses);
            nextRound = std::chrono::steady_clock::now() + kReannounce;
        }
        // Nothing wakes the thread until the next round or a change.
        std::unique_lock lock(mutex_);
        // Sleeps until nextRound, a stop or a change. A change flagged while a round ran is
        // already set, so the predicate returns at once and the change is not missed.
        wake_.wait_until(lock, nextRound, [this] { return !running_ || networkChanged_; });
        if (!running_) break;
        // Cleared under the lock before the next listing, so a change flagged after this point
        // wakes another pass.
        networkChanged_ = false;
    }
    // The lock was released when the loop exited. Pause is never called for byebye, so the cleared
    // running_ does not cut this round short.
    Round(false, announced);  // byebye, unpaced: the program is going
}

}  // namespace vantrel
