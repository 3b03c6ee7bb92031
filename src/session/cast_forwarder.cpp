/*
 * Passes casts and playback commands from the emulated renderer on to one real renderer, and
 * answers state questions from that renderer. Start spawns two threads that share one mutex and
 * condition variable. RunJobs runs pushes and commands from jobs_ in order, and RunQuestions asks
 * the names queued in asked_ and stores the replies in answers_. Handle runs on server threads: it
 * queues a command and waits a bounded time for its outcome, or hands a question to Question. Stop
 * sets stopping_ and cancel_, empties both queues and joins the threads.
 */
#include "session/cast_forwarder.h"

#include "media/relayed_position.h"

#include <algorithm>

#include "control/av_transport_client.h"
#include "control/playback_command.h"
#include "control/playback_state.h"
#include "control/push.h"
#include "control/rendering_control_client.h"
#include "platform/limits.h"
#include "renderer/renderer_identity.h"
#include "renderer/transport_answers.h"
#include "session/failure_text.h"
#include "session/messages.h"
#include "support/upnp_error.h"

namespace vantrel {
namespace {

using Kind = PlaybackCommand::Kind;

// A renderer that cannot be reached fails the controller's action as a
// renderer that cannot perform it would.
Forwarded Refusal(const ActionFailure& failure) {
    // A failure that carries a UPnP fault passes its code on; any other failure becomes
    // ActionFailed.
    return Forwarded::Refusal(failure.fault ? static_cast<UpnpError>(failure.fault->code)
                                            : UpnpError::ActionFailed);
}

Forwarded Reply(std::vector<std::pair<std::string, std::string>> values) {
    return Forwarded::Answer(std::move(values));
}

// The controller's command as one the real renderer is sent.
std::optional<PlaybackCommand> CommandOf(std::string_view serviceType,
                                         const RendererRequest& request) {
    const std::string& action = request.action;
    if (serviceType == renderer::kAvTransportType) {
        if (action == "Play") return PlaybackCommand{Kind::Play, 0};
        if (action == "Pause") return PlaybackCommand{Kind::Pause, 0};
        if (action == "Stop") return PlaybackCommand{Kind::Stop, 0};
        // Only a REL_TIME or ABS_TIME seek whose target parses becomes SeekTo. Any other Seek,
        // like any unlisted action, gives nullopt.
        if (action == "Seek") {
            const std::string unit = request.Argument("Unit");
            const std::optional<int> target = ParseMediaTime(request.Argument("Target"));
            if ((unit == "REL_TIME" || unit == "ABS_TIME") && target)
                return PlaybackCommand{Kind::SeekTo, *target};
        }
    } else if (serviceType == renderer::kRenderingControlType) {
        if (action == "SetVolume")
            return PlaybackCommand{Kind::SetVolume,
                                   std::atoi(request.Argument("DesiredVolume").c_str())};
        if (action == "SetMute") {
            const std::string mute = request.Argument("DesiredMute");
            // Only "1" or "true" mutes; any other value unmutes.
            return PlaybackCommand{Kind::SetMute, mute == "1" || mute == "true" ? 1 : 0};
        }
    }
    return std::nullopt;
}

}  // namespace

void CastForwarder::Start(const DeviceRecord& target, Outcome outcome, Delivery delivery) {
    // Stop joins any running threads first. Assigning to a joinable std::thread would terminate
    // the program.
    Stop();
    std::lock_guard lock(mutex_);
    target_ = target;
    outcome_ = std::move(outcome);
    delivery_ = std::move(delivery);
    // stopping_ stays true after an earlier Stop, so it is cleared here. Otherwise both new loops
    // would return at once.
    answers_.clear();
    silent_ = false;
    stopping_ = false;
    cancel_ = false;
    // The threads start under the lock, so they block on mutex_ until Start returns.
    jobThread_ = std::thread([this] { RunJobs(); });
    questionThread_ = std::thread([this] { RunQuestions(); });
}

void CastForwarder::Stop() {
    {
        std::lock_guard lock(mutex_);
        // If the threads were never started or are already joined, Stop returns here. This covers
        // a second Stop, such as the one in the destructor.
        if (!jobThread_.joinable()) return;
        stopping_ = true;
        cancel_ = true;
        // A Handle caller whose job is dropped here sees stopping_ in WaitForRenderer and answers
        // Local.
        jobs_.clear();
        asked_.clear();
    }
    // The threads are woken after the lock is released. cancel_ is handed to every push and
    // renderer call.
    changed_.notify_all();
    // The joins run without the lock, because both threads need mutex_ to leave their loops.
    jobThread_.join();
    questionThread_.join();
    std::lock_guard lock(mutex_);
    // target_ is reset only after the joins, since both threads dereference it.
    target_.reset();
    outcome_ = {};
    answers_.clear();
}

bool CastForwarder::IsForwarding() const {
    std::lock_guard lock(mutex_);
    // stopping_ is set before target_ is reset, so the forwarder reports no forwarding from the
    // moment Stop begins.
    return target_.has_value() && !stopping_;
}

std::optional<DeviceRecord> CastForwarder::Target() const {
    std::lock_guard lock(mutex_);
    return stopping_ ? std::nullopt : target_;
}

void CastForwarder::Forward(const CaptureRecord& record) {
    {
        std::lock_guard lock(mutex_);
        if (!target_ || stopping_) return;
        // A renderer that does not answer lets the oldest waiting cast go:
        // the newest is what the phone shows.
        if (jobs_.size() >= limits::kMaxQueuedForwards) {
            const auto oldestCast =
                std::find_if(jobs_.begin(), jobs_.end(), [](const Job& job) { return job.cast; });
            if (oldestCast == jobs_.end()) return;
            jobs_.erase(oldestCast);
        }
        // A cast has no outcome pointer, since no caller waits for it.
        jobs_.push_back({record, {}, nullptr});
    }
    changed_.notify_all();
}

void CastForwarder::RunJobs() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Jobs still queued when stopping_ is set are never run.
        if (stopping_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Copies are taken under the lock, so Forward, Handle and Question can use mutex_ while
        // the slow call runs unlocked.
        const DeviceRecord target = *target_;
        const Outcome outcome = outcome_;
        const Delivery delivery = delivery_;
        // jobSince_ lets Handle's waiters count kForwardPatience from the start of this call.
        jobSince_ = Clock::now();
        lock.unlock();
        Forwarded commandResult;
        if (job.cast) {
            std::pair<bool, std::string> pushed;
            if (delivery.push) {
                pushed = delivery.push(target, *job.cast, &cancel_);
            } else {
                const PushResult result =
                    PushToRecord(target, job.cast->url, &cancel_, {}, job.cast->title);
                // Kept with the capture as the program's own words.
                pushed = {result.ok, result.ok ? std::string(messages::kDone.chinese)
                                               : FailureText(result.failure, Language::Chinese,
                                                             FailedTask::Push)};
            }
            // A cancelled push reports no outcome.
            if (!cancel_ && outcome) outcome(job.cast->number, pushed.second);
        } else {
            commandResult = Command(target, job.command, delivery);
        }
        lock.lock();
        jobSince_.reset();
        answers_.clear();  // the renderer's state moved on
        // done is set under the lock and followed by notify_all, so the Handle thread waiting on
        // this command wakes and reads the result.
        if (job.outcome) {
            job.outcome->done = true;
            job.outcome->result = std::move(commandResult);
        }
        changed_.notify_all();
    }
}

Forwarded CastForwarder::Command(const DeviceRecord& target, const PlaybackCommand& command,
                                 const Delivery& delivery) {
    const ActionOutcome done = delivery.control ? delivery.control(target, command, &cancel_)
                                                : RunPlaybackCommand(target, command, &cancel_);
    if (done.ok) return Forwarded::Of(Forwarded::Kind::Done);
    // Rygel, already playing what was pushed, refuses Play with 701.
    if (command.kind == Kind::Play) {
        const ActionResult<TransportInfo> info =
            AvTransportClient(target, &cancel_).GetTransportInfo();
        // A Play that failed still counts as Done when GetTransportInfo then reports PLAYING.
        if (info && info->state == "PLAYING") return Forwarded::Of(Forwarded::Kind::Done);
    }
    // Only a Refused failure passes its own code; an unreachable or timed-out renderer gives
    // ActionFailed.
    return Forwarded::Refusal(done.failure.kind == Failure::Kind::Refused
                                  ? static_cast<UpnpError>(done.failure.code)
                                  : UpnpError::ActionFailed);
}

void CastForwarder::RunQuestions() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !asked_.empty(); });
        if (stopping_) return;
        // asked_ is a set, so a question asked by many controllers before it runs is sent once.
        // Questions run in the set's order.
        const std::string action = *asked_.begin();
        asked_.erase(asked_.begin());
        const DeviceRecord target = *target_;
        questionSince_ = Clock::now();
        lock.unlock();
        std::optional<Forwarded> answer = Ask(target, action);
        lock.lock();
        questionSince_.reset();
        // silent_ reflects only the latest question; one answer clears it.
        silent_ = !answer;
        // A question that got no answer keeps any older cached answer.
        if (answer) answers_[action] = {std::move(*answer), Clock::now()};
        changed_.notify_all();
    }
}

std::optional<Forwarded> CastForwarder::Ask(const DeviceRecord& target, const std::string& action) {
    const auto told = [](const auto& result, auto values) -> std::optional<Forwarded> {
        if (result) return Reply(values(result.Value()));
        // A failure whose HTTP exchange did not end normally counts as no answer at all. A
        // completed exchange that failed counts as a refusal.
        if (result.Failure().ended != HttpOutcome::Failure::None) return std::nullopt;
        return Refusal(result.Failure());
    };
    const AvTransportClient transport(target, &cancel_);
    if (action == "GetTransportInfo")
        return told(transport.GetTransportInfo(), TransportInfoValues);
    if (action == "GetPositionInfo") {
        // A relayed stream restarted for a seek: the phone is told the
        // media's position, not the stream's.
        return told(transport.GetPositionInfo(), [](const PositionInfo& info) {
            PlaybackState state;
            state.uri = info.trackUri;
            state.position = info.relativeTime;
            state.duration = info.trackDuration;
            ToMediaPosition(state);
            PositionInfo shown = info;
            // Both times are replaced only when the mapping moved the position; the duration is
            // always taken from the mapped state.
            if (state.position != info.relativeTime)
                shown.relativeTime = shown.absoluteTime = state.position;
            shown.trackDuration = state.duration;
            return PositionInfoValues(shown);
        });
    }
    if (action == "GetMediaInfo") return told(transport.GetMediaInfo(), MediaInfoValues);
    // Any other action reaching here is GetVolume, because Handle passes only the four question
    // names.
    return told(RenderingControlClient(target, &cancel_).GetVolume(), [](int volume) {
        return std::vector<std::pair<std::string, std::string>>{
            {"CurrentVolume", std::to_string(volume)}};
    });
}

template <typename Ready>
void CastForwarder::WaitForRenderer(std::unique_lock<std::mutex>& lock, Clock::time_point arrived,
                                    const std::optional<Clock::time_point>& since, Ready ready) {
    for (;;) {
        if (stopping_ || ready()) return;
        Clock::time_point until = arrived + limits::kForwardAnswerWait;
        // The deadline is the earlier of arrived plus kForwardAnswerWait and since plus
        // kForwardPatience, so a call that is already slow shortens the wait.
        if (since) until = std::min(until, *since + limits::kForwardPatience);
        if (Clock::now() >= until) return;
        // `since` moves when the next call begins: looked at again soon.
        changed_.wait_until(lock, std::min(until, Clock::now() + std::chrono::milliseconds(50)));
    }
}

Forwarded CastForwarder::Question(const std::string& action) {
    std::unique_lock lock(mutex_);
    const auto now = Clock::now();
    const auto known = answers_.find(action);
    // A fresh answer is returned without asking the renderer.
    if (known != answers_.end() && now - known->second.at < limits::kForwardAnswerFresh)
        return known->second.forwarded;
    // Otherwise the question is queued; the set merges it with the same question already waiting.
    asked_.insert(action);
    changed_.notify_all();
    // While the renderer is silent, or an older answer is there, nobody waits.
    if (known != answers_.end()) return known->second.forwarded;
    // After a question got no answer, callers get an empty Forwarded at once instead of waiting.
    if (silent_) return {};
    WaitForRenderer(lock, now, questionSince_,
                    [&] { return silent_ || answers_.count(action) > 0; });
    const auto answered = answers_.find(action);
    // If the wait runs out with no answer, the result is an empty Forwarded.
    return answered != answers_.end() ? answered->second.forwarded : Forwarded{};
}

Forwarded CastForwarder::Handle(std::string_view serviceType, const RendererRequest& request) {
    std::unique_lock lock(mutex_);
    if (!target_ || stopping_) return {};
    if (const std::optional<PlaybackCommand> command = CommandOf(serviceType, request)) {
        // A full queue refuses a command outright, whereas Forward drops the oldest cast to make
        // room.
        if (jobs_.size() >= limits::kMaxQueuedForwards)
            return Forwarded::Refusal(UpnpError::ActionFailed);
        // The outcome is shared with the job, which may still set it after this call has stopped
        // waiting.
        auto outcome = std::make_shared<CommandOutcome>();
        jobs_.push_back({std::nullopt, *command, outcome});
        changed_.notify_all();
        WaitForRenderer(lock, Clock::now(), jobSince_, [&] { return outcome->done; });
        if (outcome->done) return outcome->result;
        // Still waiting for the casts before it or for the renderer: taken,
        // and carried out in its turn; the emulated renderer follows suit.
        return Forwarded::Of(stopping_ ? Forwarded::Kind::Local : Forwarded::Kind::Done);
    }
    const std::string& action = request.action;
    const bool question =
        action == "GetTransportInfo" || action == "GetPositionInfo" || action == "GetMediaInfo" ||
        (action == "GetVolume" && FindService(*target_, kRenderingControlType).found);
    if (!question) return {};
    // The lock is released here because Question takes mutex_ itself.
    lock.unlock();
    return Question(action);
}

}  // namespace vantrel
