/*
 * Stands in for the main window in benchmarks: every control is a no-op or returns a fixed value,
 * and messages go to stderr in Chinese. PostToUi may be called from any thread; it appends the
 * task to a queue under a mutex and wakes the waiter. The benchmark's own thread calls DrainUntil,
 * which takes the whole queue at once and runs its tasks outside the lock, as an event loop would.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "app/window/main_view.h"

namespace vantrel::bench {

// The window's stand-in for benchmarks: every control does nothing, and
// posted tasks run when the benchmark's main thread drains them, as the
// event loop would.
class BenchView : public MainView {
public:
    void ClearDeviceCombo() override {}
    void InsertDeviceItem(int, const std::string&, int) override {}
    void SetDeviceItemText(int, const std::string&) override {}
    void RemoveDeviceItem(int) override {}
    void SelectDevice(int) override {}
    void SelectDeviceValue(int) override {}
    int SelectedDeviceIndex() const override { return 0; }
    int SelectedDeviceValue() const override { return 1; }
    std::string AddressText() const override { return {}; }
    void SetPushControlsEnabled(bool) override {}
    std::optional<std::string> ChooseFile() override { return std::nullopt; }
    void AppendCaptureRow(const CaptureRecord&) override {}
    void SetCaptureOutcome(int64_t, const std::string&) override {}
    void SetForwardChecked(bool) override {}
    void SetForwardTarget(const std::string&) override {}
    void SetPositionSource(const std::string&) override {}
    std::optional<int64_t> SelectedCaptureNumber() const override { return std::nullopt; }
    // The options ask for no video and the null audio output.
    PlayerOptions PlayerSurface() const override {
        PlayerOptions options;
        options.video = false;
        options.nullAudio = true;
        return options;
    }
    void ClearCaptureList() override {}
    std::optional<std::string> SelectedCaptureUrl() const override { return std::nullopt; }
    void CopyToClipboard(const std::string&) override {}
    std::string StartStopCaption() const override { return {}; }
    void SetStartStopCaption(const std::string&) override {}
    void SetSearchStatus(const std::string&) override {}
    void ShowPlayback(const PlaybackView&) override {}
    vantrel::Language Speaks() const override { return vantrel::Language::Chinese; }
    using vantrel::SessionFront::Tell;
    // Renders the Words in Chinese with the detail attached, and prints the result through
    // ShowMessage. The using-declaration above keeps SessionFront's other Tell overloads visible,
    // which this override would otherwise hide.
    void Tell(const vantrel::Words& message, const std::string& detail) override {
        ShowMessage(message.With(detail, vantrel::Language::Chinese));
    }
    void ShowMessage(const std::string& text) override {
        // Goes to stderr so that the results printed on stdout stay separate.
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void ShowFailure(const vantrel::Failure& failure, vantrel::FailedTask task) override {
        ShowMessage(vantrel::FailureText(failure, vantrel::Language::Chinese, task));
    }
    // Every question is answered yes without blocking.
    bool Confirm(const std::string&) override { return true; }
    std::optional<std::string> AskDeviceAddress() override { return std::nullopt; }
    void PostToUiAfter(std::chrono::milliseconds, std::function<void()>) override {}
    // Notifies after the push, under the lock, so a DrainUntil waiting on posted_ always sees the
    // new task.
    void PostToUi(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        posted_.notify_one();
    }

    // Runs posted tasks until `done` holds or `limit` passes; false on time-out.
    bool DrainUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        // The deadline is fixed once, so `limit` bounds the whole drain, not each wait.
        const auto end = std::chrono::steady_clock::now() + limit;
        // `done` is checked before any wait, so a condition that already holds returns true at
        // once.
        while (!done()) {
            std::deque<std::function<void()>> tasks;
            {
                std::unique_lock lock(mutex_);
                // The predicate covers spurious wakeups and tasks posted before the wait began.
                // False means the deadline passed with nothing queued.
                if (!posted_.wait_until(lock, end, [this] { return !tasks_.empty(); }))
                    return false;
                // Swapping out the whole batch lets tasks run without the lock. A task that posts
                // again then does not deadlock, and its new task lands in the next batch.
                tasks.swap(tasks_);
            }
            // `done` is rechecked only after a whole batch has run.
            for (auto& task : tasks) task();
        }
        return true;
    }

private:
    // Guards tasks_, which any thread may fill and only DrainUntil empties.
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace vantrel::bench
