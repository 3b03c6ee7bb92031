#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "media/mpv_player.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace vantrel {

class PlayHere;

// The player's window ("本机播放", "在播放器中打开"): the picture, which
// mpv draws in a child process into the video area, under it the controls
// (play/pause, stop, position, volume, mute, speed, full screen, always on
// top), the cast's title as the window's. Space pauses, the wheel over the
// picture sets the volume, F or a double click toggles full screen. What
// the user does here changes the player, whose events tell the phone.
// Closing the window stops the player.
class PlayerWindow : public QWidget {
public:
    // `player` gives the player while there is one.
    explicit PlayerWindow(std::function<std::shared_ptr<PlayHere>()> player);

    // The X11 window mpv draws in; nothing where the platform cannot embed
    // another process's picture (Wayland): mpv then opens its own window.
    std::optional<uint64_t> VideoWindowId();
    // The player's new state: the title, the controls, and the window shown
    // when a media starts (only while it draws here).
    void ShowState(const PlayerState& state);

    // The speed chosen (0.5–2), and setting it from what was remembered.
    std::function<void(double speed)> onSpeedChosen;
    void SetSpeed(double speed);
    QComboBox* SpeedCombo() const { return speed_; }
    QCheckBox* OnTopBox() const { return onTop_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    template <typename Action>
    void WithPlayer(Action action);
    void Refresh();
    void ToggleFullScreen();
    void StepVolume(int by);

    std::function<std::shared_ptr<PlayHere>()> player_;
    QWidget* video_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* stop_ = nullptr;
    QSlider* seek_ = nullptr;
    QLabel* time_ = nullptr;
    QSlider* volume_ = nullptr;
    QCheckBox* mute_ = nullptr;
    QComboBox* speed_ = nullptr;
    QPushButton* fullScreen_ = nullptr;
    QCheckBox* onTop_ = nullptr;
    QTimer* refresh_ = nullptr;
    bool embeds_ = false;
    uint64_t shownLoad_ = 0;
};

}  // namespace vantrel
