/*
 * Checks discovery over a real network: a fake renderer runs as a child process on the other host
 * and must answer the window's search. Each test builds the full window stack (drop target,
 * MainWindow, QtMainView, Session, MainHandlers and DeviceCombo), feeds discovery results into the
 * combo, then turns the Qt event loop until the combo lists the renderer or a timeout passes.
 * Pressing "N" is checked to empty the list and search again, also while the diagnosis dialog
 * runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>

#include "app/ui/diagnosis_dialog.h"
#include "app/ui/main_window.h"
#include "app/ui/qt_main_view.h"
#include "app/window/device_combo.h"
#include "app/window/drop_target.h"
#include "app/window/main_handlers.h"
#include "helpers/child_process.h"
#include "session/program_diagnosis.h"
#include "session/session.h"
#include "session/startup.h"

namespace vantrel {
namespace {

// Runs on the "app" host of a two-host network (tests/netns/lan); a
// simulated renderer runs on the "tv" host.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    // The condition is checked before each round, so the call returns true at once if it already
    // holds; each round handles events for at most 20 ms.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The window on the "app" host, and a renderer on the "tv" host that
// answers searches and never announces itself.
class LanDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tv_.Started());
        // The renderer prints a line starting with "ready" once it listens; without it within five
        // seconds the test stops here.
        const auto ready = tv_.ReadLine(std::chrono::seconds(5));
        ASSERT_TRUE(ready && ready->starts_with("ready")) << ready.value_or("no answer");
        // "N" clears the combo, then hands the result of a fresh search to the combo's OnEmptied.
        handlers_.rediscover = [this] { combo_.OnEmptied(session_.Rediscover()); };
        window_.ConnectHandlers(handlers_);
        window_.ConnectDiagnosis([this] { return session_.DiagnosisFor(std::chrono::seconds(8)); });
        window_.show();
        devices_ = window_.findChild<QComboBox*>(QStringLiteral("组合框1"));
    }
    void TearDown() override {
        if (window_.Diagnosis()) window_.Diagnosis()->close();
        // The session is released before the renderer's input is closed, and the renderer must
        // then exit with status 0.
        session_.Release();
        tv_.CloseInput();
        EXPECT_EQ(tv_.Wait(), 0);
    }
    void StartUp() {
        StartupSteps steps;
        steps.startDiscovery = [this] {
            // Every renderer discovery reaches the combo through OnDeviceFound with its device
            // number.
            session_.Discover({[this](int n) { combo_.OnDeviceFound(n); }, {}});
        };
        session_.Start(steps);
    }
    void Click(const char* name) {
        window_.findChild<QPushButton*>(QString::fromUtf8(name))->click();
    }
    // Turns the event loop until the combo holds exactly one item or the time runs out.
    bool ListedWithin(int milliseconds) {
        return ProcessEventsUntil([this] { return devices_->count() == 1; }, milliseconds);
    }

    // Members are built in declaration order: each later one takes a reference to an earlier one,
    // so the window exists before its view, and the view before the session and handlers.
    testing::ChildProcess tv_{testing::OnOtherHost(
        {VANTREL_FAKE_RENDERER, "--name", "客厅电视", "--uuid-prefix", "living-room"})};
    DropTarget dropTarget_;
    MainWindow window_{dropTarget_};
    QtMainView view_{window_};
    Session session_{view_};
    MainHandlers handlers_{session_, view_};
    DeviceCombo combo_{session_.Devices(), view_};
    QComboBox* devices_ = nullptr;
};

TEST_F(LanDiscoveryTest, ARendererOnTheOtherHostIsListedInTheWindow) {
    StartUp();
    ASSERT_TRUE(session_.IsDiscovering());
    ASSERT_TRUE(ListedWithin(5000));
    EXPECT_EQ(devices_->itemText(0), QStringLiteral("客厅电视"));
    // The first renderer found gets number 1, which the combo keeps as the item's data.
    EXPECT_EQ(devices_->itemData(0).toInt(), 1);
    EXPECT_EQ(devices_->currentIndex(), 0);
    {
        const DeviceRecord record = session_.Devices().Copy(1).value_or(DeviceRecord{});
        // rfind at position 0 is a prefix test: the renderer's base URL must start with the tv
        // host's address, whatever its port.
        EXPECT_EQ(record.baseUrl.rfind("http://10.77.0.2:", 0), 0u) << record.baseUrl;
        EXPECT_EQ(record.heardFrom, "10.77.0.2");
    }

    Click("按钮3");
    // The list is emptied at once by the click, before any answer to the new search arrives.
    EXPECT_EQ(devices_->count(), 0);
    ASSERT_TRUE(ListedWithin(5000));
    EXPECT_EQ(devices_->itemText(0), QStringLiteral("客厅电视"));
}

// The diagnosis searches and listens through discovery itself: "N" pressed
// while it runs still lists the renderer.
TEST_F(LanDiscoveryTest, SearchingAgainWhileTheDiagnosisRunsStillListsTheRenderer) {
    StartUp();
    ASSERT_TRUE(ListedWithin(5000));

    Click("按钮10");
    ASSERT_NE(window_.Diagnosis(), nullptr);
    // Its machine checks done, the diagnosis searches.
    ProcessEventsUntil([] { return false; }, 1500);
    Click("按钮3");
    EXPECT_EQ(devices_->count(), 0);
    EXPECT_TRUE(ListedWithin(3000));
    ASSERT_NE(window_.Diagnosis(), nullptr);
    EXPECT_TRUE(window_.Diagnosis()->IsRunning());  // the answers came while it ran
}

}  // namespace
}  // namespace vantrel
