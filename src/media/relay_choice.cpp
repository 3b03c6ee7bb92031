/*
 * Decides how probed media reaches a renderer: directly, passed through the relay, remuxed or
 * transcoded, judged against the renderer's Sink list. ChooseRelay tests the first video and first
 * audio stream for codecs the renderer plays. It tests the container's MIME type against the list
 * and picks MPEG-TS or MP4 as the relay's container. It then applies forcing, burned-in subtitles
 * and container fit, and finally fills in the plan's MIME type, wording and detail text. Without a
 * Sink list, every codec and container counts as accepted.
 */
#include "media/relay_choice.h"

#include <algorithm>
#include <cctype>

#include "control/sink_protocols.h"
#include "platform/text_search.h"

namespace vantrel {
namespace {

constexpr Words kPassedThrough{"经中转 ", "Relayed "};
constexpr Words kRemuxed{"已转封装 ", "Remuxed "};
constexpr Words kTranscoded{"已转码 ", "Transcoded "};

constexpr const char* kTs = "video/mp2t";
constexpr const char* kMp4 = "video/mp4";

// A substring match, so it finds any one part of a comma-separated container name.
bool Has(const std::string& container, std::string_view name) {
    return container.find(name) != std::string::npos;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// What a user calls the container: "MKV", "MP4", "HLS".
std::string ContainerLabel(const std::string& container) {
    // The first match wins, so the order of these checks decides the label for a name that
    // contains several of these words.
    if (Has(container, "matroska")) return "MKV";
    if (Has(container, "mp4")) return "MP4";
    if (Has(container, "mpegts")) return "TS";
    if (Has(container, "hls")) return "HLS";
    if (Has(container, "flv")) return "FLV";
    if (Has(container, "avi")) return "AVI";
    if (Has(container, "ogg")) return "OGG";
    // An unknown container shows its first comma-separated name in upper case; for example, "wav"
    // gives "WAV".
    return Upper(container.substr(0, container.find(',')));
}

std::string CodecLabel(const std::string& codec) {
    if (codec == "h264") return "H.264";
    if (codec == "hevc") return "HEVC";
    if (codec == "mpeg4") return "MPEG-4";
    return Upper(codec);
}

// The words a DLNA profile or MIME type in a Sink list uses for a codec.
std::vector<std::string_view> SinkWordsFor(const std::string& codec) {
    // A codec not listed here gets no words, so only the common list in Playable or a catch-all
    // entry can make it playable.
    if (codec == "hevc") return {"hevc", "h265"};
    if (codec == "mpeg4") return {"mpeg4_p2"};
    if (codec == "vp9") return {"vp9"};
    if (codec == "av1") return {"av1"};
    if (codec == "opus") return {"opus"};
    if (codec == "flac") return {"flac"};
    if (codec == "eac3") return {"eac3", "e-ac3"};
    if (codec == "dts") return {"dts"};
    if (codec == "vorbis") return {"vorbis"};
    if (codec == "wmv3" || codec == "vc1") return {"wmv", "vc1"};
    if (codec == "wmav2") return {"wma"};
    return {};
}

bool Playable(const MediaStream& stream, const std::optional<std::vector<std::string>>& sink) {
    // LPCM (what WAV holds) is every DLNA renderer's mandatory audio.
    static const std::vector<std::string> everywhere = {
        "h264", "mpeg2video", "aac", "mp3", "ac3", "mp2", "pcm_s16le", "pcm_s16be"};
    if (std::find(everywhere.begin(), everywhere.end(), stream.codec) != everywhere.end())
        return true;
    // With no Sink list, every stream is treated as playable, so a missing list never causes a
    // transcode.
    if (!sink) return true;  // the renderer did not say: as a push without a probe
    for (const std::string& entry : *sink) {
        // Entries are lower-cased first, and a word may match anywhere in an entry, whether in its
        // profile or its MIME type.
        const std::string lower = AsciiLower(entry);
        if (lower == "http-get:*:*:*") return true;  // says it takes everything
        for (const std::string_view word : SinkWordsFor(stream.codec))
            if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

// Whether ffmpeg can copy a stream of `codec` into the relay's container:
// MPEG-TS carries only the broadcast codecs (no FLAC, Vorbis or PCM), MP4
// a few more.
bool FitsContainer(const std::string& codec, const std::string& target) {
    static const std::vector<std::string> ts = {"h264",  "hevc", "mpeg2video", "mpeg1video",
                                                "mpeg4", "aac",  "mp3",        "mp2",
                                                "ac3",   "eac3", "opus",       "dts"};
    static const std::vector<std::string> mp4 = {"h264", "hevc", "mpeg4", "av1",  "vp9",  "aac",
                                                 "mp3",  "ac3",  "eac3",  "opus", "flac", "alac"};
    // Any target other than the TS MIME type is checked against the MP4 list.
    const std::vector<std::string>& fits = target == kTs ? ts : mp4;
    return std::find(fits.begin(), fits.end(), codec) != fits.end();
}

}  // namespace

std::string ContainerMimeType(const ProbedMedia& media) {
    const std::string& container = media.container;
    const bool video = media.First(MediaStream::Kind::Video) != nullptr;
    if (Has(container, "hls")) return "application/vnd.apple.mpegurl";
    if (Has(container, "matroska")) return video ? "video/x-matroska" : "audio/x-matroska";
    if (Has(container, "mp4")) return video ? kMp4 : "audio/mp4";
    if (Has(container, "mpegts")) return kTs;
    if (Has(container, "flv")) return "video/x-flv";
    if (Has(container, "avi")) return "video/x-msvideo";
    if (Has(container, "ogg")) return video ? "video/ogg" : "audio/ogg";
    if (Has(container, "flac")) return "audio/flac";
    if (Has(container, "mp3")) return "audio/mpeg";
    if (Has(container, "wav")) return "audio/wav";
    return "application/octet-stream";
}

RelayPlan ChooseRelay(const RelayInput& input) {
    RelayPlan plan;
    const ProbedMedia& media = input.media;
    const MediaStream* video = media.First(MediaStream::Kind::Video);
    const MediaStream* audio = media.First(MediaStream::Kind::Audio);
    plan.transcodeVideo = video && !Playable(*video, input.sink);
    plan.transcodeAudio = audio && !Playable(*audio, input.sink);
    const std::string mime = ContainerMimeType(media);
    const bool containerTaken = !input.sink || SinkAccepts(*input.sink, mime);
    // A remux or transcode goes into MPEG-TS, or MP4 for one that lacks TS.
    const std::string target =
        input.sink && !SinkAccepts(*input.sink, kTs) && SinkAccepts(*input.sink, kMp4) ? kMp4 : kTs;

    // Precedence is: a codec the renderer lacks means Transcode, an unaccepted container means
    // Remux, and a remote source over HTTPS or needing headers means PassThrough; otherwise
    // Direct. The target is MP4 only when a Sink list names MP4 but not TS.
    RelayStep step = RelayStep::Direct;
    if (plan.transcodeVideo || plan.transcodeAudio) {
        step = RelayStep::Transcode;
    } else if (!containerTaken) {
        step = RelayStep::Remux;
    } else if (input.remote && (input.https || input.needsHeaders)) {
        step = RelayStep::PassThrough;
    }
    // A forced step replaces this choice, but burned-in subtitles and the container check below
    // can still turn it into Transcode.
    if (input.forced) step = *input.forced;
    // Subtitles drawn into the picture need the video re-encoded.
    if (input.burnSubtitle && video) {
        step = RelayStep::Transcode;
        plan.transcodeVideo = true;
    }
    // A stream copied into the relay's container must fit it (FLAC or PCM
    // in MPEG-TS does not): such a stream is re-encoded, and a remux
    // becomes a transcode of that stream.
    if (step == RelayStep::Remux || step == RelayStep::Transcode) {
        const bool videoMisfits = video && !FitsContainer(video->codec, target);
        const bool audioMisfits = audio && !FitsContainer(audio->codec, target);
        if (videoMisfits || audioMisfits) {
            // A forced Remux may carry codec flags set above; they are cleared so that only
            // misfitting streams are re-encoded. For example, MKV with H.264 and FLAC that the
            // renderer plays, but in a container it refuses: the remux target is TS, FLAC does not
            // fit it, and only the audio is transcoded.
            if (step == RelayStep::Remux) plan.transcodeVideo = plan.transcodeAudio = false;
            plan.transcodeVideo = plan.transcodeVideo || videoMisfits;
            plan.transcodeAudio = plan.transcodeAudio || audioMisfits;
            step = RelayStep::Transcode;
        }
    }
    plan.step = step;
    switch (step) {
        case RelayStep::Direct:
            plan.mimeType = mime;
            // Direct and PassThrough hand the source over as it is, so any transcode flags set by
            // forcing or subtitles are dropped.
            plan.transcodeVideo = plan.transcodeAudio = false;
            break;
        case RelayStep::PassThrough:
            plan.mimeType = mime;
            plan.transcodeVideo = plan.transcodeAudio = false;
            plan.done = kPassedThrough;
            // HTTPS sources are labelled by the scheme change; otherwise by the container name.
            plan.detail = input.https ? "HTTPS→HTTP" : ContainerLabel(media.container);
            break;
        case RelayStep::Remux:
            plan.mimeType = target;
            plan.transcodeVideo = plan.transcodeAudio = false;
            plan.done = kRemuxed;
            plan.detail =
                ContainerLabel(media.container) + "→" + (target == std::string(kTs) ? "TS" : "MP4");
            break;
        case RelayStep::Transcode: {
            plan.mimeType = target;
            plan.done = kTranscoded;
            // Forced without a codec that needs it: the video is re-encoded.
            if (!plan.transcodeVideo && !plan.transcodeAudio) {
                // Audio is re-encoded in this case only when there is no video stream.
                plan.transcodeVideo = video != nullptr;
                plan.transcodeAudio = video == nullptr && audio != nullptr;
            }
            std::vector<std::string> changes;
            // The detail names the output codecs: for example, HEVC video with FLAC audio becomes
            // "HEVC→H.264 FLAC→AAC", joined by a space.
            if (plan.transcodeVideo && video)
                changes.push_back(CodecLabel(video->codec) + "→H.264");
            if (plan.transcodeAudio && audio) changes.push_back(CodecLabel(audio->codec) + "→AAC");
            for (const std::string& change : changes)
                plan.detail += (plan.detail.empty() ? "" : " ") + change;
            break;
        }
    }
    return plan;
}

}  // namespace vantrel
