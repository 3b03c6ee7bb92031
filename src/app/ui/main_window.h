#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/ui/diagnosis_dialog.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QLabel;
class QSlider;
class QStatusBar;
class QTabWidget;
class QTreeWidget;

namespace vantrel {

class DropTarget;
class MainHandlers;
class PlaybackHandlers;
struct PlaybackView;

// The program's one window: a tab control with the pages "DLNA推送" and
// "DLNA嗅探", and a status bar. Controls are placed at pixel positions of
// the designed 559 x 300 window, relative to the tab control; the window
// opens larger and may grow (never shrink below that), and the growth goes
// to the address box, the title and the capture table with the detail pane
// under it. Every control's objectName is its form name (按钮1, 组合框1, ...).
// The push page ends with the playback area of the selected renderer.
class MainWindow : public QWidget {
public:
    explicit MainWindow(DropTarget& dropTarget, QWidget* parent = nullptr);

    // Connects each control's event to its handler.
    void ConnectHandlers(MainHandlers& handlers);
    void ConnectPlayback(PlaybackHandlers& handlers);
    // "诊断" opens the diagnosis dialog (or brings it forward), which runs
    // with the options `options` gives at that moment.
    void ConnectDiagnosis(std::function<DiagnosisOptions()> options);
    // While a push runs: "打开本地文件" is disabled, "推入" reads "取消" and
    // the status bar says "正在推送…".
    void ShowPushing(bool pushing);
    // Shows the playback area's state; a slider the user holds keeps its place.
    void ShowPlayback(const PlaybackView& playback);

    QComboBox* DeviceCombo() const { return deviceCombo_; }
    QLabel* SearchStatus() const { return searchStatus_; }
    QLineEdit* AddressEdit() const { return addressEdit_; }
    QPushButton* PushButton() const { return pushButton_; }
    QPushButton* DiagnoseButton() const { return diagnoseButton_; }
    QPushButton* AddDeviceButton() const { return addDeviceButton_; }
    // "推送选项…": the relay step and the request headers (PushOptionsDialog).
    QPushButton* PushOptionsButton() const { return pushOptionsButton_; }
    // "网络接口": "自动" (empty data) or an interface's name.
    QComboBox* InterfaceCombo() const { return interfaceCombo_; }
    // Lists the machine's interfaces anew in "网络接口" (one that came up
    // since: a docking station, a VPN), keeping the choice.
    void RefreshInterfaceChoices();
    // The open diagnosis dialog, or null.
    DiagnosisDialog* Diagnosis() const { return diagnosis_; }
    QPushButton* OpenFileButton() const { return openFileButton_; }
    QPushButton* StartStopButton() const { return startStopButton_; }
    QTreeWidget* CaptureList() const { return captureList_; }
    QFileDialog* OpenFileDialog() const { return openFileDialog_; }
    QLabel* PlaybackState() const { return playbackState_; }
    QLabel* PlaybackTitle() const { return playbackTitle_; }
    QLabel* PlaybackPosition() const { return playbackPosition_; }
    QLabel* PlaybackDuration() const { return playbackDuration_; }
    QSlider* SeekSlider() const { return seekSlider_; }
    QPushButton* PlayButton() const { return playButton_; }
    QPushButton* PauseButton() const { return pauseButton_; }
    QPushButton* StopButton() const { return stopButton_; }
    QSlider* VolumeSlider() const { return volumeSlider_; }
    QCheckBox* MuteBox() const { return muteBox_; }
    QCheckBox* ForwardBox() const { return forwardBox_; }
    QLabel* ForwardTarget() const { return forwardTarget_; }
    // "本机播放", and the status bar's words on the player.
    QCheckBox* PlayHereBox() const { return playHereBox_; }
    QLabel* PlayerStatus() const { return playerStatus_; }

    QPlainTextEdit* CaptureDetail() const { return captureDetail_; }

    // The capture list's column of "转推" outcomes, shown once there is one.
    static constexpr int kOutcomeColumn = 5;
    // Its column of recordings, shown once there is one.
    static constexpr int kRecordingColumn = 6;
    // Its column of marks (next item, real address, subtitle), shown once a
    // row has one.
    static constexpr int kMarksColumn = 7;
    // Its column of address checks ("可访问（200）"), shown once one ran.
    static constexpr int kCheckColumn = 8;
    // A row's real address inside a wrapped one, and its subtitle address.
    static constexpr int kInnerUrlRole = Qt::UserRole + 5;
    static constexpr int kSubtitleRole = Qt::UserRole + 6;
    // A row's recording: its state ("recording", "complete", ...) and file.
    static constexpr int kRecordingStateRole = Qt::UserRole + 3;
    static constexpr int kRecordingPathRole = Qt::UserRole + 4;
    // "自动录制新投屏", a checked entry of the capture list's menu.
    bool RecordsEveryCast() const { return recordEveryCast_; }
    void SetRecordsEveryCast(bool on) { recordEveryCast_ = on; }
    // Told when the user checks or clears it.
    std::function<void(bool on)> onRecordEveryCastToggled;
    // A row's whole address, title, sender and more, for the detail pane.
    static constexpr int kDetailRole = Qt::UserRole + 1;
    // A row's address as captured: its column shows a mark when it is empty.
    static constexpr int kUrlRole = Qt::UserRole + 2;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What a control takes of the window's growth beyond its designed size.
    enum Growth { kFixed = 0, kWider = 1, kTaller = 2, kLower = 4 };
    struct PagePlacement {
        QWidget* control;
        QRect onTab;  // position and size in the designed window, relative to the tab control
        int growth = kFixed;
    };

    QWidget* AddPage(const QString& title);
    template <typename Control>
    Control* Place(QWidget* page, const char* name, const QRect& onTab, int growth = kFixed);
    void LayOutPages();
    // Widens a button placed on a page to its caption, rightwards.
    void FitCaption(QPushButton* button);
    void AddPlaybackArea(QWidget* pushPage);
    void FitPlaybackState();
    void ShowPlaybackTitle();
    void SetKeyboardOrder();
    void ShowCaptureMenu(MainHandlers& handlers, const QPoint& at);

    DropTarget& dropTarget_;
    QTabWidget* tabs_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* searchStatus_ = nullptr;
    QLabel* playerStatus_ = nullptr;
    QComboBox* deviceCombo_ = nullptr;
    QLineEdit* addressEdit_ = nullptr;
    QPushButton* pushButton_ = nullptr;
    QPushButton* openFileButton_ = nullptr;
    QPushButton* rediscoverButton_ = nullptr;
    QPushButton* diagnoseButton_ = nullptr;
    QPushButton* addDeviceButton_ = nullptr;
    QPushButton* pushOptionsButton_ = nullptr;
    QComboBox* interfaceCombo_ = nullptr;
    QPointer<DiagnosisDialog> diagnosis_;
    QPushButton* startStopButton_ = nullptr;
    QPushButton* fetchCurrentButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QTreeWidget* captureList_ = nullptr;
    QFileDialog* openFileDialog_ = nullptr;
    QLabel* playbackState_ = nullptr;
    QLabel* playbackTitle_ = nullptr;
    QLabel* playbackPosition_ = nullptr;
    QLabel* playbackDuration_ = nullptr;
    QSlider* seekSlider_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QSlider* volumeSlider_ = nullptr;
    QCheckBox* muteBox_ = nullptr;
    QCheckBox* forwardBox_ = nullptr;
    QLabel* forwardTarget_ = nullptr;
    QCheckBox* playHereBox_ = nullptr;
    bool recordEveryCast_ = false;
    QPlainTextEdit* captureDetail_ = nullptr;
    QString playbackTitleText_;  // the whole title; the label shows it elided
    std::vector<PagePlacement> placements_;
};

}  // namespace vantrel
