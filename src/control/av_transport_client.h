#pragma once

#include <string>

#include "control/service_client.h"
#include "support/transport_state.h"

namespace vantrel {

inline constexpr const char* kAvTransportType = "urn:schemas-upnp-org:service:AVTransport:1";

// The AVTransport service of one renderer, instance 0.
class AvTransportClient {
public:
    explicit AvTransportClient(const DeviceRecord& renderer,
                               const std::atomic<bool>* cancel = nullptr)
        : service_(FindService(renderer, kAvTransportType), kAvTransportType, cancel) {}

    ActionResult<ActionDone> SetAVTransportURI(const std::string& uri,
                                               const std::string& metadata) const;
    // The item to play when the current one ends, without a gap on
    // renderers that prepare it (gmediarender, Rygel).
    ActionResult<ActionDone> SetNextAVTransportURI(const std::string& uri,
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
