#pragma once

#include <string>

namespace vantrel {

// What AVTransport's state queries say, as a control point reads them from
// a renderer and as the emulated renderer answers them.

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
    std::string nextUri;  // empty: the renderer has no next item
    std::string nextUriMetaData;
};

}  // namespace vantrel
