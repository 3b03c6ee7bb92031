// Opens the real window offscreen, runs its start-up (discovery included),
// waits, then prints the device combo box's items, one per line:
//   e2e_window_probe SECONDS
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "app/device_combo.h"
#include "app/discovery.h"
#include "app/main_handlers.h"
#include "app/startup.h"
#include "app/ui/main_window.h"
#include "app/ui/qt_main_view.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 6.0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vantrel::AppState state;
    vantrel::MainWindow window(state.dropTarget);
    vantrel::QtMainView view(window);
    vantrel::MainHandlers handlers(state, view);
    vantrel::DeviceCombo combo(state.devices, view);
    window.ConnectHandlers(handlers);
    window.show();
    vantrel::StartupSteps steps;
    steps.startDiscovery = [&] {
        vantrel::StartDiscovery(state, view, [&](int n) { combo.OnDeviceFound(n); });
    };
    vantrel::RunStartup(state, view, steps);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    auto* devices = window.findChild<QComboBox*>(QStringLiteral("组合框1"));
    for (int i = 0; i < devices->count(); ++i)
        std::printf("%s\n", devices->itemText(i).toUtf8().constData());
    handlers.CancelWork();
    vantrel::ReleaseAll(state);
    return 0;
}
