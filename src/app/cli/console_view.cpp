/*
 * Presents the session on the console: Wait runs the tasks that PostToUi queues, on the calling
 * thread, and between batches it checks for a pending SIGINT or SIGTERM, which BlockStopSignals
 * keeps pending instead of delivered. Capture rows, capture outcomes and player-state changes go
 * to standard output, as text or as JSON per json_; messages go to standard error with control
 * characters escaped. mutex_ guards both the task queue and the player state last shown, so
 * PostToUi and ShowPlayerState may be called from other threads.
 */
#include "app/cli/console_view.h"

#include "captures/capture_export.h"

#include <signal.h>
#include <algorithm>

#include <cstdio>

#include "captures/display_text.h"
#include "platform/json_text.h"
#include "session/capture_text.h"
#include "session/player_text.h"

namespace vantrel {
namespace {

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// A zero timeout makes sigtimedwait a poll: it takes one pending stop signal and returns its
// number, or fails at once when none is pending. It only sees signals that are blocked.
bool StopSignalPending() {
    const sigset_t signals = StopSignals();
    const timespec now{0, 0};
    return ::sigtimedwait(&signals, nullptr, &now) > 0;
}

}  // namespace

void BlockStopSignals() {
    const sigset_t signals = StopSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// Each turn waits at most 20 ms for tasks, so a signal is noticed within about that long even when
// nothing is posted. The order of checks is signal, then done, then deadline, so tasks that were
// taken always run before the wait returns.
bool ConsoleView::Wait(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
    constexpr auto kSignalPoll = std::chrono::milliseconds(20);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::deque<std::function<void()>> tasks;
        {
            std::unique_lock lock(mutex_);
            posted_.wait_for(lock, kSignalPoll, [this] { return !tasks_.empty(); });
            // Tasks run after the lock is released, so a task may post further tasks without
            // deadlocking; those run on the next turn.
            tasks.swap(tasks_);
        }
        for (auto& task : tasks) task();
        if (StopSignalPending()) return true;
        if (done && done()) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

void ConsoleView::SetCaptureOutcome(int64_t number, const std::string& outcome) {
    const std::string line = json_ ? JsonText({{"number", number}, {"forward", outcome}})
                                   : std::to_string(number) + " " + DisplayableTitle(outcome);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

void ConsoleView::ShowPlayerState(const PlayerState& state) {
    {
        std::lock_guard lock(mutex_);
        // Starts out as (Idle, 0), so a first Idle state with load 0 prints nothing.
        const std::pair shown{state.phase, state.load};
        if (shown == playerShown_) return;  // a volume or position change
        playerShown_ = shown;
    }
    if (!json_) {
        ShowMessage(PlayerStateText(state, language_));
        return;
    }
    // Indexed by the phase's numeric value, so this order must follow the declaration order of
    // PlayerState::Phase.
    static constexpr const char* kPhases[] = {"stopped", "loading", "playing",
                                              "paused",  "ended",   "failed"};
    Json line = {{"player", kPhases[static_cast<int>(state.phase)]},
                 {"url", state.url},
                 {"title", state.title}};
    if (state.phase == PlayerState::Phase::Failed)
        line["reason"] = PlayerStateText(state, language_);
    std::fprintf(stdout, "%s\n", JsonText(line).c_str());
    std::fflush(stdout);
}

void ConsoleView::AppendCaptureRow(const CaptureRecord& record) {
    const std::string line = json_ ? CaptureJson(record)
                                   : std::to_string(record.number) + " " +
                                         DisplayableTitle(record.url) +
                                         CaptureExtrasText(record, language_);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

void ConsoleView::PostToUi(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_one();
}

void ConsoleView::ShowMessage(const std::string& text) {
    // Messages may quote what a device or controller sent: its control
    // characters are shown escaped, only the message's own line breaks act.
    std::string shown;
    // Using <= lets a trailing '\n' yield a last empty piece, which keeps that break: "a\nb" gives
    // "a" and "b", and "a\n" gives "a" and "". Empty text gives one empty piece and prints a blank
    // line.
    for (size_t from = 0; from <= text.size();) {
        const size_t end = std::min(text.find('\n', from), text.size());
        if (from > 0) shown += '\n';
        shown += DisplayableTitle(std::string_view(text).substr(from, end - from));
        from = end + 1;
    }
    std::fprintf(stderr, "%s\n", shown.c_str());
    std::fflush(stderr);
}

}  // namespace vantrel
