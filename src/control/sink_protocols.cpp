/*
 * Caches each renderer's ConnectionManager Sink list by uuid and matches MIME types against such
 * lists. SinkOf checks the map under the mutex, asks the renderer with the lock released, then
 * stores the answer, so two threads may both ask about one uuid and the later list stands.
 * SinkAccepts reads each protocolInfo entry's protocol and content format, folding type aliases to
 * one name on both sides before comparing.
 */
#include "control/sink_protocols.h"

#include "control/connection_manager_client.h"
#include "platform/text_search.h"

namespace vantrel {

std::optional<std::vector<std::string>> SinkProtocolCache::SinkOf(const DeviceRecord& renderer,
                                                                  const std::atomic<bool>* cancel) {
    {
        std::lock_guard lock(mutex_);
        const auto known = sinks_.find(renderer.uuid);
        if (known != sinks_.end()) return known->second;
    }
    // Neither a renderer without ConnectionManager nor a failed call stores anything, so the next
    // call asks again.
    if (!FindService(renderer, kConnectionManagerType).found) return std::nullopt;
    const ActionResult<ProtocolInfo> info =
        ConnectionManagerClient(renderer, cancel).GetProtocolInfo();
    if (!info) return std::nullopt;
    std::lock_guard lock(mutex_);
    sinks_[renderer.uuid] = info->sink;
    return info->sink;
}

namespace {

// One name for the types renderers list under several: gmediarender and
// Rygel list "audio/x-wav" for WAV, many TVs "video/mpeg" or
// "video/vnd.dlna.mpeg-tts" for MPEG-TS, players "audio/mp3", "video/mkv".
std::string CanonicalType(std::string type) {
    // Drops parameters, so "audio/L16;rate=44100" becomes "audio/L16"; with no ';', find gives
    // npos and substr keeps the whole text.
    type = type.substr(0, type.find(';'));  // "audio/L16;rate=44100" names its parameters
    static const std::vector<std::pair<std::string_view, std::string_view>> aliases = {
        {"audio/x-wav", "audio/wav"},
        {"audio/wave", "audio/wav"},
        {"audio/vnd.wave", "audio/wav"},
        {"audio/mp3", "audio/mpeg"},
        {"audio/x-mp3", "audio/mpeg"},
        {"audio/mpeg3", "audio/mpeg"},
        {"video/vnd.dlna.mpeg-tts", "video/mp2t"},
        {"video/mpegts", "video/mp2t"},
        {"video/mkv", "video/x-matroska"},
        {"video/x-mkv", "video/x-matroska"},
        {"audio/x-flac", "audio/flac"},
        {"audio/x-m4a", "audio/mp4"},
        {"audio/m4a", "audio/mp4"},
        {"application/x-mpegurl", "application/vnd.apple.mpegurl"},
        {"audio/mpegurl", "application/vnd.apple.mpegurl"},
        {"audio/x-mpegurl", "application/vnd.apple.mpegurl"},
        {"video/flv", "video/x-flv"},
        {"video/avi", "video/x-msvideo"},
    };
    for (const auto& [alias, canonical] : aliases)
        if (type == alias) return std::string(canonical);
    return type;
}

}  // namespace

bool SinkAccepts(const std::vector<std::string>& sink, const std::string& mimeType) {
    // An empty or "*" type is accepted even by an empty Sink list.
    if (mimeType == "*" || mimeType.empty()) return true;
    const std::string wanted = CanonicalType(AsciiLower(mimeType));
    for (const std::string& entry : sink) {
        // protocol:network:contentFormat:additionalInfo
        const size_t first = entry.find(':');
        const size_t second = entry.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string protocol = AsciiLower(entry.substr(0, first));
        if (protocol != "http-get" && protocol != "*") continue;
        // Without a third ':', third is npos, the length wraps to a huge value and substr takes
        // the rest; "http-get:*:video/mp4:*" and "http-get:*:video/mp4" both give "video/mp4".
        const size_t third = entry.find(':', second + 1);
        const std::string format =
            CanonicalType(AsciiLower(entry.substr(second + 1, third - second - 1)));
        // A "*" format in the list accepts any type.
        if (format == "*" || format == wanted) return true;
    }
    return false;
}

}  // namespace vantrel
