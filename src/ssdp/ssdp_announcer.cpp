#include "ssdp/ssdp_announcer.h"

#include "ssdp/local_addresses.h"
#include "ssdp/ssdp_messages.h"

namespace vantrel {
namespace {

constexpr auto kMessageGap = std::chrono::milliseconds(20);  // ten per 200 ms
constexpr auto kBurstGap = std::chrono::milliseconds(300);
constexpr auto kAddressCheck = std::chrono::seconds(5);
constexpr auto kReannounce = std::chrono::seconds(60);

}  // namespace

std::vector<std::string> SsdpAnnouncer::Messages(bool alive, const std::string& address, int port) {
    const std::string uuid(ssdp::kRendererUuid);
    std::vector<std::pair<std::string, std::string>> targets{
        {std::string(ssdp::kRootDevice), uuid + "::" + std::string(ssdp::kRootDevice)},
        {uuid, uuid},
        {std::string(ssdp::kRendererDeviceType),
         uuid + "::" + std::string(ssdp::kRendererDeviceType)}};
    for (std::string_view service : ssdp::kRendererServiceTypes) {
        targets.emplace_back(service, uuid + "::" + std::string(service));
    }
    std::vector<std::string> messages;
    for (const auto& [nt, usn] : targets) {
        std::string message = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n";
        if (alive) {
            message += "CACHE-CONTROL: max-age=" + std::to_string(ssdp::kMaxAgeSeconds) +
                       "\r\nLOCATION: http://" + address + ":" + std::to_string(port) +
                       "/description.xml\r\nSERVER: " + std::string(ssdp::kServerHeader) + "\r\n";
        }
        message += "NT: " + nt + "\r\nNTS: " + (alive ? "ssdp:alive" : "ssdp:byebye") +
                   "\r\nUSN: " + usn + "\r\n\r\n";
        messages.push_back(std::move(message));
    }
    return messages;
}

bool SsdpAnnouncer::Start(int port) {
    Stop();
    if (!socket_.Open({}, 0)) return false;
    port_ = port;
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
        for (const std::string& message : Messages(alive, address, port_)) {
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
