#include "ssdp/ssdp_engine.h"

#include "ssdp/header_map.h"
#include "ssdp/local_addresses.h"
#include "ssdp/ssdp_messages.h"

namespace vantrel {
namespace {

// When the follow-up searches go out after the first: soon, so that a device
// that honours MX 1 is listed within about a second, and once more, so that
// one lost datagram on Wi-Fi costs nothing.
constexpr std::chrono::milliseconds kFollowUpDelays[] = {std::chrono::milliseconds(100),
                                                         std::chrono::milliseconds(600)};

}  // namespace

bool SsdpEngine::Start(Hooks hooks) {
    Stop();
    hooks_ = std::move(hooks);
    if (!socket_.Open({}, ssdp::kPort, true, std::string(ssdp::kMulticastGroup))) {
        return false;
    }
    thread_ = std::thread([this] { ReceiveLoop(); });
    {
        std::lock_guard lock(searchMutex_);
        searching_ = true;
    }
    searcher_ = std::thread([this] { SearchLoop(); });
    return true;
}

bool SsdpEngine::Multicast(const std::vector<std::string>& datagrams) {
    const std::string group(ssdp::kMulticastGroup);
    std::lock_guard lock(sendMutex_);
    // A search out of the default route's interface only never reaches the
    // home network while a VPN holds that route, or behind a second card.
    std::vector<std::string> interfaces = GetMulticastInterfaceAddresses();
    if (interfaces.empty()) interfaces.emplace_back("0.0.0.0");  // the default one
    bool sent = false;
    for (const std::string& address : interfaces) {
        if (!socket_.SetMulticastInterface(address)) continue;
        for (const std::string& datagram : datagrams)
            sent = socket_.SendTo(datagram, group, ssdp::kPort) || sent;
    }
    return sent;
}

bool SsdpEngine::SendSearch() {
    const bool sent = Multicast({std::string(ssdp::kSearchRequest)});
    {
        std::lock_guard lock(searchMutex_);
        if (!searching_) return sent;
        const auto now = std::chrono::steady_clock::now();
        followUps_.clear();  // a new search starts the follow-ups over
        for (const auto delay : kFollowUpDelays) followUps_.push_back(now + delay);
    }
    searchWake_.notify_all();
    return sent;
}

void SsdpEngine::SearchLoop() {
    std::unique_lock lock(searchMutex_);
    while (searching_) {
        if (followUps_.empty()) {
            searchWake_.wait(lock);
            continue;
        }
        const auto due = followUps_.front();
        if (std::chrono::steady_clock::now() < due) {
            searchWake_.wait_until(lock, due);
            continue;
        }
        followUps_.pop_front();
        lock.unlock();
        std::vector<std::string> searches;
        for (std::string_view target : ssdp::kFollowUpSearchTargets)
            searches.push_back(ssdp::FollowUpSearch(target));
        Multicast(searches);
        lock.lock();
    }
}

void SsdpEngine::Stop() {
    {
        std::lock_guard lock(searchMutex_);
        searching_ = false;
        followUps_.clear();
    }
    searchWake_.notify_all();
    if (searcher_.joinable()) searcher_.join();
    socket_.Close();
    if (thread_.joinable()) thread_.join();
}

std::vector<SsdpTarget> SsdpEngine::SearchMatches(const AdvertisedDevice& device,
                                                  const std::string& target) {
    std::vector<SsdpTarget> targets = AdvertisedTargets(device);
    if (target == "ssdp:all") return targets;
    for (SsdpTarget& candidate : targets) {
        if (candidate.type == target) return {std::move(candidate)};
    }
    return {std::move(targets.front())};  // upnp:rootdevice
}

void SsdpEngine::ReceiveLoop() {
    using Status = UdpMulticastSocket::Datagram::Status;
    for (;;) {
        UdpMulticastSocket::Datagram datagram = socket_.Receive(UdpMulticastSocket::kNoTimeout);
        if (datagram.status == Status::Closed) return;
        // An empty, oversized or unreadable datagram costs only itself.
        if (datagram.status != Status::Received) continue;
        std::string text = std::move(datagram.data);
        text.resize(std::min(text.size(), text.find('\0')));
        if (text.find("M-SEARCH") != std::string::npos && hooks_.advertised) {
            if (const std::optional<AdvertisedDevice> device = hooks_.advertised()) {
                datagram.data = std::move(text);
                Answer(datagram, *device);
                continue;
            }
        }
        if (hooks_.onDatagram) hooks_.onDatagram(text, datagram.senderAddress);
    }
}

void SsdpEngine::Answer(const UdpMulticastSocket::Datagram& search,
                        const AdvertisedDevice& device) {
    const std::string local =
        hooks_.pickLocalAddress ? hooks_.pickLocalAddress(search.senderAddress) : std::string();
    if (local.empty()) return;  // no address to offer: better no answer than a wrong one
    const std::string hostPort = local + ":" + std::to_string(device.port);
    if (hooks_.onAnswered) hooks_.onAnswered(hostPort);
    // Controllers built on Platinum and async_upnp_client discard answers
    // whose ST is not the one they searched for: answer each target they
    // may name with its own ST and USN.
    HeaderMap headers;
    headers.Parse(search.data);
    for (const SsdpTarget& target : SearchMatches(device, headers.Get("ST"))) {
        socket_.SendTo(ssdp::SearchReply(hostPort, target.type, target.usn), search.senderAddress,
                       search.senderPort);
    }
}

}  // namespace vantrel
