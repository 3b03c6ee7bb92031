#pragma once

#include "control/service_client.h"

namespace vantrel {

inline constexpr const char* kRenderingControlType =
    "urn:schemas-upnp-org:service:RenderingControl:1";

// The RenderingControl service of one renderer, instance 0, channel Master.
class RenderingControlClient {
public:
    explicit RenderingControlClient(const DeviceRecord& renderer,
                                    const std::atomic<bool>* cancel = nullptr)
        : service_(FindService(renderer, kRenderingControlType), kRenderingControlType, cancel) {}

    // 0 to 100 on most renderers; an answer that is no number fails with
    // the HTTP status 200 and no fault.
    ActionResult<int> GetVolume() const;
    ActionResult<ActionDone> SetVolume(int volume) const;
    ActionResult<bool> GetMute() const;
    ActionResult<ActionDone> SetMute(bool mute) const;

private:
    ServiceClient service_;
};

}  // namespace vantrel
