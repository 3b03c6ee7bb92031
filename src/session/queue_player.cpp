/*
 * A single worker thread runs Run, which takes Play, Next, Previous and Stop orders from orders_.
 * When none are waiting and a queue is active, it polls the renderer every kPollInterval. PlayItem
 * publishes a local file, pushes it through push_ and reports. On success, PrepareNext hands the
 * following item to SetNextAVTransportURI, and Poll later spots either the renderer's track
 * switching to that item or a stop near the end, then calls Advance. Callers share only queue_,
 * orders_ and quitting_ (under mutex_) and the atomics; the worker drops the lock around every
 * network call.
 */
#include "session/queue_player.h"

#include "captures/didl_lite.h"
#include "control/action_failure.h"
#include "control/av_transport_client.h"
#include "control/playback_state.h"

namespace vantrel {
namespace {

// An item that stops this close to its end (or later) has ended: positions
// come in whole seconds, a few seconds apart on some renderers.
constexpr int kNearEndSeconds = 3;

std::string TitleOfEntry(const QueueEntry& entry) {
    // A playlist's #EXTINF title wins over one derived from the value.
    return entry.title.empty() ? TitleOf(entry.value) : entry.title;
}

}  // namespace

QueuePlayer::QueuePlayer(DeviceRecord renderer, FileServer& files, Push push, Reported reported)
    : renderer_(std::move(renderer)),
      files_(files),
      push_(std::move(push)),
      reported_(std::move(reported)),
      worker_([this] { Run(); }) {}

QueuePlayer::~QueuePlayer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the waiting predicate in Run sees it.
        quitting_ = true;
    }
    // Aborts a push or SOAP call in flight, so the join below does not wait for it.
    cancel_ = true;
    wake_.notify_all();
    worker_.join();
    // Safe to touch the worker's tokens only after the join.
    WithdrawNext();
    if (!playingToken_.empty()) files_.WithdrawQueued(playingToken_);
}

void QueuePlayer::Edit(const std::function<void(PlayQueue& queue)>& edit) {
    std::lock_guard lock(mutex_);
    // `edit` runs under the non-recursive mutex_, so calling this player's locking methods from
    // inside it would deadlock.
    edit(queue_);
}

PlayQueue QueuePlayer::Snapshot() const {
    std::lock_guard lock(mutex_);
    return queue_;
}

void QueuePlayer::Play(size_t position) {
    {
        std::lock_guard lock(mutex_);
        orders_.push_back({Command::Play, position});
    }
    wake_.notify_all();
}

void QueuePlayer::Next() {
    {
        std::lock_guard lock(mutex_);
        orders_.push_back({Command::Next, 0});
    }
    wake_.notify_all();
}

void QueuePlayer::Previous() {
    {
        std::lock_guard lock(mutex_);
        orders_.push_back({Command::Previous, 0});
    }
    wake_.notify_all();
}

void QueuePlayer::Stop() {
    {
        std::lock_guard lock(mutex_);
        orders_.push_back({Command::Stop, 0});
    }
    wake_.notify_all();
}

void QueuePlayer::SetGapless(bool on) {
    gapless_ = on;
}

void QueuePlayer::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Wakes on an order or on quitting, or after 250 ms for a poll.
        wake_.wait_for(lock, kPollInterval, [this] { return quitting_ || !orders_.empty(); });
        if (quitting_) return;
        if (orders_.empty()) {
            if (!active_) continue;
            lock.unlock();
            Poll();
            lock.lock();
            continue;
        }
        const Order order = orders_.front();
        orders_.pop_front();
        std::optional<size_t> target;
        if (order.command == Command::Play) target = order.position;
        // Next and Previous are decided by the queue under the lock. A Play position is not
        // checked here; PlayItem drops one out of range.
        if (order.command == Command::Next) target = queue_.Next();
        if (order.command == Command::Previous) target = queue_.Previous();
        lock.unlock();
        if (order.command == Command::Stop) {
            // Cleared first, so the worker stops polling and the STOPPED it causes is never taken
            // as an item's end.
            active_ = false;
            WithdrawNext();
            AvTransportClient(renderer_, &cancel_).Stop();
            Report(QueueReport::Kind::Stopped, CurrentPosition());
        } else if (target) {
            // A choice by the user starts a new run of failures.
            failuresInARow_ = 0;
            PlayItem(*target);
        }
        lock.lock();
    }
}

void QueuePlayer::PlayItem(size_t position) {
    QueueEntry entry;
    {
        std::lock_guard lock(mutex_);
        // A position beyond the queue, after an edit for instance, is ignored without a report.
        if (position >= queue_.Items().size()) return;
        queue_.SetCurrent(position);
        entry = queue_.Items()[position];
    }
    WithdrawNext();
    // The previous item's publication is withdrawn before the new push.
    if (!playingToken_.empty()) files_.WithdrawQueued(playingToken_);
    playingToken_.clear();
    // A file goes at an address of its own, as every queued file does.
    PushMedia media{entry.value, false, TitleOfEntry(entry)};
    if (entry.kind == PushInput::Kind::File) {
        const FileServer::Queued queued = files_.PublishQueued(entry.value, renderer_.baseUrl);
        playingToken_ = queued.token;
        media.value = queued.address;
    }
    const MediaPushResult result = push_(media, &cancel_);
    // A cancelled push comes from the destructor, so nothing is reported.
    if (cancel_) return;
    if (!result.ok) {
        Report(QueueReport::Kind::Failed, position, result.failure);
        // Each item failing in turn ends it rather than going round for ever.
        size_t count = 0;
        {
            std::lock_guard lock(mutex_);
            count = queue_.Items().size();
        }
        // The count is read again because the queue may have been edited. With three items all
        // failing, the third failure makes the run 3, which is at least 3, so the queue ends.
        if (++failuresInARow_ >= count) {
            active_ = false;
            Report(QueueReport::Kind::Ended, position);
            return;
        }
        std::optional<size_t> next;
        {
            std::lock_guard lock(mutex_);
            next = queue_.AfterEnd();
        }
        Advance(next);
        return;
    }
    failuresInARow_ = 0;
    active_ = true;
    playingAddress_ = result.address;
    sawPlaying_ = false;
    lastPosition_ = 0;
    // Taken from the probe when known; 0 until a PLAYING poll reads the track duration.
    duration_ = result.facts ? static_cast<int>(result.facts->durationSeconds) : 0;
    Report(QueueReport::Kind::Playing, position);
    PrepareNext();
}

// Gives the renderer the next item ahead of time, where it takes it.
void QueuePlayer::PrepareNext() {
    // Gapless off, or SetNextAVTransportURI refused once for this player: nothing is prepared.
    if (!gapless_ || refusedNext_) return;
    std::optional<size_t> next;
    QueueEntry entry;
    {
        std::lock_guard lock(mutex_);
        next = queue_.AfterEnd();
        if (next) entry = queue_.Items()[*next];
    }
    if (!next) return;
    std::string address = entry.value;
    std::string localPath;
    if (entry.kind == PushInput::Kind::File) {
        const FileServer::Queued queued = files_.PublishQueued(entry.value, renderer_.baseUrl);
        nextToken_ = queued.token;
        address = queued.address;
        // A local path goes to the DIDL-Lite only for files.
        localPath = entry.value;
    }
    const ActionResult<ActionDone> set =
        AvTransportClient(renderer_, &cancel_)
            .SetNextAVTransportURI(address, DidlLiteFor(address, localPath, TitleOfEntry(entry)));
    if (!set) {
        // Not offered, or refused: the plain way, from now on.
        WithdrawNext();
        // A cancelled call is no refusal, so the player stays gapless.
        if (cancel_) return;
        refusedNext_ = true;
        Report(QueueReport::Kind::PlainWay, *next,
               FailureOf("SetNextAVTransportURI", set.Failure()));
        return;
    }
    // Kept so that Poll can recognise the renderer's change of track by its URI.
    nextAddress_ = address;
    nextPosition_ = next;
}

void QueuePlayer::WithdrawNext() {
    if (!nextToken_.empty()) files_.WithdrawQueued(nextToken_);
    nextToken_.clear();
    nextAddress_.clear();
    nextPosition_.reset();
}

void QueuePlayer::Poll() {
    const AvTransportClient transport(renderer_, &cancel_);
    const ActionResult<TransportInfo> info = transport.GetTransportInfo();
    // A failed read skips this round; the next poll tries again.
    if (!info || cancel_) return;
    const ActionResult<PositionInfo> position = transport.GetPositionInfo();
    // The renderer moved on to the item given ahead of time.
    if (position && !nextAddress_.empty() && position->trackUri == nextAddress_) {
        const size_t now = *nextPosition_;
        {
            std::lock_guard lock(mutex_);
            queue_.SetCurrent(now);
        }
        if (!playingToken_.empty()) files_.WithdrawQueued(playingToken_);
        playingToken_ = nextToken_;
        playingAddress_ = nextAddress_;
        nextToken_.clear();
        nextAddress_.clear();
        nextPosition_.reset();
        sawPlaying_ = info->state == "PLAYING";
        lastPosition_ = 0;
        // Unknown until a PLAYING poll reads trackDuration.
        duration_ = 0;
        Report(QueueReport::Kind::Playing, now);
        PrepareNext();
        return;
    }
    if (info->state == "PLAYING") {
        sawPlaying_ = true;
        if (position) {
            // A relative time that fails to parse keeps the last good position.
            lastPosition_ = ParseMediaTime(position->relativeTime).value_or(lastPosition_);
            const int duration = ParseMediaTime(position->trackDuration).value_or(0);
            if (duration > 0) duration_ = duration;
        }
        return;
    }
    const bool stopped = info->state == "STOPPED" || info->state == "NO_MEDIA_PRESENT";
    // PAUSED or TRANSITIONING does nothing, and neither does a stop before the item was ever seen
    // playing, such as one during loading.
    if (!stopped || !sawPlaying_) return;
    // Stopped after playing: at the end, the next item; before it, the
    // user (or the TV's remote) stopped it.
    const bool atEnd = info->state == "NO_MEDIA_PRESENT" || duration_ <= 0 ||
                       lastPosition_ >= duration_ - kNearEndSeconds;
    if (!atEnd) {
        active_ = false;
        WithdrawNext();
        Report(QueueReport::Kind::Stopped, CurrentPosition());
        return;
    }
    std::optional<size_t> next;
    {
        std::lock_guard lock(mutex_);
        next = queue_.AfterEnd();
    }
    Advance(next);
}

void QueuePlayer::Advance(std::optional<size_t> next) {
    // Whatever follows is pushed in full, even when the renderer was given it ahead of time.
    if (next) {
        PlayItem(*next);
        return;
    }
    active_ = false;
    WithdrawNext();
    Report(QueueReport::Kind::Ended, CurrentPosition());
}

size_t QueuePlayer::CurrentPosition() const {
    std::lock_guard lock(mutex_);
    // 0 when the queue has no current item.
    return queue_.Current().value_or(0);
}

void QueuePlayer::Report(QueueReport::Kind kind, size_t position, Failure failure) {
    if (!reported_) return;
    QueueReport report;
    report.kind = kind;
    report.position = position;
    report.failure = std::move(failure);
    {
        std::lock_guard lock(mutex_);
        // A position no longer in the queue gives an empty title. reported_ is called outside the
        // lock, so it may call Edit or Snapshot.
        if (position < queue_.Items().size()) report.title = TitleOfEntry(queue_.Items()[position]);
    }
    reported_(report);
}

}  // namespace vantrel
