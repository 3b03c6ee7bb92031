/*
 * Stands in for the main window in handler tests: calls that would change the window become short
 * text events, appended in order to one list under a single mutex, and tests read that list with
 * Events(). Questions the handlers ask the window are answered from public fields the test sets
 * beforehand. Search statuses, playback views and player states go to their own lists instead of
 * the event list. Tasks posted to the UI thread, delayed or not, are only queued; they run when
 * the test calls RunPosted, RunDelayed or RunPostedUntil, so the test decides when the event loop
 * turns.
 */
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/window/main_view.h"

namespace vantrel::testing {

// Records what the handlers do to the window, in order.
class FakeView : public MainView {
public:
    // Empties the stored items and records the call, so a later insert starts from position 0
    // again.
    void ClearDeviceCombo() override {
        deviceItems.clear();
        Record("clear-devices");
    }
    // The position must lie between 0 and the current item count, as vector insertion requires.
    // Example: with items {(1, "A")}, InsertDeviceItem(0, "B", 2) leaves [(2, "B"), (1, "A")] and
    // records "add-device B 2 at 0".
    void InsertDeviceItem(int position, const std::string& text, int value) override {
        deviceItems.insert(deviceItems.begin() + position, {value, text});
        Record("add-device " + text + " " + std::to_string(value) + " at " +
               std::to_string(position));
    }
    // Renames every item holding this value; the event is recorded even when no item matches.
    void SetDeviceItemText(int value, const std::string& text) override {
        for (auto& item : deviceItems)
            if (item.first == value) item.second = text;
        Record("rename-device " + std::to_string(value) + " " + text);
    }
    // Erases every item holding this value, not the item at a position; the event is recorded even
    // when nothing was erased.
    void RemoveDeviceItem(int value) override {
        std::erase_if(deviceItems, [value](const auto& item) { return item.first == value; });
        Record("remove-device " + std::to_string(value));
    }
    // The combo box's items as the calls above leave them: value and text.
    std::vector<std::pair<int, std::string>> deviceItems;
    // The texts in combo order, for comparing the list without the values.
    std::vector<std::string> DeviceTexts() const {
        std::vector<std::string> texts;
        for (const auto& item : deviceItems) texts.push_back(item.second);
        return texts;
    }
    // Selecting only records the event; selectedIndex and selectedValue are left as the test set
    // them.
    void SelectDevice(int position) override { Record("select " + std::to_string(position)); }
    void SelectDeviceValue(int value) override { Record("select-value " + std::to_string(value)); }
    int SelectedDeviceIndex() const override { return selectedIndex; }
    int SelectedDeviceValue() const override { return selectedValue; }
    std::string AddressText() const override { return addressText; }
    void SetPushControlsEnabled(bool enabled) override {
        Record(enabled ? "push-controls on" : "push-controls off");
    }
    std::optional<std::string> ChooseFile() override { return chosenFile; }
    std::optional<std::string> AskDeviceAddress() override { return typedDeviceAddress; }
    void AppendCaptureRow(const CaptureRecord& record) override {
        Record("row " + std::to_string(record.number) + " " + record.url +
               (record.original.empty() ? "" : " (sent " + record.original + ")") +
               (record.title.empty() ? "" : " \"" + record.title + "\""));
    }
    void ClearCaptureList() override { Record("clear-captures"); }
    void SetCaptureOutcome(int64_t number, const std::string& outcome) override {
        Record("outcome " + std::to_string(number) + " " + outcome);
    }
    void SetForwardChecked(bool checked) override {
        Record(checked ? "forward on" : "forward off");
    }
    void SetForwardTarget(const std::string& text) override { Record("forward-target " + text); }
    void SetPositionSource(const std::string& text) override { Record("position-source " + text); }
    // No picture in tests: the player sounds into the null output.
    PlayerOptions PlayerSurface() const override {
        PlayerOptions options;
        options.video = false;
        options.nullAudio = true;
        options.ignoreUserConfig = true;
        return options;
    }
    std::optional<std::string> SelectedCaptureUrl() const override { return selectedCapture; }
    std::optional<int64_t> SelectedCaptureNumber() const override { return selectedNumber; }
    void ShowRecording(int64_t number, const std::string& text,
                       const CaptureRecording& recording) override {
        Record("recording " + std::to_string(number) + " " + recording.state + " " + text);
    }
    void ShowAddressCheck(int64_t number, const std::string& text,
                          const AddressCheck& /*check*/) override {
        Record("check " + std::to_string(number) + " " + text);
    }
    void CopyToClipboard(const std::string& text) override { Record("clipboard " + text); }
    // Read under the mutex, like the lists, because the caption can be set and read from different
    // threads.
    std::string StartStopCaption() const override {
        std::lock_guard lock(mutex_);
        return caption_;
    }
    // The inner scope releases the lock before Record, which takes the same non-recursive mutex;
    // holding it across the call would deadlock.
    void SetStartStopCaption(const std::string& caption) override {
        {
            std::lock_guard lock(mutex_);
            caption_ = caption;
        }
        Record("caption " + caption);
    }
    Language Speaks() const override { return Language::Chinese; }
    using SessionFront::Tell;
    // The using-declaration keeps SessionFront's other Tell overloads visible despite this
    // override. The message is rendered in Chinese, matching Speaks().
    void Tell(const Words& message, const std::string& detail) override {
        Record("message " + message.With(detail, Language::Chinese));
    }
    void ShowMessage(const std::string& text) override { Record("message " + text); }
    void ShowFailure(const Failure& failure, FailedTask task) override {
        Record("message " + FailureText(failure, Language::Chinese, task));
    }
    // Records the question and answers with confirmAnswer, which is yes unless the test changes
    // it.
    bool Confirm(const std::string& question) override {
        Record("confirm " + question);
        return confirmAnswer;
    }
    // The status line is kept apart from the other events.
    void SetSearchStatus(const std::string& text) override {
        std::lock_guard lock(mutex_);
        statuses_.push_back(text);
    }
    std::vector<std::string> Statuses() const {
        std::lock_guard lock(mutex_);
        return statuses_;
    }
    // So is the playback area: every view shown, in order.
    void ShowPlayback(const PlaybackView& playback) override {
        std::lock_guard lock(mutex_);
        playbacks_.push_back(playback);
    }
    std::vector<PlaybackView> Playbacks() const {
        std::lock_guard lock(mutex_);
        return playbacks_;
    }
    // And the player's states.
    void ShowPlayerState(const PlayerState& state) override {
        std::lock_guard lock(mutex_);
        playerStates_.push_back(state);
    }
    std::vector<PlayerState> PlayerStates() const {
        std::lock_guard lock(mutex_);
        return playerStates_;
    }
    // Kept until the test lets the time pass (RunDelayed).
    void PostToUiAfter(std::chrono::milliseconds, std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        delayed_.push_back(std::move(task));
    }
    // Runs only the delayed tasks queued so far; tasks queued while they run wait for the next
    // call.
    void RunDelayed() { RunAll(delayed_); }
    // Queued, not run: nothing posted runs until RunPosted or RunPostedUntil.
    void PostToUi(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }

    // Runs what was posted so far, as the window's event loop would.
    void RunPosted() { RunAll(posted_); }

    // Returns a copy taken under the lock, so the test can read it while other threads keep
    // recording.
    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

    // Runs posted tasks, as the window's event loop would, until `count`
    // events were recorded or three seconds passed.
    bool RunPostedUntil(size_t count) {
        // 300 rounds with a 10 ms sleep each give the three seconds. The count is checked only
        // after the posted tasks have run once.
        for (int i = 0; i < 300; ++i) {
            RunPosted();
            if (Events().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // What the window shows, as the test sets it.
    int selectedIndex = -1;
    int selectedValue = -1;
    std::string addressText;
    std::optional<std::string> chosenFile;
    std::optional<std::string> typedDeviceAddress;
    std::optional<std::string> selectedCapture;
    std::optional<int64_t> selectedNumber;
    bool confirmAnswer = true;

private:
    // Every event goes through here; the lock keeps the order in which the threads recorded them.
    void Record(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }

    // Mutable so the const getters can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    // Runs the tasks of `queue` taken so far; tasks may post more meanwhile.
    void RunAll(std::vector<std::function<void()>>& queue) {
        // The queue is swapped out under the lock, then run unlocked, because tasks call Record
        // and PostToUi, which take the same mutex.
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(queue);
        }
        for (auto& task : tasks) task();
    }

    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> delayed_;
    std::vector<std::string> statuses_;
    std::vector<PlaybackView> playbacks_;
    std::vector<PlayerState> playerStates_;
    // The caption the start button shows before anything is started; tests read it back through
    // StartStopCaption.
    std::string caption_ = "启动";
};

}  // namespace vantrel::testing
