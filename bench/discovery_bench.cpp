// Discovery on a simulated two-host network (run through bench/discovery_lan.sh):
//  1. 100 simulated renderers on the other host answer one search: the time
//     from the search to the 100th item in the device combo box;
//  2. one renderer, searched for ten times with "N": the time from its
//     answer leaving the other host to its item appearing (goal: < 20 ms).
// Usage: discovery_bench FAKE_RENDERER
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "app/ui/main_window.h"
#include "app/ui/qt_main_view.h"
#include "app/window/device_combo.h"
#include "app/window/drop_target.h"
#include "app/window/main_handlers.h"
#include "helpers/child_process.h"
#include "session/session.h"
#include "session/startup.h"

namespace {

using Clock = std::chrono::steady_clock;
using vantrel::testing::ChildProcess;

// Converts a steady-clock duration to fractional milliseconds.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Pumps Qt events in slices of at most 5 ms until `done` holds. Time is checked before each slice,
// so the wait can run past timeoutMs by about one slice.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The next "answer I NS" line of the fake renderer: device I and when its
// answer was sent (steady clock).
std::pair<int, Clock::time_point> NextAnswer(ChildProcess& renderer) {
    // Skips any line that does not parse as "answer I NS". A read that gets nothing within 5 s
    // yields device 0 and a default time point.
    for (;;) {
        const auto line = renderer.ReadLine(std::chrono::seconds(5));
        if (!line) return {0, {}};
        int device = 0;
        long long ns = 0;
        if (std::sscanf(line->c_str(), "answer %d %lld", &device, &ns) == 2) {
            // NS is taken as a steady_clock reading, so the difference to Clock::now() only means
            // something if the child reads the same steady clock.
            return {device, Clock::time_point(std::chrono::nanoseconds(ns))};
        }
    }
}

// Members are built in declaration order, each from the ones above it (window from dropTarget,
// view from window, session from view, and so on), and destroyed in reverse.
struct Window {
    vantrel::DropTarget dropTarget;
    vantrel::MainWindow window{dropTarget};
    vantrel::QtMainView view{window};
    vantrel::Session session{view};
    vantrel::MainHandlers handlers{session, view};
    vantrel::DeviceCombo combo{session.Devices(), view};
    QComboBox* devices = nullptr;
    std::map<QString, Clock::time_point> shownAt;

    Window() {
        // The search-again handler passes Rediscover's result to the combo's OnEmptied.
        handlers.rediscover = [this] { combo.OnEmptied(session.Rediscover()); };
        window.ConnectHandlers(handlers);
        devices = window.findChild<QComboBox*>(QStringLiteral("组合框1"));
        // Stamps each inserted row with the time, keyed by its text. Only the first row of a batch
        // is stamped, and a later row with the same text overwrites the earlier time.
        QObject::connect(devices->model(), &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int) {
                             shownAt[devices->itemText(first)] = Clock::now();
                         });
        window.show();
    }
    // Releases the session before the members it was built from are destroyed.
    ~Window() { session.Release(); }
    void Start() {
        vantrel::StartupSteps steps;
        steps.startDiscovery = [this] {
            // Each found device index goes to the combo, and it is the combo that inserts the row
            // stamped above.
            session.Discover({[this](int n) { combo.OnDeviceFound(n); }, {}});
        };
        session.Start(steps);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: discovery_bench FAKE_RENDERER\n");
        return 2;
    }
    // Must be set before QApplication is constructed to take effect. It needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    {
        // Scoped so that the 100 renderers and their window are gone before the single-renderer
        // run.
        ChildProcess renderers(vantrel::testing::OnOtherHost(
            {argv[1], "--count", "100", "--name", "Bench TV", "--uuid-prefix", "bench"}));
        // The child's first line means it is ready; with none within 5 s the benchmark fails.
        if (!renderers.ReadLine(std::chrono::seconds(5))) return 1;
        Window window;
        const auto searched = Clock::now();
        window.Start();
        if (!ProcessEventsUntil([&] { return window.devices->count() == 100; }, 30000)) {
            std::fprintf(stderr, "only %d of 100 renderers listed\n", window.devices->count());
            return 1;
        }
        const auto hundredth = Clock::now();
        std::vector<double> latencies;
        // Reads one answer line per renderer. Device 1 is listed under the bare name, the others
        // with a suffix, e.g. device 7 as "Bench TV 7".
        for (int k = 0; k < 100; ++k) {
            const auto [device, sent] = NextAnswer(renderers);
            const QString name = device == 1 ? QStringLiteral("Bench TV")
                                             : QStringLiteral("Bench TV %1").arg(device);
            latencies.push_back(Ms(window.shownAt[name] - sent));
        }
        std::sort(latencies.begin(), latencies.end());
        std::printf(
            "100 renderers: search to 100th item %.1f ms; answer to item median %.1f ms, "
            "max %.1f ms (each waits for the descriptions before it)\n",
            Ms(hundredth - searched), latencies[latencies.size() / 2], latencies.back());
    }

    ChildProcess renderer(
        vantrel::testing::OnOtherHost({argv[1], "--name", "Single TV", "--uuid-prefix", "single"}));
    if (!renderer.ReadLine(std::chrono::seconds(5))) return 1;
    Window window;
    window.Start();
    std::vector<double> latencies;
    auto* searchAgain = window.window.findChild<QPushButton*>(QStringLiteral("按钮3"));
    for (int round = 0; round < 10; ++round) {
        // Round 0 uses the search started by Start; later rounds press the button found by that
        // object name.
        if (round > 0) searchAgain->click();
        if (!ProcessEventsUntil([&] { return window.devices->count() == 1; }, 5000)) return 1;
        const auto [device, sent] = NextAnswer(renderer);
        if (device != 1) return 1;
        latencies.push_back(Ms(window.shownAt[QStringLiteral("Single TV")] - sent));
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("1 renderer, 10 searches: answer to item median %.2f ms, max %.2f ms (goal < 20)\n",
                latencies[latencies.size() / 2], latencies.back());
    // Exits 0 only if even the slowest of the ten rounds was under 20 ms.
    return latencies.back() < 20.0 ? 0 : 1;
}
