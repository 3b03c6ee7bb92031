#include "ssdp/ssdp_engine.h"

#include "ssdp/header_map.h"
#include "ssdp/ssdp_messages.h"

namespace vantrel {

bool SsdpEngine::Start(Hooks hooks) {
    Stop();
    hooks_ = std::move(hooks);
    if (!socket_.Open({}, ssdp::kPort, true, std::string(ssdp::kMulticastGroup))) {
        return false;
    }
    thread_ = std::thread([this] { ReceiveLoop(); });
    return true;
}

bool SsdpEngine::SendSearch() {
    return socket_.SendTo(std::string(ssdp::kSearchRequest), std::string(ssdp::kMulticastGroup),
                          ssdp::kPort);
}

void SsdpEngine::Stop() {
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
