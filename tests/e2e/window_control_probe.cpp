// Opens the real window offscreen, as a user would use it: picks RENDERER in
// the device box, pushes ADDRESS with "推入", then clicks 暂停, seeks to
// 0:00:20, sets the volume to 30 and clicks 停止, waiting each time until
// the playback area shows what the renderer reports. Prints one line per
// step ("paused 已暂停 0:00:00 85 ms": the state, position, and the time from
// the click to the area showing it) and whether events arrived ("events yes");
// exits 1 at the first step whose state never shows.
//   e2e_window_control_probe RENDERER ADDRESS
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/ui/main_window.h"
#include "app/ui/qt_main_view.h"
#include "app/window/device_combo.h"
#include "app/window/drop_target.h"
#include "app/window/main_handlers.h"
#include "app/window/playback_handlers.h"
#include "control/playback_state.h"
#include "session/session.h"
#include "session/startup.h"

namespace {

bool WaitUntil(const std::function<bool()>& done, int seconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        QApplication::processEvents();
        if (done()) return true;
        QThread::msleep(10);
    }
    return done();
}

void Print(const QString& text) {
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Lets go of a slider at `value`, as a drag would end.
void Drag(QSlider* slider, int value) {
    slider->setSliderDown(true);
    slider->setSliderPosition(value);
    slider->setSliderDown(false);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const QString renderer = QString::fromUtf8(argv[1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vantrel::DropTarget dropTarget;
    vantrel::MainWindow window(dropTarget);
    vantrel::QtMainView view(window);
    vantrel::Session session(view);
    vantrel::MainHandlers handlers(session, view);
    vantrel::PlaybackHandlers playback(session, view);
    vantrel::DeviceCombo combo(session.Devices(), view);
    window.ConnectHandlers(handlers);
    window.ConnectPlayback(playback);
    window.show();
    // Message boxes are read and closed, as the user would.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Print("message " + box->text());
            box->button(QMessageBox::Ok)->click();
        }
    });
    boxes.start(20);
    vantrel::StartupSteps steps;
    steps.startDiscovery = [&] { session.Discover({[&](int n) { combo.OnDeviceFound(n); }, {}}); };
    session.Start(steps);

    int status = 1;
    const auto stateIs = [&](const char* text) {
        return
            [&window, text] { return window.PlaybackState()->text() == QString::fromUtf8(text); };
    };
    const auto step = [&](const char* name, const std::function<bool()>& done, int seconds = 10) {
        QElapsedTimer clicked;
        clicked.start();
        const bool reached = WaitUntil(done, seconds);
        Print(QString::fromUtf8(name) + " " + window.PlaybackState()->text() + " " +
              window.PlaybackPosition()->text() + " " + QString::number(clicked.elapsed()) + " ms");
        return reached;
    };
    do {
        if (!WaitUntil([&] { return window.DeviceCombo()->findText(renderer) >= 0; }, 10)) break;
        window.DeviceCombo()->setCurrentIndex(window.DeviceCombo()->findText(renderer));
        window.AddressEdit()->setText(QString::fromUtf8(argv[2]));
        window.PushButton()->click();
        if (!step("playing", stateIs("播放中"), 15)) break;
        window.PauseButton()->click();
        if (!step("paused", stateIs("已暂停"))) break;
        window.PlayButton()->click();
        if (!step("resumed", stateIs("播放中"))) break;
        if (!WaitUntil([&] { return window.SeekSlider()->isEnabled(); }, 10)) break;
        Drag(window.SeekSlider(), 20);
        if (!step("sought", [&] {
                const auto seconds =
                    vantrel::ParseMediaTime(window.PlaybackPosition()->text().toStdString());
                return seconds && *seconds >= 20;
            }))
            break;
        Drag(window.VolumeSlider(), 30);
        if (!WaitUntil([&] { return window.VolumeSlider()->value() == 30; }, 10)) break;
        Print("volume " + QString::number(window.VolumeSlider()->value()));
        window.StopButton()->click();
        if (!step("stopped", stateIs("已停止"))) break;
        status = 0;
    } while (false);
    Print(QString("events ") + (session.PlaybackUsesEvents() ? "yes" : "no"));
    handlers.CancelWork();
    playback.Stop();
    session.Release();
    return status;
}
