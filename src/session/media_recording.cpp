#include "session/media_recording.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "captures/didl_lite.h"
#include "media/media_probe.h"
#include "media/subtitle_source.h"
#include "platform/text_search.h"
#include "platform/user_directories.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr auto kProbeTimeout = std::chrono::seconds(20);
constexpr size_t kMaxTitleBytes = 120;
// Failures in a row that end a recording: three different segments (each
// tried three times), or a live playlist that no longer loads however often
// it is reloaded (a missing segment is asked for a dozen times at most).
constexpr int kAddressesForExpired = 3;
constexpr int kFetchesForExpired = 20;

std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &local);
    return text;
}

std::string LowerExtension(const std::string& path) {
    return AsciiLower(fs::path(path).extension().string());
}

// A title as a file name: no separators or control characters, no leading
// dot, cut at a character boundary.
std::string FileNameOf(const std::string& title) {
    std::string name;
    for (const char c : title) {
        const auto byte = static_cast<unsigned char>(c);
        name += (byte < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                 c == '"' || c == '<' || c == '>' || c == '|' || byte == 0x7f)
                    ? '_'
                    : c;
    }
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
    if (name.size() > kMaxTitleBytes) {
        size_t cut = kMaxTitleBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name.empty() ? "recording" : name;
}

}  // namespace

std::string DefaultRecordingFolder() {
    const std::string videos = VideosDirectory();
    return videos.empty() ? std::string(".") : videos + "/Vantrel";
}

std::string NewRecordingPath(const std::string& folder, const std::string& title,
                             const std::string& when, const std::string& extension) {
    std::string stem = FileNameOf(title);
    // "clip.m3u8" recorded is no playlist any more.
    const std::string ownExtension = LowerExtension(stem);
    if (!ownExtension.empty() && ownExtension.size() <= 6)
        stem.resize(stem.size() - ownExtension.size());
    stem += " " + when;
    std::string path = (fs::path(folder) / (stem + extension)).string();
    for (int n = 2; fs::exists(path) && n < 10000; ++n)
        path = (fs::path(folder) / (stem + " (" + std::to_string(n) + ")" + extension)).string();
    return path;
}

RecordOutcome RecordMedia(MediaRelay& relay, const RecordRequest& request,
                          const std::atomic<bool>* stop,
                          const std::function<void(const RecordingProgress&, double)>& progress) {
    RecordOutcome outcome;
    if (!relay.Start()) {
        outcome.result.problem = "the relay server could not start";
        return outcome;
    }
    RelayPlan pass;
    pass.step = RelayStep::PassThrough;
    const MediaRelay::Offer offer =
        relay.Add({request.address, request.headers}, pass, 0, "http://127.0.0.1/");
    const MediaProbe probe = ProbeMedia(offer.loopbackAddress, kProbeTimeout, stop);
    if (!probe.info) {
        // The relay knows why better than ffprobe's "Server returned 4XX".
        const std::string why = relay.LastProblem(offer.token);
        outcome.result.problem = why.empty() ? probe.problem : why;
        relay.Remove(offer.token);
        return outcome;
    }
    outcome.durationSeconds = probe.info->durationSeconds;

    const std::string extension = LowerExtension(request.outputPath);
    const bool mpegTs = extension == ".ts" || extension == ".m2ts" ||
                        (extension != ".mp4" && extension != ".m4v" && extension != ".mov" &&
                         !FitsMp4(*probe.info));
    std::string finished = request.outputPath;
    if (finished.empty()) {
        std::error_code ignored;
        fs::create_directories(request.folder, ignored);
        const std::string title = request.title.empty() ? TitleOf(request.address) : request.title;
        finished = NewRecordingPath(request.folder, title, Now(), mpegTs ? ".ts" : ".mp4");
    }
    // Fetched now: a signed subtitle address may expire before the end.
    const SubtitleText subtitle = request.subtitle.empty()
                                      ? SubtitleText{}
                                      : FetchSubtitle(request.subtitle, request.headers, stop);
    RecordingJob job;
    job.input = offer.loopbackAddress;
    job.mpegTs = mpegTs;
    job.variant = request.variant;
    const MediaStream* audio = probe.info->First(MediaStream::Kind::Audio);
    job.aacAudio = audio && audio->codec == "aac";
    // MP4 is written fragmented beside the finished name, then finished.
    job.outputPath =
        mpegTs ? finished : (fs::path(finished).replace_extension(".part.mp4")).string();
    const double duration = outcome.durationSeconds;
    // The user's stop, or the address's end: when fetches keep failing
    // (each after its retries), the address has expired or its server gone,
    // and the recording ends with what came rather than skipping every
    // segment left or reloading a dead playlist for minutes.
    std::atomic<bool> ending{false};
    std::atomic<bool> expired{false};
    std::atomic<bool> recorded{false};
    std::thread watch([&] {
        while (!recorded) {
            if (stop && *stop) ending = true;
            const MediaRelay::FailureRun failing = relay.FailuresInARow(offer.token);
            if (failing.addresses >= kAddressesForExpired ||
                failing.fetches >= kFetchesForExpired) {
                expired = true;
                ending = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    outcome.result = RecordStream(job, finished, &ending, [&](const RecordingProgress& step) {
        if (progress) progress(step, duration);
    });
    recorded = true;
    watch.join();
    outcome.gaps = relay.MissedAddresses(offer.token);
    const std::string why = relay.LastProblem(offer.token);
    if (expired) {
        outcome.result.end = RecordingResult::End::Failed;
        outcome.result.problem = "the address stopped working: " + why;
    } else if (outcome.result.end == RecordingResult::End::Failed && !why.empty()) {
        outcome.result.problem = why + " (" + outcome.result.problem + ")";
    }
    relay.Remove(offer.token);
    if (subtitle.srt && !outcome.result.path.empty()) {
        const std::string path = fs::path(outcome.result.path).replace_extension(".srt").string();
        std::ofstream file(path, std::ios::binary);
        if (file << *subtitle.srt && file.flush()) {
            outcome.subtitlePath = path;
        } else {
            outcome.subtitleProblem = path + ": cannot be written";
        }
    } else if (!subtitle.problem.empty()) {
        outcome.subtitleProblem = subtitle.name + ": " + subtitle.problem;
    }
    return outcome;
}

}  // namespace vantrel
