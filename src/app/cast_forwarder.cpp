/*
 * Forwards casts captured by the emulated renderer to a chosen real renderer, and relays the
 * controller's commands and queries to that renderer. Forward queues captures under mutex_. Push,
 * running on the thread that Start creates, takes them one at a time, pushes each with the lock
 * released, and reports through the outcome callback. Handle maps a request to a playback command,
 * waits in WaitForPushes until the queue is empty and no push is under way, and then runs it;
 * other requests go to Query, which turns the target's answers into reply values. Stop sets
 * stopping_ and cancel_, and cancel_ is passed to every blocking call here, so waits and pushes
 * end early.
 */
#include "app/cast_forwarder.h"

#include "app/messages.h"
#include "control/av_transport_client.h"
#include "control/playback_command.h"
#include "control/playback_state.h"
#include "control/push.h"
#include "control/rendering_control_client.h"
#include "renderer/renderer_identity.h"
#include "renderer/transport_answers.h"
#include "support/upnp_error.h"

namespace vantrel {
namespace {

using Kind = PlaybackCommand::Kind;

// A renderer that cannot be reached fails the controller's action as a
// renderer that cannot perform it would.
Forwarded Refusal(const ActionFailure& failure) {
    // A failure that carries a UPnP fault passes its code on; a failure without one becomes
    // ActionFailed.
    const int code =
        failure.fault ? failure.fault->code : static_cast<int>(UpnpError::ActionFailed);
    return {Forwarded::Kind::Refused, code, {}};
}

Forwarded Answer(std::vector<std::pair<std::string, std::string>> values) {
    return {Forwarded::Kind::Answered, 0, std::move(values)};
}

// The controller's command as one the real renderer is sent.
std::optional<PlaybackCommand> CommandOf(std::string_view serviceType,
                                         const RendererRequest& request) {
    const std::string& action = request.action;
    if (serviceType == renderer::kAvTransportType) {
        if (action == "Play") return PlaybackCommand{Kind::Play, 0};
        if (action == "Pause") return PlaybackCommand{Kind::Pause, 0};
        if (action == "Stop") return PlaybackCommand{Kind::Stop, 0};
        if (action == "Seek") {
            const std::string unit = request.Argument("Unit");
            const std::optional<int> target = ParseMediaTime(request.Argument("Target"));
            // Only a time-based seek with a parseable Target becomes a command. Any other Unit, or
            // a bad Target, yields nullopt, so Handle passes the request to Query, which returns
            // the default Forwarded for Seek.
            if ((unit == "REL_TIME" || unit == "ABS_TIME") && target)
                return PlaybackCommand{Kind::SeekTo, *target};
        }
    } else if (serviceType == renderer::kRenderingControlType) {
        if (action == "SetVolume")
            return PlaybackCommand{Kind::SetVolume, std::atoi(request.Argument("DesiredVolume").c_str())};
        if (action == "SetMute") {
            const std::string mute = request.Argument("DesiredMute");
            // Only "1" and "true" mean mute; any other value, including "0", "false" or an empty
            // argument, means unmute.
            return PlaybackCommand{Kind::SetMute, mute == "1" || mute == "true" ? 1 : 0};
        }
    }
    return std::nullopt;
}

}  // namespace

bool IsOwnEmulatedRenderer(const DeviceRecord& record) {
    // The record's uuid is compared with "uuid:" prepended, so the record holds it without that
    // prefix.
    return "uuid:" + record.uuid == renderer::kUuid;
}

bool CastForwarder::Start(const DeviceRecord& target, Outcome outcome) {
    if (IsOwnEmulatedRenderer(target)) return false;
    // Stop joins any earlier push thread first, so only one Push thread exists when the fields
    // below are set. It takes mutex_ itself, so it must run before the lock.
    Stop();
    std::lock_guard lock(mutex_);
    target_ = target;
    outcome_ = std::move(outcome);
    stopping_ = false;
    cancel_ = false;
    // The new thread blocks in Push until Forward queues a capture.
    thread_ = std::thread([this] { Push(); });
    return true;
}

void CastForwarder::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
        cancel_ = true;
        // Captures not yet pushed are dropped, and cancel_ tells a push under way, and any Handle
        // command using the flag, to give up.
        waiting_.clear();
    }
    // Wakes Push and any WaitForPushes caller so that they see stopping_.
    changed_.notify_all();
    // The join happens outside the lock because Push needs mutex_ to see stopping_ and to finish
    // its current round.
    thread_.join();
    std::lock_guard lock(mutex_);
    // stopping_ stays true until the next Start, so Forward drops captures from here on.
    target_.reset();
    outcome_ = {};
}

bool CastForwarder::IsForwarding() const {
    std::lock_guard lock(mutex_);
    // Also false during Stop, between setting stopping_ and clearing target_.
    return target_.has_value() && !stopping_;
}

void CastForwarder::Forward(const CaptureRecord& record) {
    {
        std::lock_guard lock(mutex_);
        // A capture that arrives with no target, or while stopping, is dropped and not queued.
        if (!target_ || stopping_) return;
        waiting_.push_back(record);
    }
    changed_.notify_all();
}

void CastForwarder::Push() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A stop wins even when captures are still waiting.
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        const CaptureRecord record = std::move(waiting_.front());
        waiting_.pop_front();
        // pushing_ stays true while the lock is released, so WaitForPushes does not take an empty
        // queue as done while this capture is still being pushed.
        pushing_ = true;
        const DeviceRecord target = *target_;
        const Outcome outcome = outcome_;
        lock.unlock();
        // The push runs unlocked, so Forward can keep queuing and Handle can read target_
        // meanwhile.
        const PushResult result = PushToRecord(target, record.url, &cancel_);
        // A push ended by cancel_ is not reported.
        if (!cancel_ && outcome) {
            outcome(record.number, result.ok ? std::string(messages::kDone)
                                             : std::string(messages::kPushFailedPrefix) + result.reason);
        }
        lock.lock();
        pushing_ = false;
        // Wakes WaitForPushes callers that were waiting for this push to finish.
        changed_.notify_all();
    }
}

bool CastForwarder::WaitForPushes() {
    std::unique_lock lock(mutex_);
    // Returns once the queue is drained and no push is running, or on a stop.
    changed_.wait(lock, [this] { return stopping_ || (waiting_.empty() && !pushing_); });
    // Also false once Stop has cleared target_; the caller then returns the default Forwarded.
    return !stopping_ && target_.has_value();
}

Forwarded CastForwarder::Handle(std::string_view serviceType, const RendererRequest& request) {
    std::optional<DeviceRecord> target;
    {
        std::lock_guard lock(mutex_);
        // The target is copied so that the commands below run without holding mutex_, which Push
        // and Forward need meanwhile.
        target = target_;
    }
    if (!target) return {};
    if (const std::optional<PlaybackCommand> command = CommandOf(serviceType, request)) {
        // A command waits for the casts queued before it, and is not sent if the forwarder stopped
        // meanwhile.
        if (!WaitForPushes()) return {};
        const ActionOutcome done = RunPlaybackCommand(*target, *command, &cancel_);
        if (done.ok) return {Forwarded::Kind::Done, 0, {}};
        // Rygel, already playing what was pushed, refuses Play with 701.
        if (command->kind == Kind::Play) {
            const ActionResult<TransportInfo> info = AvTransportClient(*target, &cancel_).GetTransportInfo();
            if (info && info->state == "PLAYING") return {Forwarded::Kind::Done, 0, {}};
        }
        // A command that failed without an error code is refused as ActionFailed.
        return {Forwarded::Kind::Refused,
                done.error != 0 ? done.error : static_cast<int>(UpnpError::ActionFailed), {}};
    }
    return Query(*target, request);
}

Forwarded CastForwarder::Query(const DeviceRecord& target, const RendererRequest& request) {
    const std::string& action = request.action;
    // One client serves all three AvTransport queries, and it shares cancel_ so that Stop ends a
    // query under way.
    const AvTransportClient transport(target, &cancel_);
    if (action == "GetTransportInfo") {
        const ActionResult<TransportInfo> info = transport.GetTransportInfo();
        if (!info) return Refusal(info.Failure());
        return Answer(TransportInfoValues(info.Value()));
    }
    if (action == "GetPositionInfo") {
        const ActionResult<PositionInfo> position = transport.GetPositionInfo();
        if (!position) return Refusal(position.Failure());
        return Answer(PositionInfoValues(position.Value()));
    }
    if (action == "GetMediaInfo") {
        const ActionResult<MediaInfo> media = transport.GetMediaInfo();
        if (!media) return Refusal(media.Failure());
        return Answer(MediaInfoValues(media.Value()));
    }
    // GetVolume is answered only when the target lists a RenderingControl service; otherwise it
    // falls through to the default Forwarded, like any action not matched here.
    if (action == "GetVolume" && FindService(target, kRenderingControlType).found) {
        const ActionResult<int> volume = RenderingControlClient(target, &cancel_).GetVolume();
        if (!volume) return Refusal(volume.Failure());
        return Answer({{"CurrentVolume", std::to_string(volume.Value())}});
    }
    return {};
}

}  // namespace vantrel
