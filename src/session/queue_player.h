#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "control/file_server.h"
#include "devices/device_record.h"
#include "session/media_push.h"
#include "session/play_queue.h"

namespace vantrel {

// What a queue's player says as it goes.
struct QueueReport {
    enum class Kind {
        Playing,   // item `position` plays (pushed, or the renderer moved on to it)
        Failed,    // item `position` could not be pushed (`failure` says why); the next follows
        PlainWay,  // the renderer refused SetNextAVTransportURI: each item is pushed in turn
        Ended,     // the queue ended
        Stopped,   // stopped: by the user, or on the renderer before the item's end
    };
    Kind kind = Kind::Playing;
    size_t position = 0;
    std::string title;
    Failure failure;
};

// Plays a queue on one renderer: pushes an item as a single push does
// (probe, relay, subtitle), and where the renderer offers
// SetNextAVTransportURI gives it the next item ahead of time (gmediarender
// and Rygel then play on without a gap) and follows its change of track;
// elsewhere, or in the plain way, pushes the next item when the current one
// ends (STOPPED after PLAYING near its end, or NO_MEDIA_PRESENT). Local
// files are published each at an address of their own while queued. Owns
// one thread, which does every network call; its methods may be called
// from any thread and return at once.
class QueuePlayer {
public:
    // Pushes one item: the session's push.
    using Push =
        std::function<MediaPushResult(const PushMedia& media, const std::atomic<bool>* cancel)>;
    using Reported = std::function<void(const QueueReport& report)>;

    QueuePlayer(DeviceRecord renderer, FileServer& files, Push push, Reported reported);
    ~QueuePlayer();
    QueuePlayer(const QueuePlayer&) = delete;
    QueuePlayer& operator=(const QueuePlayer&) = delete;

    // The queue, to read and edit (under its lock): `edit` runs with it.
    void Edit(const std::function<void(PlayQueue& queue)>& edit);
    PlayQueue Snapshot() const;

    // Plays item `position`, then the rest in turn.
    void Play(size_t position);
    void Next();
    void Previous();
    // Stops the renderer and advancing.
    void Stop();
    // Off: the plain way, one push per item (for renderers that misbehave
    // with SetNextAVTransportURI).
    void SetGapless(bool on);

    // How often the renderer's state is read while a queue plays.
    static constexpr auto kPollInterval = std::chrono::milliseconds(250);

private:
    enum class Command { Play, Next, Previous, Stop };
    struct Order {
        Command command;
        size_t position = 0;
    };

    void Run();
    void PlayItem(size_t position);
    void PrepareNext();
    void Poll();
    void Advance(std::optional<size_t> next);
    void Report(QueueReport::Kind kind, size_t position, Failure failure = {});
    // The item playing, or the first before any.
    size_t CurrentPosition() const;
    void WithdrawNext();

    const DeviceRecord renderer_;
    FileServer& files_;
    const Push push_;
    const Reported reported_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    PlayQueue queue_;           // guarded by mutex_
    std::deque<Order> orders_;  // guarded by mutex_
    bool quitting_ = false;     // guarded by mutex_
    std::atomic<bool> gapless_{true};
    std::atomic<bool> cancel_{false};

    // The worker's own.
    bool active_ = false;         // a queue plays: poll and advance
    bool refusedNext_ = false;    // SetNextAVTransportURI refused once: the plain way
    std::string playingAddress_;  // what the renderer was given for the current item
    std::string nextAddress_;     // the next item, given ahead of time
    std::optional<size_t> nextPosition_;
    std::string nextToken_;     // its file's publication, withdrawn when passed over
    std::string playingToken_;  // the current item's, withdrawn when it is done
    bool sawPlaying_ = false;
    int lastPosition_ = 0;
    int duration_ = 0;
    size_t failuresInARow_ = 0;

    std::thread worker_;  // last: starts when all else is ready
};

}  // namespace vantrel
