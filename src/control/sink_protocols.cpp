#include "control/sink_protocols.h"

#include "control/connection_manager_client.h"
#include "platform/text_search.h"

namespace vantrel {

std::optional<std::vector<std::string>> SinkProtocolCache::SinkOf(
    const DeviceRecord& renderer, const std::atomic<bool>* cancel) {
    {
        std::lock_guard lock(mutex_);
        const auto known = sinks_.find(renderer.uuid);
        if (known != sinks_.end()) return known->second;
    }
    if (!FindService(renderer, kConnectionManagerType).found) return std::nullopt;
    const ActionResult<ProtocolInfo> info =
        ConnectionManagerClient(renderer, cancel).GetProtocolInfo();
    if (!info) return std::nullopt;
    std::lock_guard lock(mutex_);
    sinks_[renderer.uuid] = info->sink;
    return info->sink;
}

bool SinkAccepts(const std::vector<std::string>& sink, const std::string& mimeType) {
    if (mimeType == "*" || mimeType.empty()) return true;
    const std::string wanted = AsciiLower(mimeType);
    for (const std::string& entry : sink) {
        // protocol:network:contentFormat:additionalInfo
        const size_t first = entry.find(':');
        const size_t second = entry.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string protocol = AsciiLower(entry.substr(0, first));
        if (protocol != "http-get" && protocol != "*") continue;
        const size_t third = entry.find(':', second + 1);
        const std::string format = AsciiLower(entry.substr(second + 1, third - second - 1));
        if (format == "*" || format == wanted) return true;
    }
    return false;
}

}  // namespace vantrel
