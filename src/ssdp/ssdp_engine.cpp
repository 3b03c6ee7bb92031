#include "ssdp/ssdp_engine.h"

#include "ssdp/ssdp_messages.h"
#include "support/placeholders.h"

namespace vantrel {

bool SsdpEngine::Start(Hooks hooks) {
    Stop();
    hooks_ = std::move(hooks);
    if (!socket_.Open({}, ssdp::kPort, false, true, std::string(ssdp::kMulticastGroup))) {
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

std::string SsdpEngine::SearchReply(const std::string& hostPort) {
    PlaceholderOptions exact;
    exact.caseSensitive = true;
    return ReplacePlaceholders(ssdp::kSearchReplyTemplate, {{"[ip]", hostPort}}, exact);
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
        if (text.find("M-SEARCH") != std::string::npos && hooks_.isRendererRunning &&
            hooks_.isRendererRunning()) {
            datagram.data = std::move(text);
            Answer(datagram);
            continue;
        }
        if (hooks_.onDatagram) hooks_.onDatagram(text);
    }
}

void SsdpEngine::Answer(const UdpMulticastSocket::Datagram& search) {
    const std::string local =
        hooks_.pickLocalAddress ? hooks_.pickLocalAddress(search.senderAddress) : std::string();
    if (local.empty()) return;  // no address to offer: better no answer than a wrong one
    const std::string hostPort =
        local + ":" + std::to_string(hooks_.rendererPort ? hooks_.rendererPort() : 0);
    if (hooks_.onRendererHostPort) hooks_.onRendererHostPort(hostPort);
    socket_.SendTo(SearchReply(hostPort), search.senderAddress, search.senderPort);
}

}  // namespace vantrel
