#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>

#include "app/device_combo.h"
#include "app/discovery.h"
#include "app/main_handlers.h"
#include "app/program_diagnosis.h"
#include "app/startup.h"
#include "app/ui/diagnosis_dialog.h"
#include "app/ui/main_window.h"
#include "app/ui/qt_main_view.h"
#include "helpers/child_process.h"

namespace vantrel {
namespace {

// Runs on the "app" host of a two-host network (tests/netns/lan); a
// simulated renderer runs on the "tv" host.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(LanDiscoveryTest, ARendererOnTheOtherHostIsListedInTheWindow) {
    testing::ChildProcess tv(testing::OnOtherHost(
        {VANTREL_FAKE_RENDERER, "--name", "客厅电视", "--uuid-prefix", "living-room"}));
    ASSERT_TRUE(tv.Started());
    const auto ready = tv.ReadLine(std::chrono::seconds(5));
    ASSERT_TRUE(ready && ready->starts_with("ready")) << ready.value_or("no answer");

    AppState state;
    MainWindow window(state.dropTarget);
    QtMainView view(window);
    MainHandlers handlers(state, view);
    DeviceCombo combo(state.devices, view);
    handlers.rediscover = [&] { combo.OnEmptied(Rediscover(state)); };
    window.ConnectHandlers(handlers);
    window.show();

    StartupSteps steps;
    steps.startDiscovery = [&] {
        StartDiscovery(state, view, [&](int n) { combo.OnDeviceFound(n); });
    };
    RunStartup(state, view, steps);
    ASSERT_TRUE(state.ssdpEngine.IsRunning());

    QComboBox* devices = window.findChild<QComboBox*>(QStringLiteral("组合框1"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return devices->count() == 1; }, 5000));
    EXPECT_EQ(devices->itemText(0), QStringLiteral("客厅电视"));
    EXPECT_EQ(devices->itemData(0).toInt(), 1);
    EXPECT_EQ(devices->currentIndex(), 0);
    {
        const DeviceRecord record = state.devices.Copy(1).value_or(DeviceRecord{});
        EXPECT_EQ(record.baseUrl.rfind("http://10.77.0.2:", 0), 0u) << record.baseUrl;
        EXPECT_EQ(record.heardFrom, "10.77.0.2");
    }

    window.findChild<QPushButton*>(QStringLiteral("按钮3"))->click();
    EXPECT_EQ(devices->count(), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return devices->count() == 1; }, 5000));
    EXPECT_EQ(devices->itemText(0), QStringLiteral("客厅电视"));

    ReleaseAll(state);
    tv.CloseInput();
    EXPECT_EQ(tv.Wait(), 0);
}

// The diagnosis searches from port 1900 on the interface's own address, so
// while it runs it takes the answers to the window's searches too: those
// reach the window's list through it, and "N" pressed meanwhile still lists
// the renderer (which answers searches and never announces itself).
TEST(LanDiscoveryTest, SearchingAgainWhileTheDiagnosisRunsStillListsTheRenderer) {
    testing::ChildProcess tv(testing::OnOtherHost(
        {VANTREL_FAKE_RENDERER, "--name", "客厅电视", "--uuid-prefix", "living-room"}));
    ASSERT_TRUE(tv.Started());
    ASSERT_TRUE(tv.ReadLine(std::chrono::seconds(5)));

    AppState state;
    MainWindow window(state.dropTarget);
    QtMainView view(window);
    MainHandlers handlers(state, view);
    DeviceCombo combo(state.devices, view);
    handlers.rediscover = [&] { combo.OnEmptied(Rediscover(state)); };
    window.ConnectHandlers(handlers);
    window.ConnectDiagnosis(
        [&state] { return WindowDiagnosisOptions(state, std::chrono::seconds(8)); });
    window.show();
    StartupSteps steps;
    steps.startDiscovery = [&] {
        StartDiscovery(state, view, [&](int n) { combo.OnDeviceFound(n); });
    };
    RunStartup(state, view, steps);
    QComboBox* devices = window.findChild<QComboBox*>(QStringLiteral("组合框1"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return devices->count() == 1; }, 5000));

    window.findChild<QPushButton*>(QStringLiteral("按钮10"))->click();
    ASSERT_NE(window.Diagnosis(), nullptr);
    // Its machine checks done, the diagnosis has bound its search sockets.
    ProcessEventsUntil([] { return false; }, 1500);
    window.findChild<QPushButton*>(QStringLiteral("按钮3"))->click();
    EXPECT_EQ(devices->count(), 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return devices->count() == 1; }, 3000));
    ASSERT_NE(window.Diagnosis(), nullptr);
    EXPECT_TRUE(window.Diagnosis()->IsRunning());  // the answers came while it ran

    window.Diagnosis()->close();
    ReleaseAll(state);
    tv.CloseInput();
    EXPECT_EQ(tv.Wait(), 0);
}

}  // namespace
}  // namespace vantrel
