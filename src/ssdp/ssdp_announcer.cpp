#include "ssdp/ssdp_announcer.h"

#include "platform/local_addresses.h"
#include "ssdp/ssdp_messages.h"

namespace vantrel {
namespace {

constexpr auto kMessageGap = std::chrono::milliseconds(20);  // ten per 200 ms
constexpr auto kBurstGap = std::chrono::milliseconds(300);
constexpr auto kAddressCheck = std::chrono::seconds(5);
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
    Stop();
    if (!socket_.Open({}, 0)) return false;
    device_ = std::move(device);
    {
        std::lock_guard lock(mutex_);
        running_ = true;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SsdpAnnouncer::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (!running_ && !thread_.joinable()) return;
        running_ = false;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    socket_.Close();
}

bool SsdpAnnouncer::Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, duration, [this] { return !running_; });
}

void SsdpAnnouncer::Round(bool alive, const std::vector<std::string>& addresses) {
    for (const std::string& address : addresses) {
        if (!socket_.SetMulticastInterface(address)) continue;
        for (const std::string& message : Messages(device_, alive, address)) {
            socket_.SendTo(message, std::string(ssdp::kMulticastGroup), ssdp::kPort);
            if (alive && !Pause(kMessageGap)) return;
        }
    }
}

void SsdpAnnouncer::Run() {
    std::vector<std::string> announced;
    auto nextRound = std::chrono::steady_clock::now();
    for (;;) {
        const std::vector<std::string> addresses = GetLocalAddresses();
        bool burst = addresses != announced;
        if (burst || std::chrono::steady_clock::now() >= nextRound) {
            for (int round = 0; round < (burst ? 3 : 1); ++round) {
                Round(true, addresses);
                if (!Pause(kBurstGap)) break;
            }
            announced = addresses;
            nextRound = std::chrono::steady_clock::now() + kReannounce;
        }
        if (!Pause(std::chrono::duration_cast<std::chrono::milliseconds>(kAddressCheck))) break;
    }
    Round(false, announced);  // byebye, unpaced: the program is going
}

}  // namespace vantrel
