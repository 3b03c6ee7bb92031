/*
 * Returns the address a renderer currently plays, asked with GetMediaInfo.
 */
#include "control/media_query.h"

#include "control/av_transport_client.h"

namespace vantrel {

std::string FetchCurrentMedia(const std::optional<DeviceRecord>& renderer,
                              const std::atomic<bool>* cancel) {
    if (!renderer) return {};
    const ActionResult<MediaInfo> media = AvTransportClient(*renderer, cancel).GetMediaInfo();
    // A failed action yields the same empty string as a renderer that plays nothing.
    return media ? media->currentUri : std::string();
}

}  // namespace vantrel
