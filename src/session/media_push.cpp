#include "session/media_push.h"

#include <algorithm>
#include <thread>

#include "control/av_transport_client.h"
#include "control/playback_state.h"
#include "media/dlna_features.h"
#include "media/media_probe.h"
#include "media/subtitle_source.h"
#include "platform/text_search.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

constexpr auto kLocalProbeTimeout = 10s;
constexpr auto kRemoteProbeTimeout = 8s;
// How long a push watches the renderer start before it trusts it plays.
constexpr auto kStartWatch = 4s;
constexpr auto kStartWatchInterval = 500ms;

bool TakesEverything(const std::optional<std::vector<std::string>>& sink) {
    if (!sink) return true;
    for (const std::string& entry : *sink)
        if (entry == "http-get:*:*:*") return true;
    return false;
}

// What ffprobe says, read through the relay when the address needs our
// headers or TLS; none when it could not tell.
MediaProbe ProbeFor(const PushMedia& media, const PushOptions& options, bool https,
                    PushServices services, const std::atomic<bool>* cancel) {
    if (media.isFile) return ProbeMedia(media.value, kLocalProbeTimeout, cancel);
    if (!https && options.headers.empty())
        return ProbeMedia(media.value, kRemoteProbeTimeout, cancel);
    // The first push of the run may be the first to need the relay.
    if (!services.relay.Start()) {
        MediaProbe none;
        none.problem = "the relay server could not start";
        return none;
    }
    RelayPlan pass;
    pass.step = RelayStep::PassThrough;
    const MediaRelay::Offer offer =
        services.relay.Add({media.value, options.headers}, pass, 0, "http://127.0.0.1/");
    MediaProbe probe = ProbeMedia(offer.loopbackAddress, kRemoteProbeTimeout, cancel);
    if (!probe.info) {
        // The relay knows why better than ffprobe's "Server returned 5XX".
        if (const std::string why = services.relay.LastProblem(offer.token); !why.empty())
            probe.problem = why;
    }
    services.relay.Remove(offer.token);
    return probe;
}

// The refusals that say the renderer cannot take the media as it is given:
// 714 illegal MIME type, 716 resource not found, 701 transition not
// available (some Samsung models answer it for a format they lack).
bool RefusedForFormat(const Failure& failure) {
    if (failure.kind == Failure::Kind::StoppedAtOnce) return true;
    return failure.kind == Failure::Kind::Refused && failure.action == "SetAVTransportURI" &&
           (failure.code == 714 || failure.code == 716 || failure.code == 701);
}

std::optional<RelayStep> NextStep(RelayStep step, const PushMedia& media, const Failure& failure) {
    switch (step) {
        case RelayStep::Direct:
            // An address the renderer could not fetch may be one it can
            // fetch from us; a format it refuses needs another container.
            return !media.isFile && failure.code == 716 ? RelayStep::PassThrough : RelayStep::Remux;
        case RelayStep::PassThrough:
            return RelayStep::Remux;
        case RelayStep::Remux:
            return RelayStep::Transcode;
        case RelayStep::Transcode:
            return std::nullopt;
    }
    return std::nullopt;
}

ResourceFacts FactsFor(const RelayPlan& plan, const ProbedMedia& media, bool direct) {
    ResourceFacts facts;
    facts.mimeType = plan.mimeType;
    facts.durationSeconds = media.durationSeconds;
    if (const MediaStream* video = media.First(MediaStream::Kind::Video)) {
        facts.width = video->width;
        facts.height = video->height;
    }
    ProbedMedia delivered = media;  // what the renderer gets, for its profile
    for (MediaStream& stream : delivered.streams) {
        if (stream.kind == MediaStream::Kind::Video && plan.transcodeVideo) stream.codec = "h264";
        if (stream.kind == MediaStream::Kind::Audio && plan.transcodeAudio) stream.codec = "aac";
    }
    const std::string profile = DlnaProfileFor(plan.mimeType, delivered);
    if (direct) {
        facts.sizeBytes = media.sizeBytes;
        facts.features = DlnaContentFeatures(profile, DlnaSeek::Bytes, false);
    } else {
        facts.features = DlnaContentFeatures(
            profile, plan.step == RelayStep::PassThrough ? DlnaSeek::Bytes : DlnaSeek::Time,
            plan.step == RelayStep::Transcode);
    }
    return facts;
}

// A renderer that takes the media and then cannot play it stops within a
// few seconds (or says ERROR_OCCURRED). Watched until it plays (its position
// moves past zero), says it cannot, or the time is up; a renderer whose
// state says nothing either way is not judged.
std::optional<Failure> StoppedAtOnce(const DeviceRecord& renderer,
                                     const std::atomic<bool>* cancel) {
    const AvTransportClient transport(renderer, cancel);
    const auto start = std::chrono::steady_clock::now();
    int stoppedInARow = 0;
    while (std::chrono::steady_clock::now() - start < kStartWatch) {
        if (cancel && *cancel) return std::nullopt;
        const ActionResult<TransportInfo> info = transport.GetTransportInfo();
        if (!info) return std::nullopt;
        if (info->status == "ERROR_OCCURRED") return Failure(Failure::Kind::StoppedAtOnce);
        if (info->state == "PLAYING") {
            const ActionResult<PositionInfo> position = transport.GetPositionInfo();
            const std::optional<int> at =
                position ? ParseMediaTime(position->relativeTime) : std::nullopt;
            if (!at || *at > 0) return std::nullopt;  // plays, or cannot tell
            stoppedInARow = 0;
        } else if (info->state == "STOPPED" || info->state == "NO_MEDIA_PRESENT") {
            // Some renderers say STOPPED for a moment before they start:
            // twice in a row, a second after Play.
            const bool settled = std::chrono::steady_clock::now() - start >= 1s;
            if (settled && ++stoppedInARow >= 2) return Failure(Failure::Kind::StoppedAtOnce);
        } else if (info->state != "TRANSITIONING") {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kStartWatchInterval);
    }
    return std::nullopt;
}

// The subtitle a push asked for, read and converted; nothing asked, nothing read.
SubtitleText SubtitleFor(const PushMedia& media, const PushOptions& options,
                         const std::atomic<bool>* cancel) {
    if (options.noSubtitle) return {};
    if (!options.subtitle.empty()) {
        const std::string lower = AsciiLower(options.subtitle.substr(0, 8));
        if (lower.starts_with("http://") || lower.starts_with("https://"))
            return FetchSubtitle(options.subtitle, options.headers, cancel);
        return ReadSubtitleFile(options.subtitle);
    }
    if (!media.isFile) return {};
    if (options.subtitleStream >= 0)
        return ExtractSubtitleStream(media.value, options.subtitleStream, cancel);
    const std::vector<std::string> beside = SubtitleFilesBeside(media.value);
    return beside.empty() ? SubtitleText{} : ReadSubtitleFile(beside.front());
}

// How a push shows its subtitle: announced at `address`, or drawn in.
struct PushSubtitle {
    std::string address;  // our file server's, announced in the metadata
    std::string burn;     // the SubRip text the relay's transcode draws in
};

// One attempt with one plan.
MediaPushResult Attempt(const DeviceRecord& renderer, const PushMedia& media,
                        const std::string& published, const PushOptions& options,
                        const RelayPlan& plan, const std::optional<ProbedMedia>& info,
                        PushServices services, const std::optional<std::vector<std::string>>& sink,
                        const PushSubtitle& subtitle, const std::atomic<bool>* cancel) {
    MediaPushResult result;
    result.step = plan.step;
    result.done = plan.done;
    result.detail = plan.detail;
    std::optional<ResourceFacts>& facts = result.facts;
    if (info) facts = FactsFor(plan, *info, plan.step == RelayStep::Direct);
    if (!subtitle.address.empty()) {
        if (!facts) facts = ResourceFacts{};
        facts->subtitleAddress = subtitle.address;
    }
    // A local file's type is the one its name gives, as before, when known.
    if (facts && media.isFile && plan.step == RelayStep::Direct &&
        MimeTypeOfPath(media.value) != "*")
        facts->mimeType = MimeTypeOfPath(media.value);
    if (plan.step == RelayStep::Direct) {
        result.address = media.isFile ? published : media.value;
        static_cast<PushResult&>(result) =
            PushToRecord(renderer, result.address, cancel, media.isFile ? media.value : "",
                         media.title, facts ? &*facts : nullptr);
        if (!result.ok && media.isFile && sink) {
            const std::string mimeType = MimeTypeOfPath(media.value);
            if (!SinkAccepts(*sink, mimeType)) result.failure.typeNotListed = mimeType;
        }
        return result;
    }
    if (!services.relay.Start()) {
        result.failure = Failure(Failure::Kind::RelayFailed);
        return result;
    }
    const MediaRelay::Offer offer =
        services.relay.Add({media.value, options.headers, subtitle.burn, subtitle.address}, plan,
                           info ? info->durationSeconds : 0, renderer.baseUrl);
    result.address = offer.address;
    result.relayToken = offer.token;
    // The title is the media's, not the relay's "media.ts".
    result.title = media.title.empty() ? TitleOf(media.value) : media.title;
    static_cast<PushResult&>(result) =
        PushToRecord(renderer, offer.address, cancel, {}, result.title, facts ? &*facts : nullptr);
    if (!result.ok) services.relay.Remove(offer.token);
    return result;
}

}  // namespace

ActionOutcome RestartRelayedAt(const DeviceRecord& renderer, const MediaPushResult& pushed,
                               MediaRelay& relay, double seconds, const std::atomic<bool>* cancel) {
    const std::string address = relay.AddressAt(pushed.relayToken, seconds, renderer.baseUrl);
    if (address.empty()) return {false, Failure(Failure::Kind::RelayFailed)};
    ResourceFacts facts = pushed.facts.value_or(ResourceFacts{});
    if (facts.mimeType.empty()) facts.mimeType = MimeTypeOfPath(address);
    // What the renderer gets now is the rest of the media.
    facts.durationSeconds = std::max(0.0, facts.durationSeconds - seconds);
    return PushToRecord(renderer, address, cancel, {}, pushed.title, &facts);
}

bool IsHeaderLine(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos) return false;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c <= ' ' || c >= 127) return false;
    }
    return line.find_first_of("\r\n") == std::string::npos;
}

std::optional<std::vector<std::string>> ReadHeaderLines(const std::string& text, std::string* bad) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line(TrimSpaces(std::string_view(text).substr(start, end - start)));
        start = end + 1;
        if (line.empty()) continue;
        if (!IsHeaderLine(line)) {
            if (bad) *bad = line;
            return std::nullopt;
        }
        lines.push_back(line);
    }
    return lines;
}

std::optional<RelayStep> ReadRelayStep(const std::string& text) {
    if (text == "direct") return RelayStep::Direct;
    if (text == "pass") return RelayStep::PassThrough;
    if (text == "remux") return RelayStep::Remux;
    if (text == "transcode") return RelayStep::Transcode;
    return std::nullopt;
}

MediaPushResult PushMediaTo(const DeviceRecord& renderer, const PushMedia& media,
                            const PushOptions& options, PushServices services,
                            const std::atomic<bool>* cancel) {
    const std::optional<std::vector<std::string>> sink = services.sinks.SinkOf(renderer, cancel);
    // A file is served from the moment its push runs (not before: a push
    // that waited its turn never changes the file of the one before it).
    const std::string published =
        media.isFile ? services.files.Publish(media.value, renderer.baseUrl) : std::string();
    RelayInput input;
    input.remote = !media.isFile;
    input.https = media.value.starts_with("https://");
    input.needsHeaders = !options.headers.empty();
    input.sink = sink;
    input.forced = options.relay;
    if (media.isFile && input.forced == RelayStep::PassThrough) input.forced = RelayStep::Direct;

    // The subtitle first: one to draw into the picture needs the media probed
    // and transcoded; one to announce is served by our file server.
    SubtitleText subtitleText = SubtitleFor(media, options, cancel);
    if (cancel && *cancel) {
        MediaPushResult cancelled;
        cancelled.failure = Failure(Failure::Kind::Cancelled);
        return cancelled;
    }
    PushSubtitle subtitle;
    if (subtitleText.srt && !options.burnSubtitle && !services.files.IsRunning()) {
        subtitleText.srt.reset();
        subtitleText.problem = "the file server does not run";
    }
    input.burnSubtitle =
        subtitleText.srt && options.burnSubtitle && options.relay != RelayStep::Direct;
    if (input.burnSubtitle) {
        subtitle.burn = *subtitleText.srt;
    } else if (subtitleText.srt) {
        subtitle.address = services.files.PublishSubtitle(
            *subtitleText.srt, media.isFile ? media.value : std::string(), renderer.baseUrl);
    }

    // Probed when it can matter: a local file always (it is quick, and the
    // metadata gains its length and size), an address when a remux or
    // transcode was asked for or its type is one the renderer does not list;
    // any other address goes as it is at once, and is probed only when the
    // renderer refuses it.
    const bool forcedPipeline = options.relay == RelayStep::Remux ||
                                options.relay == RelayStep::Transcode || input.burnSubtitle;
    const std::string namedType = MimeTypeOfPath(media.value);
    const bool typeRefused = sink && !TakesEverything(sink) && !SinkAccepts(*sink, namedType);
    std::optional<ProbedMedia> info;
    bool probed = false;
    const auto withSubtitle = [&](MediaPushResult result) {
        if (subtitleText.srt) {
            result.subtitle = subtitleText.name;
            result.subtitleBurnt = input.burnSubtitle && result.step == RelayStep::Transcode;
        } else if (!subtitleText.problem.empty()) {
            result.subtitleProblem = subtitleText.name + ": " + subtitleText.problem;
        }
        if (info) result.subtitleStreams = SubtitleStreams(*info);
        return result;
    };
    const auto probe = [&]() -> std::optional<Failure> {
        probed = true;
        if (options.relay == RelayStep::Direct) return std::nullopt;
        MediaProbe read = ProbeFor(media, options, input.https, services, cancel);
        if (cancel && *cancel) return Failure(Failure::Kind::Cancelled);
        info = std::move(read.info);
        // Media that ffprobe finds broken is not relayed: the renderer would
        // get nothing. Where it would get the media as it is, it may still
        // play what ffprobe could not read from here.
        if (!info && !read.unavailable && (forcedPipeline || typeRefused))
            return Failure(Failure::Kind::MediaUnreadable, {}, 0, read.problem);
        return std::nullopt;
    };
    if (media.isFile || forcedPipeline || typeRefused) {
        if (const std::optional<Failure> failure = probe()) {
            MediaPushResult failed;
            failed.failure = *failure;
            return failed;
        }
    }
    const auto planFor = [&]() {
        input.media = info.value_or(ProbedMedia{});
        if (info) return ChooseRelay(input);
        // Nothing known of the media: as it is, or through the relay for
        // what the renderer cannot fetch itself.
        RelayPlan plan;
        plan.step = input.forced.value_or(input.remote && (input.https || input.needsHeaders)
                                              ? RelayStep::PassThrough
                                              : RelayStep::Direct);
        if (plan.step != RelayStep::Direct) {
            const std::optional<RelayStep> forced = std::exchange(input.forced, plan.step);
            plan = ChooseRelay(input);
            input.forced = forced;
            plan.mimeType = plan.step == RelayStep::PassThrough ? namedType : "video/mp2t";
        }
        return plan;
    };
    const RelayPlan plan = planFor();
    MediaPushResult result = withSubtitle(
        Attempt(renderer, media, published, options, plan, info, services, sink, subtitle, cancel));
    // Taken, but is it played? Asked of media the probe read (a heavier
    // step could make it playable), while such a step is left.
    if (result.ok && info && !options.relay && plan.step != RelayStep::Transcode) {
        if (const std::optional<Failure> stopped = StoppedAtOnce(renderer, cancel)) {
            result.ok = false;
            result.failure = *stopped;
            if (!result.relayToken.empty()) services.relay.Remove(result.relayToken);
        }
    }
    if (result.ok || options.relay || !RefusedForFormat(result.failure)) return result;
    // Refused as it was: what the probe says decides the next step, or the
    // next heavier one when the probe would choose the same again.
    if (!probed) {
        if (const std::optional<Failure> failure = probe()) {
            result.failure = *failure;
            return result;
        }
    }
    // An address that cannot be read from here either (Rygel's 716 for a
    // missing file): the renderer's own refusal is the answer.
    if (!info && !media.isFile) return result;
    std::optional<RelayStep> next;
    if (info) {
        const RelayPlan informed = planFor();
        if (informed.step > plan.step) next = informed.step;
    }
    if (!next) next = NextStep(plan.step, media, result.failure);
    if (!next) return result;
    input.forced = next;
    const RelayPlan fallback = planFor();
    MediaPushResult second = withSubtitle(Attempt(renderer, media, published, options, fallback,
                                                  info, services, sink, subtitle, cancel));
    if (!second.ok) return second;
    second.fellBack = true;
    second.refused = result.failure;
    return second;
}

}  // namespace vantrel
