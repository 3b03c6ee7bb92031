// Opens the real window offscreen, runs its start-up (discovery included),
// waits, then prints the device combo box's items, one per line:
//   e2e_window_probe SECONDS
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "app/ui/main_window.h"
#include "app/ui/qt_main_view.h"
#include "app/window/device_combo.h"
#include "app/window/drop_target.h"
#include "app/window/main_handlers.h"
#include "session/session.h"
#include "session/startup.h"

// The sweep waits on the live event loop, so the device list it prints is whatever discovery has
// found by the deadline.
int main(int argc, char** argv) {
    // The waiting time is read in seconds and may be a fraction; it is 6 when no argument is
    // given. Text that atof cannot read gives 0, so the loop below then ends at once.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 6.0;
    // This is set before QApplication is constructed, because the platform plugin is chosen when
    // it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vantrel::DropTarget dropTarget;
    vantrel::MainWindow window(dropTarget);
    vantrel::QtMainView view(window);
    vantrel::Session session(view);
    vantrel::MainHandlers handlers(session, view);
    vantrel::DeviceCombo combo(session.Devices(), view);
    window.ConnectHandlers(handlers);
    window.show();
    vantrel::StartupSteps steps;
    // Discovery passes each found device's number on to the combo box.
    steps.startDiscovery = [&] { session.Discover({[&](int n) { combo.OnDeviceFound(n); }, {}}); };
    session.Start(steps);
    QElapsedTimer timer;
    timer.start();
    // The event loop runs for the whole period instead of stopping at the first device, so answers
    // that arrive late still land. The 10 ms sleep keeps the loop from spinning.
    while (timer.elapsed() < seconds * 1000) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    auto* devices = window.findChild<QComboBox*>(QStringLiteral("组合框1"));
    for (int i = 0; i < devices->count(); ++i)
        std::printf("%s\n", devices->itemText(i).toUtf8().constData());
    // Pending handler work is cancelled before the session is released.
    handlers.CancelWork();
    session.Release();
    return 0;
}
