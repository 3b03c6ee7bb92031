#pragma once

#include <string>

#include "control/service_client.h"

namespace vantrel {

inline constexpr const char* kAvTransportType = "urn:schemas-upnp-org:service:AVTransport:1";

// GetTransportInfo: "PLAYING", "PAUSED_PLAYBACK", "STOPPED", "TRANSITIONING",
// "NO_MEDIA_PRESENT", ...
struct TransportInfo {
    std::string state;
    std::string status;
    std::string speed;
};

// GetPositionInfo; times as the renderer writes them ("0:01:02").
struct PositionInfo {
    std::string track;
    std::string trackDuration;
    std::string trackMetaData;
    std::string trackUri;
    std::string relativeTime;
    std::string absoluteTime;
};

// GetMediaInfo.
struct MediaInfo {
    std::string trackCount;
    std::string mediaDuration;
    std::string currentUri;
    std::string currentUriMetaData;
    std::string playMedium;
};

// The AVTransport service of one renderer, instance 0.
class AvTransportClient {
public:
    explicit AvTransportClient(const DeviceRecord& renderer,
                               const std::atomic<bool>* cancel = nullptr)
        : service_(FindService(renderer, kAvTransportType), kAvTransportType, cancel) {}

    ActionResult<ActionDone> SetAVTransportURI(const std::string& uri,
                                               const std::string& metadata) const;
    ActionResult<ActionDone> Play(const std::string& speed = "1") const;
    ActionResult<ActionDone> Pause() const;
    ActionResult<ActionDone> Stop() const;
    // `unit` "REL_TIME" with `target` "0:01:30", and the other units of the
    // AVTransport service.
    ActionResult<ActionDone> Seek(const std::string& unit, const std::string& target) const;
    ActionResult<TransportInfo> GetTransportInfo() const;
    ActionResult<PositionInfo> GetPositionInfo() const;
    ActionResult<MediaInfo> GetMediaInfo() const;

private:
    ServiceClient service_;
};

}  // namespace vantrel
