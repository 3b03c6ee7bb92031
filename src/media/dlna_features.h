#pragma once

#include <string>

#include "media/media_probe.h"

namespace vantrel {

// How a renderer may seek in what it is given.
enum class DlnaSeek {
    None,
    Bytes,  // Range requests (a file, a server that takes them)
    Time,   // TimeSeekRange.dlna.org (a stream made while it is sent)
};

// The DLNA profile name of media of type `mimeType` holding `media`'s
// codecs and size ("AVC_TS_HD_50_AC3_ISO"-like names some TVs want before
// they play), or empty when none fits (then none is claimed).
std::string DlnaProfileFor(const std::string& mimeType, const ProbedMedia& media);

// The fourth field of a protocolInfo and the contentFeatures.dlna.org
// header: profile (when any), operations, conversion and flags
// (streaming transfer, background, connection stall, DLNA 1.5).
std::string DlnaContentFeatures(const std::string& profile, DlnaSeek seek, bool converted);

}  // namespace vantrel
