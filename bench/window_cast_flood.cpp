// The window while controllers flood the emulated renderer with casts: how
// long the window's event loop is held up at worst, and how long until every
// cast is a row of the capture list. The renderer announces itself by
// multicast, so run it in a private network namespace:
//   tests/netns/isolated build/bench/window_cast_flood [casts] [controllers]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/main_window.h"
#include "app/ui/qt_main_view.h"
#include "app/window/drop_target.h"
#include "app/window/main_handlers.h"
#include "helpers/cast_request.h"
#include "platform/file_limit.h"
#include "session/session.h"
#include "session/startup.h"

namespace {

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    const int casts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const int controllers = argc > 2 ? std::max(1, std::atoi(argv[2])) : 16;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vantrel::RaiseOpenFileLimit();
    QApplication application(argc, argv);

    vantrel::DropTarget dropTarget;
    vantrel::MainWindow window(dropTarget);
    vantrel::QtMainView view(window);
    vantrel::Session session(view);
    vantrel::MainHandlers handlers(session, view);
    window.show();
    handlers.OnStartStopClicked();
    if (!session.IsSniffing()) {
        std::fprintf(stderr, "the emulated renderer did not start\n");
        return 1;
    }

    // The event loop's heartbeat: a 5 ms timer whose late ticks show how
    // long the window could not react to the user.
    std::vector<double> tickGapsMs;
    QElapsedTimer sinceLastTick;
    QElapsedTimer sinceStart;
    double allRowsMs = -1;
    QTimer heartbeat;
    heartbeat.setInterval(5);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        tickGapsMs.push_back(static_cast<double>(sinceLastTick.nsecsElapsed()) / 1e6);
        sinceLastTick.restart();
        if (window.CaptureList()->topLevelItemCount() >= casts) {
            allRowsMs = static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
            application.quit();
        }
    });
    QTimer::singleShot(60000, &application, [&] { application.quit(); });  // bounded run

    std::atomic<int> answered{0};
    std::vector<std::thread> senders;
    sinceStart.start();
    sinceLastTick.start();
    heartbeat.start();
    for (int c = 0; c < controllers; ++c) {
        senders.emplace_back([&, c] {
            for (int i = c; i < casts; i += controllers) {
                const std::string url = "http://10.0.0.2:7000/flood/" + std::to_string(i) + ".m3u8";
                const auto answer = vantrel::testing::Exchange(session.SniffingPort(),
                                                               vantrel::testing::CastRequest(url));
                if (answer.status == 200) ++answered;
            }
        });
    }
    application.exec();
    for (std::thread& sender : senders) sender.join();
    handlers.CancelWork();
    handlers.StopRenderer();
    session.Release();

    const int rows = window.CaptureList()->topLevelItemCount();
    std::printf("%d casts from %d controllers: %d answered 200, %d rows; all rows after %.0f ms\n",
                casts, controllers, answered.load(), rows, allRowsMs);
    std::printf("window event loop (5 ms timer): gap median %.1f ms, p99 %.1f ms, max %.1f ms\n",
                Percentile(tickGapsMs, 0.5), Percentile(tickGapsMs, 0.99),
                Percentile(tickGapsMs, 1.0));
    return rows == casts && answered == casts ? 0 : 1;
}
