#pragma once

#include <functional>

#include "app/window/main_view.h"

namespace vantrel {

class MainWindow;
class PlayerWindow;

// MainView over the Qt window. Calls from other threads are queued onto the
// window's thread and return at once; a worker never waits for the window
// (a server's Stop waits for its handlers, so waiting back would deadlock).
class QtMainView : public MainView {
public:
    explicit QtMainView(MainWindow& window) : window_(window) {}
    // The player's window, once it exists (before the session starts).
    void AttachPlayerWindow(PlayerWindow* player) { player_ = player; }

    void ClearDeviceCombo() override;
    void InsertDeviceItem(int position, const std::string& text, int value) override;
    void SetDeviceItemText(int value, const std::string& text) override;
    void RemoveDeviceItem(int value) override;
    void SelectDevice(int position) override;
    void SelectDeviceValue(int value) override;
    int SelectedDeviceIndex() const override;
    int SelectedDeviceValue() const override;
    std::string AddressText() const override;
    void SetPushControlsEnabled(bool enabled) override;
    std::optional<std::string> ChooseFile() override;
    void AppendCaptureRow(const CaptureRecord& record) override;
    void SetCaptureOutcome(int64_t number, const std::string& outcome) override;
    void SetForwardChecked(bool checked) override;
    void SetForwardTarget(const std::string& text) override;
    void SetPositionSource(const std::string& text) override;
    PlayerOptions PlayerSurface() const override;
    // The status bar says what the player does; its window follows.
    void ShowPlayerState(const PlayerState& state) override;
    void ClearCaptureList() override;
    std::optional<std::string> SelectedCaptureUrl() const override;
    std::optional<int64_t> SelectedCaptureNumber() const override;
    // The row's recording column, and what its menu offers.
    void ShowAddressCheck(int64_t number, const std::string& text,
                          const AddressCheck& check) override;
    void ShowRecording(int64_t number, const std::string& text,
                       const CaptureRecording& recording) override;
    void CopyToClipboard(const std::string& text) override;
    std::string StartStopCaption() const override;
    void SetStartStopCaption(const std::string& caption) override;
    Language Speaks() const override;
    using SessionFront::Tell;
    void Tell(const Words& message, const std::string& detail) override;
    void ShowMessage(const std::string& text) override;
    void ShowFailure(const Failure& failure, FailedTask task) override;
    bool Confirm(const std::string& question) override;
    std::optional<std::string> AskDeviceAddress() override;
    void SetSearchStatus(const std::string& text) override;
    void ShowPlayback(const PlaybackView& playback) override;
    void PostToUi(std::function<void()> task) override;
    void PostToUiAfter(std::chrono::milliseconds delay, std::function<void()> task) override;

private:
    void OnWindowThread(std::function<void()> action);

    // The label under 转推 and 本机播放: both texts, the target first.
    void ShowForwardLabel();

    MainWindow& window_;
    PlayerWindow* player_ = nullptr;
    std::string forwardText_;   // window thread only
    std::string positionText_;  // window thread only
};

// The program's message box: caption "信息：", the text, an OK button and no
// icon, modal to the whole application.
void ShowMessageBox(const std::string& text);

}  // namespace vantrel
