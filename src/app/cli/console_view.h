#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "app/main_view.h"

namespace vantrel {

// The command-line mode's stand-in for the window: messages go to standard
// error, capture rows to standard output, and tasks that the window's thread
// would run are run by the main thread in Wait. SIGINT and SIGTERM must be
// blocked in every thread (BlockStopSignals) before any thread starts.
class ConsoleView : public MainView {
public:
    explicit ConsoleView(bool json) : json_(json) {}

    // Runs posted tasks until `done` is true, `timeout` passes, or SIGINT or
    // SIGTERM arrives; true when a signal ended the wait.
    bool Wait(std::chrono::milliseconds timeout, const std::function<bool()>& done = {});

    void ClearDeviceCombo() override {}
    void InsertDeviceItem(int, const std::string&, int) override {}
    void SetDeviceItemText(int, const std::string&) override {}
    void RemoveDeviceItem(int) override {}
    void SelectDevice(int) override {}
    void SelectDeviceValue(int) override {}
    int SelectedDeviceIndex() const override { return -1; }
    int SelectedDeviceValue() const override { return -1; }
    std::string AddressText() const override { return {}; }
    void SetPushControlsEnabled(bool) override {}
    std::optional<std::string> ChooseFile() override { return std::nullopt; }
    void AppendCaptureRow(const CaptureRecord& record) override;
    void ClearCaptureList() override {}
    // "N 完成", or {"number":N,"forward":"完成"}.
    void SetCaptureOutcome(int64_t number, const std::string& outcome) override;
    void SetForwardChecked(bool) override {}
    void SetForwardTarget(const std::string&) override {}
    std::optional<std::string> SelectedCaptureUrl() const override { return std::nullopt; }
    void CopyToClipboard(const std::string&) override {}
    std::string StartStopCaption() const override { return {}; }
    void SetStartStopCaption(const std::string&) override {}
    // The command line has no status line, and nothing on it waits for time
    // to pass: these are not called there.
    void SetSearchStatus(const std::string&) override {}
    void ShowPlayback(const PlaybackView&) override {}
    void PostToUiAfter(std::chrono::milliseconds, std::function<void()>) override {}
    void PostToUi(std::function<void()> task) override;
    void ShowMessage(const std::string& text) override;
    // Nobody to ask on the command line: what it was told to do is meant.
    bool Confirm(const std::string&) override { return true; }

private:
    bool json_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

// Blocks SIGINT and SIGTERM in the calling thread and in every thread it
// starts afterwards, so that ConsoleView::Wait alone receives them.
void BlockStopSignals();

}  // namespace vantrel
