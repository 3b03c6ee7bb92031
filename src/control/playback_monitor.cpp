#include "control/playback_monitor.h"

#include <algorithm>

#include "control/av_transport_client.h"
#include "control/event_subscription.h"
#include "control/playback_query.h"
#include "control/rendering_control_client.h"
#include "platform/limits.h"
#include "platform/url_parts.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

// Renewed at half the granted time: a renewal that is lost or slow still has
// the other half to get through.
Clock::time_point RenewTime(int grantedSeconds) {
    return Clock::now() + std::chrono::milliseconds(std::max(grantedSeconds, 1) * 500);
}

// While the renderer does not answer it is asked again after 1, 2, 4 and
// then every 5 seconds: it comes back by itself (restarted, or woken from a
// stop), without "N".
constexpr std::chrono::milliseconds kLongestRetry{5000};

// After a seek the renderer is asked again this many times, this far apart.
constexpr int kSeekFollowUps = 2;
constexpr std::chrono::milliseconds kSeekFollowUpInterval{400};

bool Moving(const std::string& transportState) {
    return transportState == "PLAYING" || transportState == "TRANSITIONING";
}

// Takes over what `query` asked the renderer for. When an event arrived
// while the question was out, what events carry is newer than the answer
// and stays.
void Merge(PlaybackState& into, const PlaybackState& asked, PlaybackQuery query,
           bool eventArrived) {
    into.reachable = asked.reachable;
    into.hasRenderingControl = asked.hasRenderingControl;
    into.position = asked.position;
    if (eventArrived) return;
    into.duration = asked.duration;
    into.uri = asked.uri;
    into.title = asked.title;
    if (query == PlaybackQuery::Position) return;
    into.transportState = asked.transportState;
    if (query == PlaybackQuery::Transport) return;
    into.volume = asked.volume;
    into.mute = asked.mute;
}

}  // namespace

void PlaybackMonitor::Watch(std::optional<DeviceRecord> renderer, CallbackUrlFor callbackUrl,
                            Changed changed) {
    std::lock_guard lock(mutex_);
    target_ = std::move(renderer);
    callbackUrl_ = std::move(callbackUrl);
    changed_ = std::move(changed);
    ++wanted_;
    cancel_ = true;  // ends a request to the renderer watched so far
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_all();
}

void PlaybackMonitor::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
        cancel_ = true;
    }
    wake_.notify_all();
    thread_.join();
    std::lock_guard lock(mutex_);
    stopping_ = false;
    target_.reset();
    renderer_.reset();
    callbackUrl_ = {};
    changed_ = {};
    activeChanged_ = {};
    active_ = wanted_;
    state_ = {};
    published_.reset();
}

void PlaybackMonitor::SetPollingAllowed(bool allowed) {
    std::lock_guard lock(mutex_);
    pollingAllowed_ = allowed;
    wake_.notify_all();
}

void PlaybackMonitor::RefreshNow() {
    std::lock_guard lock(mutex_);
    refreshWanted_ = true;
    nextPoll_ = Clock::now();
    wake_.notify_all();
}

void PlaybackMonitor::RefreshAfterSeek() {
    std::lock_guard lock(mutex_);
    refreshWanted_ = true;
    followUpRefreshes_ = kSeekFollowUps;
    nextPoll_ = Clock::now();
    wake_.notify_all();
}

void PlaybackMonitor::AddressesChanged() {
    std::lock_guard lock(mutex_);
    addressesChanged_ = true;
    wake_.notify_all();
}

void PlaybackMonitor::SetRelocate(Relocate relocate) {
    std::lock_guard lock(mutex_);
    relocate_ = std::move(relocate);
}

PlaybackState PlaybackMonitor::Current() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool PlaybackMonitor::UsesEvents() const {
    std::lock_guard lock(mutex_);
    return avTransportEvents_;
}

void PlaybackMonitor::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (active_ != wanted_) {
            Switch(lock);
            continue;
        }
        if (!renderer_) {
            wake_.wait(lock);
            continue;
        }
        if (addressesChanged_) {
            FollowOwnAddress(lock);
            continue;
        }
        RenewDue(lock);
        if (stopping_ || active_ != wanted_) continue;
        if (PollWanted() && Clock::now() >= nextPoll_) {
            Poll(lock);
            continue;
        }
        wake_.wait_until(lock, NextWake());
    }
    cancel_ = false;  // the cancellations still go out
    UnsubscribeAll(lock);
}

void PlaybackMonitor::Switch(std::unique_lock<std::mutex>& lock) {
    const unsigned generation = wanted_;
    cancel_ = false;
    UnsubscribeAll(lock);
    if (stopping_) return;
    active_ = generation;
    renderer_ = target_;
    activeChanged_ = changed_;
    activeCallbackUrl_ = renderer_ && callbackUrl_ ? callbackUrl_(renderer_->baseUrl) : "";
    rendererHost_ = renderer_ ? UrlHost(renderer_->baseUrl, false) : "";
    state_ = {};
    published_.reset();
    avTransportEvents_ = false;
    retryInterval_ = kPollInterval;
    followUpRefreshes_ = 0;
    if (!renderer_) return;
    Subscribe(*renderer_, lock);
    refreshWanted_ = true;  // the first look at the renderer asks for everything
    nextPoll_ = Clock::now();
}

void PlaybackMonitor::Subscribe(const DeviceRecord& renderer, std::unique_lock<std::mutex>& lock) {
    if (activeCallbackUrl_.empty()) return;
    const unsigned generation = active_;
    subscribing_ = true;
    for (const char* type : {kAvTransportType, kRenderingControlType}) {
        const ServiceAddress service = FindService(renderer, type);
        if (!service.found || service.eventPath.empty()) continue;
        const std::string eventUrl = JoinUrlPath(service.baseUrl, service.eventPath);
        const std::string callback = activeCallbackUrl_;
        lock.unlock();
        const std::optional<SubscriptionGrant> grant =
            EventSubscription(eventUrl, &cancel_).Subscribe(callback);
        lock.lock();
        // Kept even when another renderer is wanted by now: the next switch
        // cancels it.
        if (grant) {
            const bool avTransport = type == std::string_view(kAvTransportType);
            subscriptions_.push_back(
                {eventUrl, grant->sid, avTransport, generation, RenewTime(grant->timeoutSeconds)});
            if (avTransport && generation == active_) avTransportEvents_ = true;
        }
        wake_.notify_all();  // an early event waits for this SID
        if (stopping_ || generation != wanted_) break;
    }
    subscribing_ = false;
    wake_.notify_all();
}

void PlaybackMonitor::RenewDue(std::unique_lock<std::mutex>& lock) {
    for (size_t i = 0; i < subscriptions_.size();) {
        if (Clock::now() < subscriptions_[i].renewAt) {
            ++i;
            continue;
        }
        const Subscription due = subscriptions_[i];
        const std::string callback = activeCallbackUrl_;
        lock.unlock();
        const EventSubscription service(due.eventUrl, &cancel_);
        std::optional<SubscriptionGrant> grant = service.Renew(due.sid);
        // A renderer that restarted has forgotten us: subscribe anew.
        bool renewed = static_cast<bool>(grant);
        if (!grant && !cancel_) grant = service.Subscribe(callback);
        lock.lock();
        // Only this thread changes the list: entry i is still `due`.
        if (grant) {
            subscriptions_[i].sid = grant->sid;
            subscriptions_[i].renewAt = RenewTime(grant->timeoutSeconds);
            // Events sent while we were forgotten are lost: ask for the state.
            if (!renewed) refreshWanted_ = true;
            ++i;
            continue;
        }
        if (due.avTransport) avTransportEvents_ = false;  // asked on a timer from now on
        subscriptions_.erase(subscriptions_.begin() + static_cast<long>(i));
        if (stopping_ || active_ != wanted_) return;
    }
}

bool PlaybackMonitor::PollWanted() const {
    if (!renderer_) return false;
    if (refreshWanted_ || !published_) return true;
    // One that does not answer sends no events either: it is asked until it does.
    return pollingAllowed_ &&
           (!avTransportEvents_ || Moving(state_.transportState) || !state_.reachable);
}

Clock::time_point PlaybackMonitor::NextWake() const {
    Clock::time_point next = Clock::time_point::max();
    for (const Subscription& subscription : subscriptions_)
        next = std::min(next, subscription.renewAt);
    if (PollWanted()) next = std::min(next, nextPoll_);
    return next;
}

void PlaybackMonitor::Poll(std::unique_lock<std::mutex>& lock) {
    const unsigned generation = active_;
    PlaybackQuery query = PlaybackQuery::Everything;
    if (!refreshWanted_ && published_)
        query = avTransportEvents_ ? PlaybackQuery::Position : PlaybackQuery::Transport;
    // Without RenderingControl events the volume is asked for too.
    if (query == PlaybackQuery::Transport && state_.hasRenderingControl &&
        std::none_of(subscriptions_.begin(), subscriptions_.end(),
                     [](const Subscription& s) { return !s.avTransport; }))
        query = PlaybackQuery::Everything;
    // One that did not answer may have restarted: all it says is news.
    const bool wasReachable = state_.reachable || !published_;
    if (!wasReachable) query = PlaybackQuery::Everything;
    refreshWanted_ = false;
    PlaybackState asked = state_;
    const DeviceRecord renderer = *renderer_;
    const uint64_t eventsBefore = eventsApplied_;
    lock.unlock();
    QueryPlayback(renderer, query, asked, &cancel_);
    lock.lock();
    if (generation != active_ || stopping_) return;
    Merge(state_, asked, query, eventsApplied_ != eventsBefore);
    if (!state_.reachable) {
        nextPoll_ = Clock::now() + retryInterval_;
        retryInterval_ = std::min(retryInterval_ * 2, kLongestRetry);
    } else {
        nextPoll_ = Clock::now() + kPollInterval;
        retryInterval_ = kPollInterval;
        if (followUpRefreshes_ > 0) {
            --followUpRefreshes_;
            refreshWanted_ = true;
            nextPoll_ = Clock::now() + kSeekFollowUpInterval;
        }
    }
    PublishLocked();
    if (!wasReachable && state_.reachable) Returned(lock);
    if (!state_.reachable) Relocated(lock);
}

void PlaybackMonitor::Relocated(std::unique_lock<std::mutex>& lock) {
    if (!relocate_ || !renderer_) return;
    const unsigned generation = active_;
    const Relocate relocate = relocate_;
    const std::string uuid = renderer_->uuid;
    lock.unlock();
    const std::optional<DeviceRecord> now = relocate(uuid);
    lock.lock();
    if (generation != active_ || stopping_ || !now || !renderer_ ||
        now->baseUrl == renderer_->baseUrl)
        return;
    renderer_ = *now;
    rendererHost_ = UrlHost(now->baseUrl, false);
    activeCallbackUrl_ = callbackUrl_ ? callbackUrl_(now->baseUrl) : "";
    nextPoll_ = Clock::now();  // asked there at once; Returned subscribes there
}

void PlaybackMonitor::FollowOwnAddress(std::unique_lock<std::mutex>& lock) {
    addressesChanged_ = false;
    if (!renderer_ || !callbackUrl_) return;
    const std::string callback = callbackUrl_(renderer_->baseUrl);
    if (callback == activeCallbackUrl_) return;
    // The renderer would send its events to an address we no longer have.
    activeCallbackUrl_ = callback;
    Returned(lock);
}

void PlaybackMonitor::Returned(std::unique_lock<std::mutex>& lock) {
    // A restarted renderer has forgotten our subscriptions, and one that was
    // stopped may have dropped them: subscribe anew, then ask for
    // everything, which changed while it was away.
    UnsubscribeAll(lock);
    if (stopping_ || active_ != wanted_ || !renderer_) return;
    const DeviceRecord renderer = *renderer_;
    Subscribe(renderer, lock);
    refreshWanted_ = true;
    nextPoll_ = Clock::now();
}

void PlaybackMonitor::UnsubscribeAll(std::unique_lock<std::mutex>& lock) {
    std::vector<Subscription> ending;
    ending.swap(subscriptions_);
    avTransportEvents_ = false;
    if (ending.empty()) return;
    lock.unlock();
    for (const Subscription& subscription : ending)
        EventSubscription(subscription.eventUrl, &cancel_).Unsubscribe(subscription.sid);
    lock.lock();
}

void PlaybackMonitor::PublishLocked() {
    if (active_ != wanted_ || (published_ && *published_ == state_)) return;
    published_ = state_;
    if (activeChanged_) activeChanged_(state_);
}

bool PlaybackMonitor::HandleNotify(const ServerRequest& request, ServerResponse& response) {
    if (request.GetMethod() != "NOTIFY") return false;
    const std::string sid = request.GetHeader("SID");
    std::unique_lock lock(mutex_);
    // A subscription of the renderer watched before may still be waiting
    // for its cancellation: its events are not this renderer's.
    const auto known = [&] {
        return std::any_of(
            subscriptions_.begin(), subscriptions_.end(),
            [&](const Subscription& s) { return s.sid == sid && s.generation == active_; });
    };
    // Renderers send the initial event as soon as they have answered
    // SUBSCRIBE, often before that answer has been read here.
    if (!known() && subscribing_) {
        wake_.wait_for(lock, std::chrono::milliseconds(limits::kEarlyEventWaitMs),
                       [&] { return known() || !subscribing_ || stopping_; });
    }
    // Events of another subscription, or from a host that is not the
    // renderer, are not read.
    if (sid.empty() || !known() || request.GetPeerAddress() != rendererHost_) {
        response.SetStatus(412);
        return true;
    }
    if (!ApplyEvent(state_, request.GetPostData())) {
        response.SetStatus(400);
        return true;
    }
    ++eventsApplied_;
    PublishLocked();
    wake_.notify_all();  // a renderer that now plays is asked for its position
    response.SetStatus(200);
    return true;
}

}  // namespace vantrel
