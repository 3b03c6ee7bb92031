#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/relay_choice.h"
#include "platform/app_server.h"

namespace vantrel {

// What the relay fetches for a renderer.
struct RelaySource {
    std::string input;                 // a local path, or an http(s) address
    std::vector<std::string> headers;  // header lines sent upstream ("Referer: …")
    // A UTF-8 SubRip text drawn into the picture when the video is transcoded.
    std::string burnSubtitle = {};
    // The subtitle's address, named in CaptionInfo.sec to TVs that ask.
    std::string captionAddress = {};
};

// Vantrel's relay: an HTTP server of its own (a thread per connection, as
// its bytes come from upstream servers and ffmpeg while they are sent), on
// a port of the file server's range, that hands renderers media they could
// not fetch or play themselves:
// - "/r/TOKEN/src/NAME": the source passed through (HTTPS fetched and served
//   over HTTP, the user's headers added upstream, Range passed on), with HLS
//   playlists rewritten so that every address in them comes here too
//   ("/r/TOKEN/uN/NAME", the N-th address this media's playlists named);
// - "/r/TOKEN/sMS/media.ts" (or .mp4): ffmpeg's remux or transcode of the
//   source from MS milliseconds on; a renderer's TimeSeekRange.dlna.org
//   request restarts it at that time.
// Tokens are random: nobody else on the network can make the relay fetch
// an address the user did not push.
class MediaRelay {
public:
    MediaRelay();
    ~MediaRelay();
    MediaRelay(const MediaRelay&) = delete;
    MediaRelay& operator=(const MediaRelay&) = delete;

    // Starts on the first free port of the file server's range (true at once
    // when it runs already); false when none.
    bool Start();
    void Stop();
    bool IsRunning() const { return server_.IsRunning(); }
    int Port() const { return server_.Port(); }

    // What a renderer is given for some media.
    struct Offer {
        std::string token;
        std::string address;          // for the renderer, on our address in its network
        std::string loopbackAddress;  // the source passed through, for ffprobe here
    };
    // Offers `source` as `plan` says (PassThrough, Remux or Transcode) to the
    // renderer at `rendererUrl`; the oldest offer goes past
    // limits::kMaxRelayedMedia. `durationSeconds` (0: unknown) is told to
    // renderers that seek by time. Empty when the relay does not run.
    Offer Add(RelaySource source, const RelayPlan& plan, double durationSeconds,
              const std::string& rendererUrl);
    // The same offer as a renderer's address starting at `seconds` into the media.
    std::string AddressAt(const std::string& token, double seconds,
                          const std::string& rendererUrl) const;
    // Withdraws an offer: its streams end, its ffmpeg children are killed.
    void Remove(const std::string& token);

    // Whether a renderer has fetched the offer's stream, and what went wrong
    // with it last (ffmpeg's last words, the upstream failure); empty when nothing.
    bool Fetched(const std::string& token) const;
    std::string LastProblem(const std::string& token) const;
    // The addresses its playlists named (segments, keys) that failed every
    // attempt: the gaps of what was fetched.
    std::vector<std::string> MissedAddresses(const std::string& token) const;
    // How many of the offer's fetches failed since the last that did not,
    // and of how many different addresses: an address that expired fails
    // them all.
    struct FailureRun {
        int fetches = 0;
        int addresses = 0;
    };
    FailureRun FailuresInARow(const std::string& token) const;
    // ffmpeg children running now, for tests and the status line.
    size_t RunningPipelines() const;

    struct Entry;
    struct Shared;

private:
    bool Handle(const ServerRequest& request, ServerResponse& response);

    std::shared_ptr<Shared> shared_;
    AppServer server_;
};

}  // namespace vantrel
