/*
 * Chooses a DLNA profile name from a MIME type and the probed codecs, and builds the
 * contentFeatures string that carries a profile with seek and conversion fields. DlnaProfileFor's
 * result is what DlnaContentFeatures takes as its profile.
 */
#include "media/dlna_features.h"

namespace vantrel {
namespace {

// Either side past 720×576 counts as HD: 1280×720 is HD by its width, 720×576 is SD, and a missing
// video stream is never HD.
bool IsHd(const MediaStream* video) {
    return video && (video->width > 720 || video->height > 576);
}

}  // namespace

// Only exact MIME and codec pairs match, and the first match wins. Any other combination gets the
// empty profile.
std::string DlnaProfileFor(const std::string& mimeType, const ProbedMedia& media) {
    const MediaStream* video = media.First(MediaStream::Kind::Video);
    const MediaStream* audio = media.First(MediaStream::Kind::Audio);
    const std::string videoCodec = video ? video->codec : "";
    const std::string audioCodec = audio ? audio->codec : "";
    if (mimeType == "video/mp2t" && videoCodec == "h264" && audioCodec == "aac")
        return IsHd(video) ? "AVC_TS_MP_HD_AAC_MULT5_ISO" : "AVC_TS_MP_SD_AAC_MULT5_ISO";
    if (mimeType == "video/mp2t" && videoCodec == "h264" && audioCodec == "ac3")
        return IsHd(video) ? "AVC_TS_MP_HD_AC3_ISO" : "AVC_TS_MP_SD_AC3_ISO";
    if (mimeType == "video/mp4" && videoCodec == "h264" && audioCodec == "aac")
        return IsHd(video) ? "AVC_MP4_HP_HD_AAC" : "AVC_MP4_MP_SD_AAC_MULT5";
    if (mimeType == "audio/mpeg" && !video && audioCodec == "mp3") return "MP3";
    if (mimeType == "audio/mp4" && !video && audioCodec == "aac") return "AAC_ISO_320";
    return {};
}

std::string DlnaContentFeatures(const std::string& profile, DlnaSeek seek, bool converted) {
    std::string features;
    // With no profile the string starts at DLNA.ORG_OP, so no profile is claimed.
    if (!profile.empty()) features = "DLNA.ORG_PN=" + profile + ";";
    const char* operations = seek == DlnaSeek::Bytes ? "01" : seek == DlnaSeek::Time ? "10" : "00";
    features += std::string("DLNA.ORG_OP=") + operations +
                ";DLNA.ORG_CI=" + (converted ? "1" : "0") +
                ";DLNA.ORG_FLAGS=01700000000000000000000000000000";
    return features;
}

}  // namespace vantrel
