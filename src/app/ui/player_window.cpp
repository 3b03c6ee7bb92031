/*
 * Builds the player window: a black native video area above a bar of controls, with every user
 * action forwarded to the player that the `player_` callback hands out at that moment. ShowState
 * is the entry from outside. It sets the title and the pause caption, brings the window forward
 * for a new load, starts or stops a 250 ms poll, and refreshes once. The poll (Refresh) copies
 * position, duration, volume and mute back into the controls, except for a slider the user is
 * holding. VideoWindowId must be called before the window can come forward by itself, because it
 * is what sets `embeds_`. Keys, the wheel, a double click and closing all go through the same
 * helpers as the buttons.
 */
#include "app/ui/player_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "app/ui/translation.h"
#include "session/play_here.h"

namespace vantrel {
namespace {

// The speed choices. Index 2 (1×) is both the combo's default and the starting guess in SetSpeed.
constexpr double kSpeeds[] = {0.5, 0.75, 1, 1.25, 1.5, 2};

// Formats seconds as H:MM:SS, with only minutes and seconds padded; for example 3725.9 truncates
// to 3725 and gives "1:02:05". Any value not above zero shows 0:00:00.
QString Clock(double seconds) {
    const int whole = seconds > 0 ? static_cast<int>(seconds) : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// Creates a control owned by `parent`, named from UTF-8 so that object names can be Chinese.
template <typename Control>
Control* Named(QWidget* parent, const char* name) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromUtf8(name));
    return control;
}

}  // namespace

PlayerWindow::PlayerWindow(std::function<std::shared_ptr<PlayHere>()> player)
    : player_(std::move(player)) {
    setObjectName(QStringLiteral("播放器窗口"));
    setWindowTitle(Tr("播放器"));
    resize(800, 500);
    video_ = Named<QWidget>(this, "视频");
    // mpv draws into this native window from its own process.
    video_->setAttribute(Qt::WA_NativeWindow);
    // Lets Qt make the ancestors native as well, so that the video child can get its own window
    // id.
    video_->setAttribute(Qt::WA_DontCreateNativeAncestors, false);
    video_->setAutoFillBackground(true);
    QPalette black = video_->palette();
    black.setColor(QPalette::Window, Qt::black);
    video_->setPalette(black);
    // Keeps a visible picture area even when the window is shrunk.
    video_->setMinimumSize(160, 90);
    video_->setAccessibleName(Tr("画面"));

    pause_ = Named<QPushButton>(this, "播放器按钮1");
    pause_->setText(Tr("暂停"));
    stop_ = Named<QPushButton>(this, "播放器按钮2");
    stop_->setText(Tr("停止"));
    seek_ = Named<QSlider>(this, "播放器滑块1");
    seek_->setOrientation(Qt::Horizontal);
    seek_->setAccessibleName(Tr("进度"));
    time_ = Named<QLabel>(this, "播放器标签1");
    time_->setText(QStringLiteral("0:00:00 / 0:00:00"));
    volume_ = Named<QSlider>(this, "播放器滑块2");
    volume_->setOrientation(Qt::Horizontal);
    volume_->setRange(0, 100);
    volume_->setMaximumWidth(100);
    volume_->setAccessibleName(Tr("音量"));
    mute_ = Named<QCheckBox>(this, "播放器选择框1");
    mute_->setText(Tr("静音"));
    speed_ = Named<QComboBox>(this, "播放器组合框1");
    for (const double speed : kSpeeds)
        speed_->addItem(QStringLiteral("%1×").arg(speed), QVariant(speed));
    // Index 2 of kSpeeds is 1×.
    speed_->setCurrentIndex(2);
    speed_->setAccessibleName(Tr("速度"));
    fullScreen_ = Named<QPushButton>(this, "播放器按钮3");
    fullScreen_->setText(Tr("全屏"));
    onTop_ = Named<QCheckBox>(this, "播放器选择框2");
    onTop_->setText(Tr("置顶"));

    auto* bar = new QHBoxLayout;
    for (QWidget* control : std::initializer_list<QWidget*>{pause_, stop_}) bar->addWidget(control);
    // Stretch factor 1: the seek slider takes all spare width in the bar.
    bar->addWidget(seek_, 1);
    for (QWidget* control :
         std::initializer_list<QWidget*>{time_, volume_, mute_, speed_, fullScreen_, onTop_})
        bar->addWidget(control);
    auto* layout = new QVBoxLayout(this);
    // No margins except 4 px under the control bar.
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(video_, 1);
    layout->addLayout(bar);
    // Keys reach the window, not the buttons that were clicked last.
    for (QWidget* control : findChildren<QWidget*>()) control->setFocusPolicy(Qt::NoFocus);
    // The window itself takes focus by Tab or click, so keyPressEvent receives Space, F, Esc and
    // the arrow keys.
    setFocusPolicy(Qt::StrongFocus);

    connect(pause_, &QPushButton::clicked, this,
            [this] { WithPlayer([](MpvPlayer& player) { player.TogglePause(); }); });
    connect(stop_, &QPushButton::clicked, this,
            [this] { WithPlayer([](MpvPlayer& player) { player.Stop(); }); });
    // Seeks only when the slider is released, not for each value while dragging; Refresh leaves a
    // held slider alone.
    connect(seek_, &QSlider::sliderReleased, this, [this] {
        const int seconds = seek_->value();
        WithPlayer([seconds](MpvPlayer& player) { player.SeekTo(seconds); });
    });
    connect(volume_, &QSlider::sliderReleased, this, [this] {
        const int volume = volume_->value();
        WithPlayer([volume](MpvPlayer& player) { player.SetVolume(volume); });
    });
    // Uses clicked rather than toggled, because Refresh's setChecked does not emit clicked and so
    // no state is echoed back to the player.
    connect(mute_, &QCheckBox::clicked, this, [this](bool muted) {
        WithPlayer([muted](MpvPlayer& player) { player.SetMute(muted); });
    });
    // Uses activated, which fires only on a user choice, so SetSpeed never triggers onSpeedChosen.
    // The speed is handed to onSpeedChosen and is not sent to the player here.
    connect(speed_, &QComboBox::activated, this, [this] {
        const double speed = speed_->currentData().toDouble();
        if (onSpeedChosen) onSpeedChosen(speed);
    });
    connect(fullScreen_, &QPushButton::clicked, this, [this] { ToggleFullScreen(); });
    connect(onTop_, &QCheckBox::toggled, this, [this](bool onTop) {
        // Changing a window's flags hides it: shown again where it was.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown) show();
    });
    // Runs only while a media is loading, playing or paused; ShowState starts and stops it.
    refresh_ = new QTimer(this);
    refresh_->setInterval(250);
    connect(refresh_, &QTimer::timeout, this, [this] { Refresh(); });
}

// Only on X11 does this return an id, and only then is `embeds_` set. Calling winId() creates the
// native window if it does not exist yet.
std::optional<uint64_t> PlayerWindow::VideoWindowId() {
    // Only X11 lets another process draw into our window.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return std::nullopt;
    embeds_ = true;
    return static_cast<uint64_t>(video_->winId());
}

template <typename Action>
void PlayerWindow::WithPlayer(Action action) {
    // When the callback is empty or returns null, the action is silently skipped. The player is
    // fetched again on every call, so a replaced player is always the one used.
    if (const std::shared_ptr<PlayHere> here = player_ ? player_() : nullptr)
        action(here->Player());
}

void PlayerWindow::SetSpeed(double speed) {
    // Chooses the closest listed speed. For example, 1.1 is 0.1 from 1× and 0.15 from 1.25×, so 1×
    // is chosen. The comparison is strict, so a tie keeps the earlier winner: 0.875 is 0.125 from
    // both 0.75 and 1 and stays 1×.
    int nearest = 2;
    for (int i = 0; i < static_cast<int>(std::size(kSpeeds)); ++i)
        if (std::fabs(kSpeeds[i] - speed) < std::fabs(kSpeeds[nearest] - speed)) nearest = i;
    speed_->setCurrentIndex(nearest);
}

void PlayerWindow::ShowState(const PlayerState& state) {
    using Phase = PlayerState::Phase;
    // Falls back to the URL when there is no title; when both are empty the plain caption is used.
    const QString title = QString::fromStdString(state.title.empty() ? state.url : state.title);
    setWindowTitle(title.isEmpty() ? Tr("播放器") : Tr("%1 - 播放器").arg(title));
    pause_->setText(state.phase == Phase::Paused ? Tr("播放") : Tr("暂停"));
    const bool underWay = state.phase == Phase::Loading || state.phase == Phase::Playing ||
                          state.phase == Phase::Paused;
    // A new media comes forward; one the user closed stays closed until then.
    if (embeds_ && underWay && state.load != shownLoad_) {
        shownLoad_ = state.load;
        show();
        raise();
    }
    if (underWay) {
        refresh_->start();
    } else {
        refresh_->stop();
    }
    // Updates the controls at once rather than waiting for the first timer tick.
    Refresh();
}

void PlayerWindow::Refresh() {
    std::optional<PlayerState> state;
    WithPlayer([&state](MpvPlayer& player) { state = player.State(); });
    // Without a player the controls keep their last values.
    if (!state) return;
    const double duration = state->duration.value_or(0);
    // While the user drags, neither the range nor the value is touched, so the handle stays where
    // it is held.
    if (!seek_->isSliderDown()) {
        seek_->setRange(0, static_cast<int>(duration));
        seek_->setValue(static_cast<int>(state->position));
    }
    // A duration of zero, which is also what an unknown duration becomes, disables seeking.
    seek_->setEnabled(duration > 0);
    time_->setText(Clock(state->position) + QStringLiteral(" / ") + Clock(duration));
    if (!volume_->isSliderDown()) volume_->setValue(state->volume);
    mute_->setChecked(state->mute);
}

void PlayerWindow::ToggleFullScreen() {
    if (isFullScreen()) {
        showNormal();
    } else {
        showFullScreen();
    }
}

void PlayerWindow::StepVolume(int by) {
    // Clamps to the slider's range; for example 98 + 5 gives 100.
    const int volume = std::clamp(volume_->value() + by, 0, 100);
    volume_->setValue(volume);
    WithPlayer([volume](MpvPlayer& player) { player.SetVolume(volume); });
}

void PlayerWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
            WithPlayer([](MpvPlayer& player) { player.TogglePause(); });
            return;
        case Qt::Key_F:
            ToggleFullScreen();
            return;
        case Qt::Key_Escape:
            // Esc only leaves full screen; it never enters it.
            if (isFullScreen()) showNormal();
            return;
        case Qt::Key_Up:
            StepVolume(5);
            return;
        case Qt::Key_Down:
            StepVolume(-5);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void PlayerWindow::wheelEvent(QWheelEvent* event) {
    // A forward turn raises the volume by 5; any other delta lowers it by 5.
    StepVolume(event->angleDelta().y() > 0 ? 5 : -5);
    event->accept();
}

void PlayerWindow::mouseDoubleClickEvent(QMouseEvent*) {
    ToggleFullScreen();
}

void PlayerWindow::closeEvent(QCloseEvent* event) {
    // Stops the player and the poll before the base class handles the close.
    WithPlayer([](MpvPlayer& player) { player.Stop(); });
    refresh_->stop();
    QWidget::closeEvent(event);
}

}  // namespace vantrel
