#include "media/media_relay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <thread>
#include <unordered_map>

#include "control/file_server.h"
#include "media/dlna_features.h"
#include "media/ffmpeg_pipeline.h"
#include "media/hls_playlist.h"
#include "media/relayed_position.h"
#include "platform/child_stream.h"
#include "platform/limits.h"
#include "platform/local_addresses.h"
#include "platform/port_search.h"
#include "platform/temp_file.h"
#include "platform/text_search.h"
#include "platform/upstream_stream.h"
#include "platform/url_parts.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

constexpr auto kReadSlice = 250ms;  // how often a waiting stream looks whether it should end
// ffmpeg's first bytes: a transcode of a large HEVC file takes a moment to start.
constexpr auto kFirstBytesTimeout = std::chrono::seconds(20);
constexpr const char* kPlaylistType = "application/vnd.apple.mpegurl";
constexpr long kRunsPerMedia = 2;
// A segment or key is asked for this many times, with a growing pause between.
constexpr int kNamedAddressAttempts = 3;
constexpr auto kRetryPause = 300ms;
// The failed addresses kept per media: enough to tell a gap from a broken stream.
constexpr size_t kMaxMissedKept = 1000;

std::string NewToken() {
    std::random_device random;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string token;
    for (int i = 0; i < 16; ++i) token += "0123456789abcdef"[digit(random)];
    return token;
}

// The last segment of an address's path, kept in the relayed address so
// that renderers that look at the extension see the one they would have.
std::string NameOf(const std::string& address) {
    std::string path = UrlPath(address);
    path = path.substr(0, path.find_first_of("?#"));
    std::string name = path.substr(path.rfind('/') + 1);
    std::string safe;
    for (const char c : name) {
        const bool plain =
            std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
        safe += plain ? c : '_';
    }
    if (safe.empty() || safe.size() > 80) safe = "media";
    return safe;
}

// Moves the front of the bytes read ahead into a stream's buffer.
long TakeFront(std::string& readAhead, char* buffer, size_t capacity) {
    const size_t n = std::min(capacity, readAhead.size());
    std::copy_n(readAhead.data(), n, buffer);
    readAhead.erase(0, n);
    return static_cast<long>(n);
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

std::string UpstreamProblemText(const UpstreamStream& upstream) {
    switch (upstream.Problem()) {
        case UpstreamProblem::Certificate:
            return "certificate not trusted: " + upstream.Detail();
        case UpstreamProblem::Unreachable:
            return "unreachable: " + upstream.Detail();
        case UpstreamProblem::TimedOut:
            return "no answer in time";
        case UpstreamProblem::Stalled:
            return "the source stalled";
        case UpstreamProblem::Refused:
            return "redirected to this machine's loopback";
        case UpstreamProblem::Other:
        case UpstreamProblem::None:
            break;
    }
    return upstream.Detail().empty() ? "the source failed" : upstream.Detail();
}

// How ffmpeg ended, with its last line of errors; empty for a clean exit,
// whatever it complained of on the way (an MP4 whose index it had to seek
// for over HTTP logs an I/O error and goes on).
std::string PipelineProblem(ChildStream& child) {
    const std::string end = child.EndDescription();
    if (end.empty()) return {};
    const std::string last = LastLine(child.Errors());
    return last.empty() ? "ffmpeg " + end : "ffmpeg " + end + ": " + last;
}

}  // namespace

struct MediaRelay::Entry {
    std::string token;
    RelaySource source;
    RelayPlan plan;
    double durationSeconds = 0;
    std::atomic<bool> removed{false};
    std::atomic<bool> fetched{false};

    mutable std::mutex mutex;
    std::deque<std::string> addresses;  // guarded by mutex: those playlists named
    size_t firstNumber = 0;             // the number of addresses.front()
    std::unordered_map<std::string, size_t> numbers;
    std::string problem;
    std::vector<std::string> missed;  // guarded by mutex: segments that failed every attempt
    // Fetches that failed in a row, none answered since: an address that
    // expired fails every one. Guarded by mutex. ffmpeg asks for a missing
    // segment again and again, which counts once among the different ones.
    int differentFailures = 0;
    int failuresInARow = 0;
    std::string lastFailed;
    void Failed(const std::string& address) {
        std::lock_guard lock(mutex);
        ++failuresInARow;
        if (address != lastFailed) ++differentFailures;
        lastFailed = address;
    }
    void Answered() {
        std::lock_guard lock(mutex);
        differentFailures = failuresInARow = 0;
        lastFailed.clear();
    }

    // The number under which `address` is relayed; a live playlist names the
    // same segments again and again, so they keep theirs.
    size_t Remember(const std::string& address) {
        std::lock_guard lock(mutex);
        if (auto known = numbers.find(address); known != numbers.end()) return known->second;
        if (addresses.size() >= limits::kMaxRelayedAddresses) {
            numbers.erase(addresses.front());
            addresses.pop_front();
            ++firstNumber;
        }
        const size_t number = firstNumber + addresses.size();
        addresses.push_back(address);
        numbers.emplace(address, number);
        return number;
    }
    std::optional<std::string> AddressNumbered(size_t number) const {
        std::lock_guard lock(mutex);
        if (number < firstNumber || number - firstNumber >= addresses.size()) return std::nullopt;
        return addresses[number - firstNumber];
    }
    void SetProblem(std::string text) {
        std::lock_guard lock(mutex);
        problem = std::move(text);
    }
    void Missed(const std::string& address) {
        std::lock_guard lock(mutex);
        if (missed.size() < kMaxMissedKept && !HasMissedLocked(address)) missed.push_back(address);
    }
    bool HasMissed(const std::string& address) const {
        std::lock_guard lock(mutex);
        return HasMissedLocked(address);
    }
    bool HasMissedLocked(const std::string& address) const {
        return std::find(missed.begin(), missed.end(), address) != missed.end();
    }
};

// One ffmpeg child serving one connection.
struct PipelineRun {
    const MediaRelay::Entry* entry = nullptr;
    std::atomic<bool> stop{false};
};

struct MediaRelay::Shared {
    std::atomic<bool> closing{false};
    mutable std::mutex mutex;
    std::deque<std::shared_ptr<Entry>> entries;   // guarded by mutex, oldest first
    std::deque<std::weak_ptr<PipelineRun>> runs;  // guarded by mutex

    std::shared_ptr<Entry> Find(const std::string& token) const {
        std::lock_guard lock(mutex);
        for (const auto& entry : entries)
            if (entry->token == token) return entry;
        return nullptr;
    }

    // Registers a new run. A renderer may hold two connections to one
    // stream (GStreamer's typefinding and its playback); past that, and past
    // limits::kMaxRelayPipelines in all, the oldest stops.
    void AddRun(const std::shared_ptr<PipelineRun>& run) {
        std::lock_guard lock(mutex);
        std::deque<std::weak_ptr<PipelineRun>> alive;
        for (const auto& weak : runs) {
            if (const auto other = weak.lock(); other && !other->stop) alive.push_back(other);
        }
        const auto sameMedia = [&] {
            return std::count_if(alive.begin(), alive.end(), [&](const auto& weak) {
                const auto other = weak.lock();
                return other && other->entry == run->entry;
            });
        };
        while (sameMedia() >= kRunsPerMedia) {
            const auto oldest = std::find_if(alive.begin(), alive.end(), [&](const auto& weak) {
                const auto other = weak.lock();
                return other && other->entry == run->entry;
            });
            if (const auto other = oldest->lock()) other->stop = true;
            alive.erase(oldest);
        }
        while (alive.size() >= limits::kMaxRelayPipelines) {
            if (const auto oldest = alive.front().lock()) oldest->stop = true;
            alive.pop_front();
        }
        alive.push_back(run);
        runs = std::move(alive);
    }

    size_t Running() const {
        std::lock_guard lock(mutex);
        size_t running = 0;
        for (const auto& weak : runs) running += weak.expired() ? 0 : 1;
        return running;
    }
};

namespace {

// Serves `address` passed through for `entry`: a playlist rewritten whole,
// anything else streamed as it arrives.
bool PassThrough(const std::shared_ptr<MediaRelay::Entry>& entry,
                 const std::shared_ptr<MediaRelay::Shared>& shared, const std::string& address,
                 bool named, int port, const ServerRequest& request, ServerResponse& response) {
    std::string range = request.GetHeader("Range");
    range = range.starts_with("bytes=") ? range.substr(6) : std::string();
    // An address a playlist named (a segment, a key) is asked for again a
    // few times before the player or the recording is told it failed: CDNs
    // drop a request now and then, and a recording would have a gap.
    // One that failed them all before is not tried so hard again.
    const int attempts = named && !entry->HasMissed(address) ? kNamedAddressAttempts : 1;
    std::shared_ptr<UpstreamStream> upstream;
    std::optional<UpstreamHead> head;
    const auto giveUp = [&] { return shared->closing || entry->removed; };
    for (int attempt = 1;; ++attempt) {
        upstream = std::make_shared<UpstreamStream>();
        upstream->Open(address, entry->source.headers, range);
        head = upstream->WaitForHead(limits::kRelayUpstreamHeadTimeout, giveUp);
        if ((head && head->status < 400) || attempt >= attempts || giveUp()) break;
        std::this_thread::sleep_for(kRetryPause * attempt);
    }
    if (!head || head->status >= 400) {
        if (named) entry->Missed(address);
        entry->SetProblem(head ? "HTTP " + std::to_string(head->status)
                               : UpstreamProblemText(*upstream));
        entry->Failed(address);
        response.SetStatus(head ? head->status : 502);
        return true;
    }
    entry->fetched = true;
    entry->Answered();
    // The first bytes tell a playlist served under any type.
    std::string first;
    if (request.GetMethod() != "HEAD") {
        std::vector<char> buffer(64 * 1024);
        long n = 0;
        const auto deadline = std::chrono::steady_clock::now() + limits::kRelayStallTimeout;
        while ((n = upstream->Read(buffer.data(), buffer.size(), kReadSlice)) == 0 &&
               std::chrono::steady_clock::now() < deadline && !shared->closing) {
        }
        if (n > 0) first.assign(buffer.data(), static_cast<size_t>(n));
        if (n == -2) {
            entry->SetProblem(UpstreamProblemText(*upstream));
            response.SetStatus(502);
            return true;
        }
    }
    const std::string finalUrl = head->finalUrl.empty() ? address : head->finalUrl;
    if (request.GetMethod() != "HEAD" && LooksLikePlaylist(head->contentType, finalUrl, first)) {
        const std::optional<std::string> rest =
            upstream->ReadAll(limits::kMaxPlaylistBytes, limits::kRelayStallTimeout);
        if (!rest) {
            entry->SetProblem("the playlist could not be read whole");
            response.SetStatus(502);
            return true;
        }
        const std::string local =
            request.GetLocalAddress().empty() ? "127.0.0.1" : request.GetLocalAddress();
        const std::string base =
            "http://" + local + ":" + std::to_string(port) + "/r/" + entry->token + "/u";
        response.SetHeader("Content-Type", kPlaylistType);
        response.SetHeader("Cache-Control", "no-cache");
        response.WriteText(
            RewritePlaylist(first + *rest, finalUrl, [&](const std::string& absolute) {
                return base + std::to_string(entry->Remember(absolute)) + "/" + NameOf(absolute);
            }));
        return true;
    }
    response.SetStatus(head->status == 206 ? 206 : 200);
    response.SetHeader("Content-Type",
                       head->contentType.empty() ? entry->plan.mimeType : head->contentType);
    if (!head->contentRange.empty()) response.SetHeader("Content-Range", head->contentRange);
    response.SetHeader("Accept-Ranges", head->acceptsRanges ? "bytes" : "none");
    response.SetHeader("transferMode.dlna.org", "Streaming");
    response.SetHeader(
        "contentFeatures.dlna.org",
        DlnaContentFeatures({}, head->acceptsRanges ? DlnaSeek::Bytes : DlnaSeek::None, false));
    if (request.GetMethod() == "HEAD") {
        if (head->contentLength >= 0)
            response.SetHeader("Content-Length", std::to_string(head->contentLength));
        return true;
    }
    response.SendStream(
        [upstream, entry, shared, first = std::move(first)](char* buffer, size_t capacity) mutable {
            if (!first.empty()) return TakeFront(first, buffer, capacity);
            for (;;) {
                if (shared->closing || entry->removed) return ServerResponse::kStreamFailed;
                const long n = upstream->Read(buffer, capacity, kReadSlice);
                if (n > 0) return n;
                if (n == -1) return ServerResponse::kStreamEnd;
                if (n == -2) {
                    entry->SetProblem(UpstreamProblemText(*upstream));
                    return ServerResponse::kStreamFailed;
                }
            }
        },
        head->contentLength);
    return true;
}

// Serves ffmpeg's remux or transcode of `entry` from `startSeconds` on.
bool Pipeline(const std::shared_ptr<MediaRelay::Entry>& entry,
              const std::shared_ptr<MediaRelay::Shared>& shared, double startSeconds, int port,
              const ServerRequest& request, ServerResponse& response) {
    const RelayPlan& plan = entry->plan;
    const bool mp4 = plan.mimeType == "video/mp4";
    response.SetHeader("Content-Type", plan.mimeType);
    response.SetHeader("Accept-Ranges", "none");
    response.SetHeader("transferMode.dlna.org", "Streaming");
    response.SetHeader("contentFeatures.dlna.org",
                       DlnaContentFeatures({}, DlnaSeek::Time, plan.step == RelayStep::Transcode));
    const std::string seekHeader = request.GetHeader("TimeSeekRange.dlna.org");
    if (!seekHeader.empty()) {
        const std::optional<double> seek = ReadTimeSeekStart(seekHeader);
        if (!seek || (entry->durationSeconds > 0 && *seek >= entry->durationSeconds)) {
            response.SetStatus(416);
            return true;
        }
        startSeconds = *seek;
        const std::string duration =
            entry->durationSeconds > 0 ? SecondsText(entry->durationSeconds) : "*";
        response.SetHeader("TimeSeekRange.dlna.org",
                           "npt=" + SecondsText(startSeconds) + "-" +
                               (entry->durationSeconds > 0 ? duration : "") + "/" + duration);
    }
    if (request.GetMethod() == "HEAD") return true;
    // A stream made while it is sent has no byte offsets: a renderer that
    // asks for a later byte (GStreamer looking for an MPEG-TS stream's
    // length at its end) is told so, and the stream it plays goes on.
    const std::string range = request.GetHeader("Range");
    if (!range.empty() && range != "bytes=0-") {
        response.SetStatus(416);
        response.SetHeader("Content-Range", "bytes */*");
        return true;
    }

    PipelineJob job;
    const bool remote =
        entry->source.input.starts_with("http://") || entry->source.input.starts_with("https://");
    // A remote source is read through our own pass-through: the headers and
    // the certificate check are ours, not ffmpeg's.
    job.input = remote ? "http://127.0.0.1:" + std::to_string(port) + "/r/" + entry->token +
                             "/src/" + NameOf(entry->source.input)
                       : entry->source.input;
    job.mp4 = mp4;
    job.transcodeVideo = plan.transcodeVideo;
    job.transcodeAudio = plan.transcodeAudio;
    job.startSeconds = startSeconds;
    // ffmpeg's subtitles filter reads the whole file as it starts, before its
    // first bytes come: the file may go when this handler returns.
    std::optional<TempFile> subtitle;
    if (plan.transcodeVideo && !entry->source.burnSubtitle.empty()) {
        subtitle = TempFile::Write(entry->source.burnSubtitle, ".srt");
        if (!subtitle) {
            entry->SetProblem("the subtitle to burn in could not be written");
            response.SetStatus(500);
            return true;
        }
        job.burnSubtitle = subtitle->Path();
    }

    auto run = std::make_shared<PipelineRun>();
    run->entry = entry.get();
    auto child = std::make_shared<ChildStream>();
    if (!child->Start(PipelineArguments(job))) {
        entry->SetProblem("ffmpeg cannot be run (is the ffmpeg package installed?)");
        response.SetStatus(500);
        return true;
    }
    shared->AddRun(run);
    // Its first bytes before the answer: media it cannot read is a 500, not
    // an empty 200 that the renderer would report as its own error.
    std::vector<char> buffer(64 * 1024);
    std::string first;
    const auto deadline = std::chrono::steady_clock::now() + kFirstBytesTimeout;
    for (;;) {
        const long n = child->Read(buffer.data(), buffer.size(), kReadSlice);
        if (n > 0) {
            first.assign(buffer.data(), static_cast<size_t>(n));
            break;
        }
        const bool gaveUp = run->stop || shared->closing || entry->removed ||
                            std::chrono::steady_clock::now() >= deadline;
        if (n < 0 || gaveUp) {
            child->Stop();
            const std::string problem = PipelineProblem(*child);
            entry->SetProblem(problem.empty() ? "ffmpeg gave nothing" : problem);
            response.SetStatus(500);
            return true;
        }
    }
    entry->fetched = true;
    response.SendStream([child, run, entry, shared, first = std::move(first)](
                            char* buffer, size_t capacity) mutable {
        if (!first.empty()) return TakeFront(first, buffer, capacity);
        auto silentSince = std::chrono::steady_clock::now();
        for (;;) {
            if (run->stop || shared->closing || entry->removed)
                return ServerResponse::kStreamFailed;
            const long n = child->Read(buffer, capacity, kReadSlice);
            if (n > 0) return n;
            if (n < 0) {
                if (const std::string problem = PipelineProblem(*child); !problem.empty()) {
                    entry->SetProblem(problem);
                    return ServerResponse::kStreamFailed;
                }
                return ServerResponse::kStreamEnd;
            }
            if (std::chrono::steady_clock::now() - silentSince > limits::kRelayStallTimeout) {
                entry->SetProblem("ffmpeg stalled");
                return ServerResponse::kStreamFailed;
            }
        }
    });
    return true;
}

// "/r/TOKEN/KIND/…" split into its parts; none when not that.
struct RelayPath {
    std::string token;
    std::string kind;
};
std::optional<RelayPath> ReadRelayPath(const std::string& path) {
    if (!path.starts_with("/r/")) return std::nullopt;
    const size_t tokenEnd = path.find('/', 3);
    if (tokenEnd == std::string::npos) return std::nullopt;
    const size_t kindEnd = path.find('/', tokenEnd + 1);
    RelayPath parts{
        path.substr(3, tokenEnd - 3),
        path.substr(tokenEnd + 1,
                    kindEnd == std::string::npos ? std::string::npos : kindEnd - tokenEnd - 1)};
    if (parts.token.empty() || parts.kind.size() < 2) return std::nullopt;
    return parts;
}

std::optional<size_t> NumberAfter(const std::string& kind) {
    if (kind.size() < 2 || kind.size() > 12) return std::nullopt;
    for (size_t i = 1; i < kind.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(kind[i]))) return std::nullopt;
    return static_cast<size_t>(std::stoull(kind.substr(1)));
}

}  // namespace

MediaRelay::MediaRelay() : shared_(std::make_shared<Shared>()) {
    server_.RouteOthers([this](const ServerRequest& request, ServerResponse& response) {
        return Handle(request, response);
    });
}

MediaRelay::~MediaRelay() {
    Stop();
}

bool MediaRelay::Start() {
    if (server_.IsRunning()) return true;
    shared_->closing = false;
    return StartOnFreePort(server_, kFileServerFirstPort, {}, ServerThreading::PerConnection) != -1;
}

void MediaRelay::Stop() {
    shared_->closing = true;  // streams in progress end within a read slice
    server_.Stop();
    std::lock_guard lock(shared_->mutex);
    shared_->entries.clear();
}

MediaRelay::Offer MediaRelay::Add(RelaySource source, const RelayPlan& plan, double durationSeconds,
                                  const std::string& rendererUrl) {
    if (!server_.IsRunning()) return {};
    auto entry = std::make_shared<Entry>();
    entry->token = NewToken();
    entry->source = std::move(source);
    entry->plan = plan;
    entry->durationSeconds = durationSeconds;
    {
        std::lock_guard lock(shared_->mutex);
        while (shared_->entries.size() >= limits::kMaxRelayedMedia) {
            shared_->entries.front()->removed = true;
            shared_->entries.pop_front();
        }
        shared_->entries.push_back(entry);
    }
    Offer offer;
    offer.token = entry->token;
    const std::string port = std::to_string(server_.Port());
    offer.loopbackAddress =
        "http://127.0.0.1:" + port + "/r/" + entry->token + "/src/" + NameOf(entry->source.input);
    offer.address = AddressAt(entry->token, 0, rendererUrl);
    return offer;
}

std::string MediaRelay::AddressAt(const std::string& token, double seconds,
                                  const std::string& rendererUrl) const {
    const std::shared_ptr<Entry> entry = shared_->Find(token);
    if (!entry) return {};
    const std::string base = "http://" + PickLocalAddress(UrlHost(rendererUrl, false)) + ":" +
                             std::to_string(server_.Port()) + "/r/" + token + "/";
    if (entry->plan.step == RelayStep::PassThrough)
        return base + "src/" + NameOf(entry->source.input);
    const long long milliseconds = static_cast<long long>(seconds * 1000);
    return base + "s" + std::to_string(milliseconds) +
           (entry->plan.mimeType == "video/mp4" ? "/media.mp4" : "/media.ts");
}

void MediaRelay::Remove(const std::string& token) {
    std::lock_guard lock(shared_->mutex);
    for (auto it = shared_->entries.begin(); it != shared_->entries.end(); ++it) {
        if ((*it)->token == token) {
            (*it)->removed = true;
            shared_->entries.erase(it);
            return;
        }
    }
}

bool MediaRelay::Fetched(const std::string& token) const {
    const std::shared_ptr<Entry> entry = shared_->Find(token);
    return entry && entry->fetched;
}

std::string MediaRelay::LastProblem(const std::string& token) const {
    const std::shared_ptr<Entry> entry = shared_->Find(token);
    if (!entry) return {};
    std::lock_guard lock(entry->mutex);
    return entry->problem;
}

MediaRelay::FailureRun MediaRelay::FailuresInARow(const std::string& token) const {
    const std::shared_ptr<Entry> entry = shared_->Find(token);
    if (!entry) return {};
    std::lock_guard lock(entry->mutex);
    return {entry->failuresInARow, entry->differentFailures};
}

std::vector<std::string> MediaRelay::MissedAddresses(const std::string& token) const {
    const std::shared_ptr<Entry> entry = shared_->Find(token);
    if (!entry) return {};
    std::lock_guard lock(entry->mutex);
    return entry->missed;
}

size_t MediaRelay::RunningPipelines() const {
    return shared_->Running();
}

bool MediaRelay::Handle(const ServerRequest& request, ServerResponse& response) {
    const std::optional<RelayPath> path = ReadRelayPath(request.GetPath());
    if (!path) return false;
    const std::shared_ptr<Entry> entry = shared_->Find(path->token);
    if (!entry) return false;
    const int port = server_.Port();
    // Samsung TVs ask the media's answer for its subtitle.
    if ((path->kind == "src" || path->kind[0] == 's') && !entry->source.captionAddress.empty() &&
        request.GetHeader("getcaptionInfo.sec") == "1") {
        response.SetHeader("CaptionInfo.sec", entry->source.captionAddress);
    }
    if (path->kind == "src")
        return PassThrough(entry, shared_, entry->source.input, false, port, request, response);
    const std::optional<size_t> number = NumberAfter(path->kind);
    if (!number) return false;
    if (path->kind[0] == 'u') {
        const std::optional<std::string> address = entry->AddressNumbered(*number);
        return address && PassThrough(entry, shared_, *address, true, port, request, response);
    }
    if (path->kind[0] == 's' && entry->plan.step != RelayStep::PassThrough)
        return Pipeline(entry, shared_, static_cast<double>(*number) / 1000.0, port, request,
                        response);
    return false;
}

}  // namespace vantrel
