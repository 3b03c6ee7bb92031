#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "session/session_front.h"

namespace vantrel {

// The command line as the session's front: messages go to standard error,
// capture rows to standard output, and posted tasks are run by the main
// thread in Wait. SIGINT and SIGTERM must be
// blocked in every thread (BlockStopSignals) before any thread starts.
class ConsoleView : public SessionFront {
public:
    explicit ConsoleView(bool json, Language language = LocaleLanguage())
        : json_(json), language_(language) {}

    // Runs posted tasks until `done` is true, `timeout` passes, or SIGINT or
    // SIGTERM arrives; true when a signal ended the wait.
    bool Wait(std::chrono::milliseconds timeout, const std::function<bool()>& done = {});

    void AppendCaptureRow(const CaptureRecord& record) override;
    // "N 完成", or {"number":N,"forward":"完成"}.
    void SetCaptureOutcome(int64_t number, const std::string& outcome) override;
    // A line when the player here starts, pauses, ends or fails: words on
    // standard error, or {"player":"failed","url":…,"reason":…} on standard
    // output with --json.
    void ShowPlayerState(const PlayerState& state) override;
    // Nothing on the command line waits for time to pass: not called there.
    void PostToUiAfter(std::chrono::milliseconds, std::function<void()>) override {}
    void PostToUi(std::function<void()> task) override;
    using SessionFront::Tell;
    void Tell(const Words& message, const std::string& detail) override {
        ShowMessage(message.With(detail, language_));
    }
    void ShowMessage(const std::string& text) override;
    void ShowFailure(const Failure& failure, FailedTask task) override {
        ShowMessage(FailureText(failure, language_, task));
    }
    Language Speaks() const override { return language_; }

private:
    bool json_;
    Language language_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    // guarded by mutex_: the player's phase and load last shown
    std::pair<PlayerState::Phase, uint64_t> playerShown_{PlayerState::Phase::Idle, 0};
};

// Blocks SIGINT and SIGTERM in the calling thread and in every thread it
// starts afterwards, so that ConsoleView::Wait alone receives them.
void BlockStopSignals();

}  // namespace vantrel
