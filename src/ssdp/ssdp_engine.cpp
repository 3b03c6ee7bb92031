#include "ssdp/ssdp_engine.h"

#include "ssdp/header_map.h"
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

std::string SsdpEngine::SearchReply(const std::string& hostPort, const std::string& st,
                                    const std::string& usn) {
    PlaceholderOptions exact;
    exact.caseSensitive = true;
    return ReplacePlaceholders(
        ssdp::kSearchReplyTemplate,
        {{"ST: upnp:rootdevice\r\n", "ST: " + st + "\r\n"},
         {"USN: uuid:KMTZKMTZKMTZ::upnp:rootdevice\r\n", "USN: " + usn + "\r\n"},
         {"[ip]", hostPort}},
        exact);
}

std::vector<std::pair<std::string, std::string>> SsdpEngine::SearchMatches(
    const std::string& target) {
    const std::string uuid(ssdp::kRendererUuid);
    std::vector<std::string> typed{std::string(ssdp::kRendererDeviceType)};
    for (std::string_view service : ssdp::kRendererServiceTypes) typed.emplace_back(service);
    std::vector<std::pair<std::string, std::string>> matches;
    if (target == "ssdp:all") {
        matches.emplace_back(ssdp::kRootDevice, uuid + "::" + std::string(ssdp::kRootDevice));
        matches.emplace_back(uuid, uuid);
        for (const std::string& type : typed) matches.emplace_back(type, uuid + "::" + type);
    } else if (target == uuid) {
        matches.emplace_back(target, uuid);
    } else {
        for (const std::string& type : typed) {
            if (target == type) matches.emplace_back(target, uuid + "::" + target);
        }
    }
    return matches;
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
        if (hooks_.onDatagram) hooks_.onDatagram(text, datagram.senderAddress);
    }
}

void SsdpEngine::Answer(const UdpMulticastSocket::Datagram& search) {
    const std::string local =
        hooks_.pickLocalAddress ? hooks_.pickLocalAddress(search.senderAddress) : std::string();
    if (local.empty()) return;  // no address to offer: better no answer than a wrong one
    const std::string hostPort =
        local + ":" + std::to_string(hooks_.rendererPort ? hooks_.rendererPort() : 0);
    if (hooks_.onRendererHostPort) hooks_.onRendererHostPort(hostPort);
    // Controllers built on Platinum and async_upnp_client discard answers
    // whose ST is not the one they searched for: answer each target they
    // may name with its own ST and USN. upnp:rootdevice and targets that are
    // not ours keep the fixed answer.
    HeaderMap headers;
    headers.Parse(search.data);
    const auto matches = SearchMatches(headers.Get("ST"));
    if (matches.empty()) {
        socket_.SendTo(SearchReply(hostPort), search.senderAddress, search.senderPort);
        return;
    }
    for (const auto& [st, usn] : matches) {
        socket_.SendTo(SearchReply(hostPort, st, usn), search.senderAddress, search.senderPort);
    }
}

}  // namespace vantrel
