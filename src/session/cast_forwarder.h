#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "captures/capture_record.h"
#include "control/action_failure.h"
#include "control/playback_command.h"
#include "devices/device_record.h"
#include "renderer/forward_hook.h"

namespace vantrel {

// "转推": passes every cast to the emulated renderer on to a real renderer,
// in arrival order, and with it the controller's Play, Pause, Stop, Seek,
// SetVolume and SetMute; the real renderer's state answers the controller's
// GetTransportInfo, GetPositionInfo, GetMediaInfo and GetVolume, so that the
// phone app's own controls work on the TV. A command goes after the casts
// before it, so the TV never hears Play before the address.
//
// The real renderer is only ever called from the forwarder's own two
// threads, never from the emulated renderer's server threads: a renderer
// that stops answering delays no controller by more than
// limits::kForwardAnswerWait, and no other request at all. Questions are
// answered from the real renderer's last answers, refreshed on demand, so
// that many controllers asking at once cost it one request.
//
// Threads: Start and Stop on the caller's thread; Forward and Handle on
// server threads; pushes and commands run on the forwarder's job thread,
// questions on its question thread; Stop joins both.
class CastForwarder {
public:
    // Told, on the forwarder's thread, how the push of capture `number` went:
    // "完成" or "推送失败：…".
    using Outcome = std::function<void(int64_t number, const std::string& outcome)>;

    // How casts and commands reach the target: the session's push (through
    // the relay where the target cannot play a cast as it is) and its
    // commands (a seek in a relayed stream restarts it). Unset: pushed and
    // sent as they are. `push` gives the outcome's words and whether it played.
    struct Delivery {
        std::function<std::pair<bool, std::string>(const DeviceRecord&, const CaptureRecord&,
                                                   const std::atomic<bool>*)>
            push;
        std::function<ActionOutcome(const DeviceRecord&, const PlaybackCommand&,
                                    const std::atomic<bool>*)>
            control;
    };

    CastForwarder() = default;
    ~CastForwarder() { Stop(); }
    CastForwarder(const CastForwarder&) = delete;
    CastForwarder& operator=(const CastForwarder&) = delete;

    // Forwards to `target` from now on. The caller never names this
    // machine's own emulated renderer (a cast would come back to itself).
    void Start(const DeviceRecord& target, Outcome outcome, Delivery delivery = {});
    // Cancels a push under way, drops the waiting ones and joins.
    void Stop();
    bool IsForwarding() const;
    // The renderer casts go to, while forwarding.
    std::optional<DeviceRecord> Target() const;

    // A capture of a cast: pushed to the target after those before it.
    void Forward(const CaptureRecord& record);
    // The emulated renderer's forward hook.
    Forwarded Handle(std::string_view serviceType, const RendererRequest& request);

private:
    using Clock = std::chrono::steady_clock;
    // How a command ended, told to the controller's thread waiting for it.
    struct CommandOutcome {
        bool done = false;
        Forwarded result;
    };
    // A push or a command, run in arrival order.
    struct Job {
        std::optional<CaptureRecord> cast;
        PlaybackCommand command;
        std::shared_ptr<CommandOutcome> outcome;  // for a command
    };
    struct Answer {
        Forwarded forwarded;
        Clock::time_point at;
    };

    void RunJobs();
    void RunQuestions();
    Forwarded Command(const DeviceRecord& target, const PlaybackCommand& command,
                      const Delivery& delivery);
    // The real renderer's answer to the question `action`; nothing when it
    // did not answer at all.
    std::optional<Forwarded> Ask(const DeviceRecord& target, const std::string& action);
    Forwarded Question(const std::string& action);
    // Waits on `lock` until `ready`, stopping, or the wait is up for an
    // action that came at `arrived` and waits on the call begun at `since`.
    template <typename Ready>
    void WaitForRenderer(std::unique_lock<std::mutex>& lock, Clock::time_point arrived,
                         const std::optional<Clock::time_point>& since, Ready ready);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<DeviceRecord> target_;     // guarded by mutex_
    Outcome outcome_;                        // guarded by mutex_
    Delivery delivery_;                      // guarded by mutex_
    std::deque<Job> jobs_;                   // guarded by mutex_
    std::map<std::string, Answer> answers_;  // guarded by mutex_: by action
    std::set<std::string> asked_;            // guarded by mutex_: questions to ask
    bool silent_ = false;                    // guarded by mutex_: the last question got no answer
    // guarded by mutex_: when each thread's call to the renderer began, while it runs
    std::optional<Clock::time_point> jobSince_;
    std::optional<Clock::time_point> questionSince_;
    bool stopping_ = false;  // guarded by mutex_
    std::atomic<bool> cancel_{false};
    std::thread jobThread_;
    std::thread questionThread_;
};

}  // namespace vantrel
