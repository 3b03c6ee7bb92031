#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "platform/app_server.h"
#include "platform/synced_text.h"

namespace vantrel {

// The file server takes the first free port of ten from here, so that
// firewall rules and users can rely on a small known range.
inline constexpr int kFileServerFirstPort = 16789;

// The HTTP server that serves the one published local file at "/1" (and its
// subtitle at "/1.srt"), to renderers that were pushed its address, and
// takes the events of the
// renderer being watched at "/event". The window and the command line start
// it the same way.
//
// Threads: Start, Stop and Publish run on the caller's thread; the server's
// own threads read the published path.
class FileServer {
public:
    // Binds "/1" and starts on the first of the ten ports from
    // kFileServerFirstPort that is free and can be bound. False when none.
    bool Start();
    // Waits for requests in progress, then stops.
    void Stop();
    bool IsRunning() const { return server_.IsRunning(); }
    // The port it listens on; 0 before it has started.
    int Port() const { return port_; }

    // Serves `path` at "/1" from now on and returns the address at which the
    // renderer at `rendererUrl` can fetch it: our address on the renderer's
    // network, the port, and a time stamp ("http://192.168.1.2:16789/1?1700000000").
    std::string Publish(const std::string& path, const std::string& rendererUrl);
    // The file served now; empty before the first publication.
    std::string PublishedPath() const { return publishedPath_.Get(); }

    // Serves `srt` (a UTF-8 SubRip file) at "/1.srt" from now on, as the
    // subtitle of the published file at `forPath` (empty: of an address the
    // renderer fetches elsewhere), and returns its address for the renderer
    // at `rendererUrl`. The published file's answers name it in the
    // CaptionInfo.sec header to TVs that ask (Samsung: "getcaptionInfo.sec:
    // 1"). Publishing another file withdraws it.
    std::string PublishSubtitle(std::string srt, const std::string& forPath,
                                const std::string& rendererUrl);

    // Serves `path` at "/f/TOKEN/NAME" as well, until withdrawn: a queue's
    // files are all published while they wait their turn, so that the next
    // one can be given to the renderer ahead of time. The token names it.
    struct Queued {
        std::string token;
        std::string address;  // for the renderer at the address given
    };
    Queued PublishQueued(const std::string& path, const std::string& rendererUrl);
    void WithdrawQueued(const std::string& token);

    // Hands the requests to "/event" to `handler` (an empty one: answers 404
    // from now on). Returns once no request is still in the handler before.
    void SetEventHandler(RouteHandler handler);
    // Where the renderer at `rendererUrl` sends its events; empty while the
    // server does not run.
    std::string EventCallbackUrl(const std::string& rendererUrl) const;

private:
    bool ForwardEvent(const ServerRequest& request, ServerResponse& response);
    bool ServeFile(const ServerRequest& request, ServerResponse& response);
    bool ServeSubtitle(ServerResponse& response);
    bool ServeQueued(const ServerRequest& request, ServerResponse& response);

    // The subtitle served at "/1.srt", the file it belongs to, its address.
    struct Subtitle {
        std::shared_ptr<const std::string> srt;
        std::string forPath;
        std::string address;
    };

    AppServer server_;
    std::shared_mutex eventMutex_;
    RouteHandler eventHandler_;  // guarded by eventMutex_
    SyncedText publishedPath_;
    std::mutex subtitleMutex_;
    Subtitle subtitle_;  // guarded by subtitleMutex_
    std::mutex queuedMutex_;
    std::map<std::string, std::string> queued_;  // guarded by queuedMutex_: token to path
    uint64_t queuedCount_ = 0;                   // guarded by queuedMutex_
    std::atomic<int> port_{0};
};

}  // namespace vantrel
