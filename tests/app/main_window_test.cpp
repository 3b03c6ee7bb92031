/*
 * Drives the real MainWindow with Qt events and checks its layout, captions, keyboard order, drag
 * and drop, diagnosis dialog, settings kept between starts, translations and message box. Most
 * tests use the MainWindowTest fixture, which shows one window and finds controls by their object
 * names; handler tests pair it with FakeView to record what the handlers did, others with
 * QtMainView to see the widgets change. Modal dialogs and message boxes are answered from timers
 * that fire inside their own event loops, because the calls that open them return only once they
 * close.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QUrl>
#include <cstdio>
#include <fstream>
#include <functional>

#include "app/ui/main_window.h"
#include "app/ui/qt_main_view.h"
#include "app/ui/translation.h"
#include "app/ui/window_memory.h"
#include "app/window/device_combo.h"
#include "app/window/drop_target.h"
#include "app/window/main_handlers.h"
#include "fake_view.h"
#include "helpers/capture_server.h"
#include "helpers/standins.h"
#include "helpers/test_media.h"
#include "session/messages.h"
#include "session/startup.h"

namespace vantrel {
namespace {

// Shows one window per test and handles the pending events, so geometry is settled before the
// checks; tabs_ is looked up by object name and stays null if no such child exists.
class MainWindowTest : public ::testing::Test {
protected:
    // dropTarget_ is declared before window_, so it is constructed first and exists when the
    // window takes it.
    MainWindowTest() : window_(dropTarget_) {
        window_.show();
        QApplication::processEvents();
        tabs_ = window_.findChild<QTabWidget*>(QStringLiteral("选择夹1"));
    }

    // Finds a child by its UTF-8 object name; gives nullptr when no child has that name and type.
    template <typename Control>
    Control* Find(const char* name) {
        return window_.findChild<Control*>(QString::fromUtf8(name));
    }

    DropTarget dropTarget_;
    MainWindow window_;
    QTabWidget* tabs_ = nullptr;
};

TEST_F(MainWindowTest, WindowHasItsTitlePlaceAndSize) {
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("Vantrel V1.1"));
    EXPECT_EQ(window_.pos(), QPoint(50, 50));
    // Opens larger than the designed 559 x 300 (559 x 200 grown by the
    // playback area), which is as small as it gets.
    EXPECT_EQ(window_.size(), QSize(900, 560));
    EXPECT_EQ(window_.minimumSize(), QSize(559, 300));
}

// At the start size the capture table shows every column readably, without
// a horizontal scroll bar; the selected capture shows whole under it; the
// table takes the window's growth.
TEST_F(MainWindowTest, TheSniffPageShowsEveryColumnAndTheSelectedCaptureWhole) {
    // Page 1 is the sniff page; the event pass lets the layout react to the switch.
    tabs_->setCurrentIndex(1);
    QApplication::processEvents();
    QTreeWidget* list = window_.CaptureList();
    CaptureRecord record;
    record.number = 7;
    // The 300-letter token makes the address far wider than any column, yet the horizontal scroll
    // bar must stay hidden.
    record.url = "http://10.91.0.1:8000/videos/2026/12/13/episode-12/index.m3u8?token=" +
                 std::string(300, 'a');
    record.title = "第12集";
    record.source = "192.168.1.23";
    record.userAgent = "Bilibili/7.1";
    record.timeMs = 1765600000000;
    // A temporary QtMainView is enough to add the row; it only works on the window it is given.
    QtMainView(window_).AppendCaptureRow(record);
    QApplication::processEvents();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_GE(list->columnWidth(1), 150);  // the title
    EXPECT_GE(list->columnWidth(2), 250);  // the address
    // Columns 5 to 8 start hidden, so column 4 is the last shown; its right edge in viewport
    // coordinates must fall inside the viewport.
    const int lastRight = list->header()->sectionViewportPosition(4) + list->columnWidth(4);
    EXPECT_LE(lastRight, list->viewport()->width());

    // Selecting the row fills the detail box below the list.
    list->setCurrentItem(list->topLevelItem(0));
    const QString detail = window_.CaptureDetail()->toPlainText();
    EXPECT_TRUE(detail.contains(QString::fromStdString(record.url))) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral("第12集")));
    EXPECT_TRUE(detail.contains(QStringLiteral("192.168.1.23")));
    EXPECT_TRUE(detail.contains(QStringLiteral("Bilibili/7.1")));
    EXPECT_TRUE(window_.CaptureDetail()->isReadOnly());

    const QSize before = list->size();
    window_.resize(window_.size() + QSize(200, 100));
    QApplication::processEvents();
    // All of the 200 by 100 growth goes to the list.
    EXPECT_EQ(list->size(), before + QSize(200, 100));
}

TEST_F(MainWindowTest, EveryControlHasItsTextAndGeometry) {
    ASSERT_NE(tabs_, nullptr);
    // Sized to the designed 559 by 300, the positions below are those of the form.
    window_.resize(559, 300);  // the designed window
    QApplication::processEvents();
    EXPECT_EQ(tabs_->geometry(), QRect(4, 2, 552, 274));
    ASSERT_EQ(tabs_->count(), 2);
    EXPECT_EQ(tabs_->tabText(0), QStringLiteral("DLNA推送"));
    EXPECT_EQ(tabs_->tabText(1), QStringLiteral("DLNA嗅探"));

    auto* statusBar = Find<QStatusBar>("状态条1");
    ASSERT_NE(statusBar, nullptr);
    // 280 plus 20 puts the status bar's bottom edge at the window's height of 300.
    EXPECT_EQ(statusBar->geometry(), QRect(0, 280, 559, 20));
    // The credit, and beside it what the player here and the search for
    // renderers are doing.
    const auto labels = statusBar->findChildren<QLabel*>();
    // Exactly three labels in the status bar: the credit first, then the player state and the
    // search status.
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(Find<QLabel>("播放器状态")->parentWidget(), statusBar);
    EXPECT_FALSE(labels.front()->text().isEmpty());
    auto* searchStatus = Find<QLabel>("搜索状态");
    ASSERT_NE(searchStatus, nullptr);
    EXPECT_EQ(searchStatus->parentWidget(), statusBar);
    QtMainView(window_).SetSearchStatus("找到 1 个渲染器");
    QApplication::processEvents();
    EXPECT_EQ(searchStatus->text(), QStringLiteral("找到 1 个渲染器"));
    EXPECT_TRUE(searchStatus->isVisible());

    // onTab is the control's rectangle in the tab widget's coordinates, so it includes the tab
    // header above the page; page selects which page must be the parent.
    const struct {
        const char* name;
        const char* text;  // nullptr: the control has no caption to check
        QRect onTab;
        int page;
    } controls[] = {
        {"标签1", "设备名：", {8, 32, 53, 24}, 0},
        {"组合框1", nullptr, {71, 35, 200, 20}, 0},
        {"按钮3", "N", {277, 33, 24, 24}, 0},
        {"按钮10", "诊断", {307, 33, 48, 24}, 0},
        {"标签2", "地址：", {8, 76, 60, 24}, 0},
        {"编辑框1", "", {71, 75, 472, 24}, 0},
        {"按钮1", "推入", {151, 115, 80, 32}, 0},
        {"按钮2", "打开本地文件", {311, 115, 80, 32}, 0},
        // The playback area below them.
        {"标签3", "", {8, 158, 60, 22}, 0},
        {"标签4", "", {71, 158, 472, 22}, 0},
        {"标签5", "", {8, 186, 60, 22}, 0},
        {"滑块1", nullptr, {71, 186, 402, 22}, 0},
        {"标签6", "", {481, 186, 62, 22}, 0},
        {"按钮7", "播放", {71, 216, 60, 28}, 0},
        {"按钮8", "暂停", {137, 216, 60, 28}, 0},
        {"按钮9", "停止", {203, 216, 60, 28}, 0},
        {"标签7", "音量：", {290, 219, 40, 22}, 0},
        {"滑块2", nullptr, {332, 219, 150, 22}, 0},
        {"选择框1", nullptr, {490, 219, 53, 22}, 0},
        {"按钮4", "启动", {12, 23, 80, 32}, 1},
        {"按钮6", "主动获取", {12, 75, 80, 32}, 1},
        {"按钮5", "清空", {12, 129, 80, 32}, 1},
        {"超级列表框1", nullptr, {108, 22, 440, 176}, 1},
        {"编辑框2", nullptr, {108, 202, 440, 64}, 1},
        {"选择框2", "转推", {12, 181, 92, 24}, 1},
        {"选择框3", "本机播放", {12, 207, 92, 24}, 1},
        {"标签8", "", {12, 233, 92, 40}, 1},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        // The loop stops at the first control that is missing, and the trace names the control.
        auto* control = Find<QWidget>(c.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), tabs_->widget(c.page));
        EXPECT_GE(control->y(), 0);  // not hidden under the tab header
        // mapTo the tab widget turns the control's origin into tab widget coordinates so it can be
        // compared with onTab.
        EXPECT_EQ(QRect(control->mapTo(tabs_, QPoint(0, 0)), control->size()), c.onTab);
        // A null text skips the caption check; an empty string still requires an empty caption.
        if (!c.text) continue;
        const QString expected = QString::fromUtf8(c.text);
        // Each widget class has its own text(), so the check picks by type; a control of any other
        // kind fails the test.
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(button->text(), expected);
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            EXPECT_EQ(label->text(), expected);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            EXPECT_EQ(edit->text(), expected);
        } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
            EXPECT_EQ(box->text(), expected);
        } else {
            ADD_FAILURE() << "unexpected control kind";
        }
    }

    auto* combo = Find<QComboBox>("组合框1");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(combo->currentIndex(), -1);

    auto* list = Find<QTreeWidget>("超级列表框1");
    ASSERT_NE(list, nullptr);
    // Nine columns, of which only the first five are shown at the start.
    ASSERT_EQ(list->columnCount(), 9);
    EXPECT_TRUE(list->isColumnHidden(5));  // "转推", shown once a cast was passed on
    EXPECT_TRUE(list->isColumnHidden(6));  // "录制", shown once one was recorded
    EXPECT_TRUE(list->isColumnHidden(7));  // "附注", shown once a row has a mark
    EXPECT_TRUE(list->isColumnHidden(8));  // "地址状态", shown once an address was checked
    const char* headers[] = {"序号", "标题", "地址", "来源", "时间"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->headerItem()->text(i), QString::fromUtf8(headers[i]));

    auto* dialog = Find<QFileDialog>("通用对话框1");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    // The file dialog has no filter set, or only Qt's default "All Files (*)".
    EXPECT_TRUE(dialog->nameFilters().join("").isEmpty() ||
                dialog->nameFilters() == QStringList{QStringLiteral("All Files (*)")});
}

// Enter in the address box pushes; the copy key copies the capture's
// address; Tab goes through the push page in reading order; every control
// has an accessible name.
TEST_F(MainWindowTest, TheKeyboardReachesWhatTheMouseDoes) {
    // The FakeView answers the handler's questions: renderer value 1 and this address, with one
    // device in the session.
    testing::FakeView view;
    Session session{view};
    MainHandlers handlers(session, view);
    window_.ConnectHandlers(handlers);
    DeviceRecord tv;
    tv.uuid = "tv";
    session.Devices().Add(tv);
    view.selectedValue = 1;
    view.addressText = "http://x/a.m3u8";
    window_.AddressEdit()->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(window_.AddressEdit(), &enter);
    // The Enter press reaches the push handler, whose first recorded step is disabling the push
    // controls.
    EXPECT_EQ(view.Events(), std::vector<std::string>{"push-controls off"});
    handlers.CancelWork();

    tabs_->setCurrentIndex(1);
    QApplication::processEvents();
    view.selectedCapture = "http://cdn/a.m3u8";
    window_.CaptureList()->setFocus();
    // Qt sends ShortcutOverride before a key press so that a widget can claim a shortcut key; the
    // test sends both to follow that order.
    QKeyEvent copy(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(window_.CaptureList(), &copy);
    QKeyEvent copyPress(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(window_.CaptureList(), &copyPress);
    QApplication::processEvents();
    // The first event is the earlier "push-controls off"; the rest must be exactly the copy and
    // its message.
    const std::vector<std::string> events = view.Events();
    EXPECT_EQ(std::vector<std::string>(events.begin() + 1, events.end()),
              (std::vector<std::string>{"clipboard http://cdn/a.m3u8", "message 已复制"}));
    tabs_->setCurrentIndex(0);

    // Includes controls that the geometry table does not list, such as "按钮11", "按钮12" and "组合框2",
    // in the order Tab must visit them.
    const char* order[] = {"组合框1", "按钮3", "按钮10", "按钮11",  "编辑框1",
                           "按钮12",  "按钮1", "按钮2",  "组合框2", "滑块1",
                           "按钮7",   "按钮8", "按钮9",  "滑块2",   "选择框1"};
    // The next control Tab reaches: labels and Qt's own inner widgets take no focus.
    const auto nextByTab = [](QWidget* from) {
        // Follows the focus chain around once, skipping widgets without Tab focus, unnamed ones
        // and Qt's internal "qt_" children; returns from itself if nothing matches.
        for (QWidget* next = from->nextInFocusChain(); next != from;
             next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) && !next->objectName().isEmpty() &&
                !next->objectName().startsWith(QStringLiteral("qt_")))
                return next;
        }
        return from;
    };
    // Each control must lead to the next one; the wrap from the last back to the first is not
    // checked.
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_EQ(nextByTab(Find<QWidget>(order[i - 1])), Find<QWidget>(order[i])) << order[i - 1];
    // Every control of the two pages, by its form name.
    for (const QWidget* page : {tabs_->widget(0), tabs_->widget(1)}) {
        // Only direct children of each page, so the inner widgets of compound controls need no
        // accessible name.
        for (const QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control->focusPolicy() & Qt::TabFocus) {
                EXPECT_FALSE(control->accessibleName().isEmpty())
                    << control->objectName().toStdString();
            }
        }
    }
}

TEST_F(MainWindowTest, SwitchingPagesKeepsTheirContents) {
    auto* combo = Find<QComboBox>("组合框1");
    auto* list = Find<QTreeWidget>("超级列表框1");
    combo->addItem(QStringLiteral("客厅电视"), 1);
    // The item is owned by the list once added.
    list->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("1"), QStringLiteral("http://x/a")}));
    tabs_->setCurrentIndex(1);
    tabs_->setCurrentIndex(0);
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(list->topLevelItemCount(), 1);
}

TEST_F(MainWindowTest, RediscoverButtonEmptiesTheDeviceList) {
    testing::FakeView view;
    Session session{view};
    MainHandlers handlers(session, view);
    int searches = 0;
    handlers.rediscover = [&searches] { ++searches; };
    window_.ConnectHandlers(handlers);
    // The click clears the combo at once and asks for exactly one new search.
    Find<QPushButton>("按钮3")->click();
    EXPECT_EQ(view.Events(), std::vector<std::string>{"clear-devices"});
    EXPECT_EQ(searches, 1);
}

// "网络接口": choosing an interface starts discovery over there, as "N"
// does; listing the interfaces anew keeps the choice, even one that went.
TEST_F(MainWindowTest, TheInterfaceChoiceStartsTheSearchOverAndOutlivesARefresh) {
    testing::FakeView view;
    Session session{view};
    MainHandlers handlers(session, view);
    int searches = 0;
    handlers.rediscover = [&searches] { ++searches; };
    window_.ConnectHandlers(handlers);
    QComboBox* interfaces = Find<QComboBox>("组合框2");
    ASSERT_GE(interfaces->count(), 1);
    // The first entry carries empty data, which stands for automatic choice.
    EXPECT_TRUE(interfaces->currentData().toString().isEmpty());  // "自动"
    // Discovery runs before the choice is made, so changing the interface has a search to start
    // over.
    ASSERT_TRUE(session.Discover());
    interfaces->addItem(QStringLiteral("eth9"), QStringLiteral("eth9"));
    interfaces->setCurrentIndex(interfaces->count() - 1);
    EXPECT_EQ(session.ChosenInterface(), "eth9");
    EXPECT_EQ(searches, 1);
    // Refreshing the list neither drops the missing eth9 nor starts a search.
    window_.RefreshInterfaceChoices();  // eth9 is not there: still the choice
    EXPECT_EQ(interfaces->currentData().toString(), QStringLiteral("eth9"));
    EXPECT_EQ(searches, 1);
    // Going back to the first entry clears the chosen interface and counts as a second search.
    interfaces->setCurrentIndex(0);
    EXPECT_EQ(session.ChosenInterface(), "");
    EXPECT_EQ(searches, 2);
    // The session is released before it goes out of scope.
    session.Release();
}

// "诊断" runs the diagnosis while the window goes on, shows the report and
// copies it; closing the dialog stops a diagnosis still running.
TEST_F(MainWindowTest, DiagnoseButtonShowsTheReportWithoutFreezingTheWindow) {
    const testing::StandIns noFirewall(std::map<std::string, std::string>{});
    int asked = 0;
    // The callback counts how often options are asked for: the first run waits 700 ms so it
    // finishes in the loop below, later runs wait 30 seconds so that closing has to stop them.
    window_.ConnectDiagnosis([&asked] {
        ++asked;
        DiagnosisOptions options;
        options.wait = std::chrono::milliseconds(asked == 1 ? 700 : 30000);
        options.servers = {{"fileServer", 16789}};
        return options;
    });
    Find<QPushButton>("按钮10")->click();
    DiagnosisDialog* dialog = window_.Diagnosis();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->IsRunning());
    EXPECT_FALSE(dialog->CopyButton()->isEnabled());
    EXPECT_TRUE(dialog->Report()->toPlainText().startsWith(QStringLiteral("正在诊断")));
    // A second click brings the same dialog forward.
    Find<QPushButton>("按钮10")->click();
    EXPECT_EQ(window_.Diagnosis(), dialog);
    EXPECT_EQ(asked, 1);

    // The window's own event loop runs throughout: no gap between two turns
    // of it is longer than a fraction of the wait.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longestGap = 0;
    // Each turn handles events for up to 20 ms; longestGap holds the longest time between two
    // turns, capped by 15 seconds in all.
    while (dialog->IsRunning() && clock.elapsed() < 15000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    }
    ASSERT_FALSE(dialog->IsRunning());
    // 200 ms is well under the 700 ms wait, so the diagnosis must not block the event loop.
    EXPECT_LT(longestGap, 200);
    const QString report = dialog->Report()->toPlainText();
    EXPECT_TRUE(report.startsWith(QStringLiteral("本机\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\n提示\n"))) << report.toStdString();
    ASSERT_TRUE(dialog->CopyButton()->isEnabled());
    dialog->CopyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), report);

    // Closed while a long diagnosis runs: it stops, and the dialog goes.
    dialog->close();
    QApplication::processEvents();
    // The dialog is deleted by a deferred delete; sending those events now lets Diagnosis() return
    // null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window_.Diagnosis(), nullptr);
    Find<QPushButton>("按钮10")->click();
    ASSERT_NE(window_.Diagnosis(), nullptr);
    EXPECT_TRUE(window_.Diagnosis()->IsRunning());
    clock.restart();
    window_.Diagnosis()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window_.Diagnosis(), nullptr);
    // A diagnosis meant to wait 30 seconds must stop within one second of the close.
    EXPECT_LT(clock.elapsed(), 1000);
}

// A renderer that leaves takes its item along; the user's choice is never
// moved to another renderer behind their back.
TEST_F(MainWindowTest, ARemovedRendererLeavesTheSelectionWhereItWasOrEmpty) {
    QtMainView view(window_);
    auto* combo = Find<QComboBox>("组合框1");
    // Items "TV 1", "TV 2" and "TV 3" at positions 0 to 2 with values 1 to 3.
    for (int n = 1; n <= 3; ++n) view.InsertDeviceItem(n - 1, "TV " + std::to_string(n), n);
    QApplication::processEvents();
    combo->setCurrentIndex(1);  // "TV 2"
    // RemoveDeviceItem takes the value, not the position: value 1, "TV 1", goes, so "TV 2" moves
    // to index 0 and stays selected.
    view.RemoveDeviceItem(1);
    QApplication::processEvents();
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("TV 2"));
    EXPECT_EQ(view.SelectedDeviceValue(), 2);
    // Removing value 2 removes the selected item; the selection becomes empty instead of moving to
    // "TV 3".
    view.RemoveDeviceItem(2);
    view.RemoveDeviceItem(9);  // not shown: nothing happens
    QApplication::processEvents();
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(view.SelectedDeviceValue(), -1);
}

// Sends a drag enter and then a drop with the same data, directly to the target; the event pass
// then handles anything the drop queued.
void DropFiles(QWidget& target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    QApplication::processEvents();
}

TEST_F(MainWindowTest, DroppedFilesReachTheDropTargetWhileEnabled) {
    std::vector<std::string> drops;
    DropFiles(window_, {QUrl::fromLocalFile("/media/early.mp4")});
    EXPECT_TRUE(drops.empty());  // not enabled yet

    dropTarget_.Enable([&drops](const std::string& paths) { drops.push_back(paths); });
    DropFiles(window_, {QUrl::fromLocalFile("/media/a b.mp4")});
    // Several local files arrive as one call, their paths joined by "\r\n"; the remote URL causes
    // no call at all.
    DropFiles(window_, {QUrl::fromLocalFile("/media/1.ts"), QUrl::fromLocalFile("/media/视频.mkv"),
                        QUrl::fromLocalFile("/media/3.mp3")});
    DropFiles(window_, {QUrl("http://example.invalid/remote.mp4")});  // not a local file
    EXPECT_EQ(drops, (std::vector<std::string>{"/media/a b.mp4",
                                               "/media/1.ts\r\n/media/视频.mkv\r\n/media/3.mp3"}));

    dropTarget_.Disable();
    DropFiles(window_, {QUrl::fromLocalFile("/media/late.mp4")});
    // After Disable, drops reach nobody, and the count stays at the two calls above.
    EXPECT_EQ(drops.size(), 2u);
}

// Closes every message box the window opens and keeps its text.
class MessageBoxCatcher {
public:
    MessageBoxCatcher() {
        // Every 10 ms the timer looks for an active message box; it also fires inside a box's own
        // modal loop, so it can record the text and press OK there.
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text().toStdString());
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer_.start();
    }
    // Up to 500 rounds of event handling with a 10 ms sleep, about five seconds; returns whether
    // that many boxes were seen.
    bool WaitFor(size_t count) {
        for (int i = 0; i < 500 && texts.size() < count; ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        return texts.size() >= count;
    }
    std::vector<std::string> texts;

private:
    QTimer timer_;
};

TEST_F(MainWindowTest, DroppedFileIsPublishedToTheSelectedRenderer) {
    // Answers every request with status 200 and an empty SOAP body, and keeps the requests for
    // checking.
    testing::CaptureServer renderer([](const std::string&) {
        return testing::CaptureServer::Answer(200, "<s:Envelope><s:Body/></s:Envelope>");
    });
    QtMainView view(window_);
    Session session(view);
    DeviceRecord tv;
    tv.uuid = "tv";
    tv.friendlyName = "TV";
    tv.baseUrl = "http://127.0.0.1:" + std::to_string(renderer.Port());
    session.Devices().Add(tv);
    // The local file server must be running before a dropped file can be published.
    ASSERT_TRUE(session.Files().Start());
    MainHandlers handlers(session, view);
    dropTarget_.Enable([&handlers](const std::string& paths) { handlers.OnFileDropped(paths); });
    // The item's value 1 names the device added above, and making it current selects that
    // renderer.
    Find<QComboBox>("组合框1")->addItem(QStringLiteral("TV"), 1);
    Find<QComboBox>("组合框1")->setCurrentIndex(0);

    const std::string file = ::testing::TempDir() + "dropped.mp4";
    // The file only has to exist; its content is not checked.
    std::ofstream(file) << "video";
    MessageBoxCatcher boxes;
    DropFiles(window_, {QUrl::fromLocalFile(QString::fromStdString(file))});
    ASSERT_TRUE(boxes.WaitFor(1));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"完成"});
    EXPECT_EQ(session.Files().PublishedPath(), file);
    EXPECT_EQ(renderer.Requests().size(), 2u);
    EXPECT_TRUE(Find<QPushButton>("按钮1")->isEnabled());

    DropFiles(window_, {QUrl::fromLocalFile("/m/1.mp4"), QUrl::fromLocalFile("/m/2.mp4"),
                        QUrl::fromLocalFile("/m/3.mp4")});
    ASSERT_TRUE(boxes.WaitFor(2));
    // Three files at once are refused with a message, and no further request reaches the renderer.
    EXPECT_EQ(boxes.texts.back(), "请只拖入一个文件");
    EXPECT_EQ(renderer.Requests().size(), 2u);
    // Work is cancelled and the session released while the window and server are still alive.
    handlers.CancelWork();
    session.Release();
}

// Two starts of the window: the second stands where the first was left,
// offers the first's addresses, and chooses its renderer again when that
// reappears, even after another one was listed first.
// One start of the window with its settings file: the window, its session
// and memory, handed to `use` once restored; released after.
struct WindowStart {
    // References to objects on StartWindow's stack, valid only while `use` runs.
    MainWindow& window;
    Session& session;
    MainHandlers& handlers;
    DeviceCombo& combo;
    WindowMemory& memory;
};
// Builds the whole window stack around one settings file and restores it before `use`; afterwards
// cancels work, saves the geometry and releases the session, then everything is destroyed in
// reverse order of construction.
void StartWindow(const QString& settings, const std::function<void(WindowStart&)>& use) {
    DropTarget drop;
    MainWindow window(drop);
    QtMainView view(window);
    Session session(view);
    MainHandlers handlers(session, view);
    DeviceCombo combo(session.Devices(), view);
    window.ConnectHandlers(handlers);
    WindowMemory memory(window, combo, handlers, settings);
    memory.Restore();
    WindowStart started{window, session, handlers, combo, memory};
    use(started);
    handlers.CancelWork();
    memory.SaveGeometry();
    session.Release();
}

TEST(WindowMemoryTest, TheSecondStartRemembersTheFirst) {
    const QString settings = QString::fromStdString(::testing::TempDir() + "vantrel-memory.conf");
    // Removing the file makes the first start begin with nothing remembered.
    QFile::remove(settings);
    testing::CaptureServer renderer([](const std::string&) {
        return testing::CaptureServer::Answer(200, "<s:Envelope><s:Body/></s:Envelope>");
    });
    const std::string address = "http://cdn.example/记住.m3u8";
    const auto start = [&](const std::function<void(MainWindow&, WindowMemory&)>& use) {
        StartWindow(settings, [&](WindowStart& started) {
            started.window.show();
            // Each start lists tv-1 before tv-2, both pointing at the same capture server, so the
            // chosen renderer cannot come from the order found.
            for (const char* uuid : {"tv-1", "tv-2"}) {
                DeviceRecord tv;
                tv.uuid = uuid;
                tv.friendlyName = std::string("TV ") + uuid;
                tv.baseUrl = "http://127.0.0.1:" + std::to_string(renderer.Port());
                started.combo.OnDeviceFound(started.session.Devices().Add(tv));
            }
            // Twenty event passes let the combo updates and the restored choice take effect.
            for (int i = 0; i < 20; ++i) QApplication::processEvents();
            use(started.window, started.memory);
        });
    };
    start([&](MainWindow& window, WindowMemory&) {
        EXPECT_EQ(window.DeviceCombo()->currentText(), QStringLiteral("TV tv-1"));
        window.move(120, 90);
        window.DeviceCombo()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for user interaction, so it
        // is emitted by hand to count as the user's choice.
        emit window.DeviceCombo()->activated(1);  // as the user's choice
        window.AddressEdit()->setText(QString::fromStdString(address));
        MessageBoxCatcher boxes;
        // The push ends in a message box; waiting for it makes sure the push, and the address it
        // remembers, are done before the window closes.
        window.PushButton()->click();
        ASSERT_TRUE(boxes.WaitFor(1));
    });
    start([&](MainWindow& window, WindowMemory& memory) {
        EXPECT_EQ(window.pos(), QPoint(120, 90));
        EXPECT_EQ(window.DeviceCombo()->currentText(), QStringLiteral("TV tv-2"));
        EXPECT_EQ(memory.RecentAddresses(), QStringList{QString::fromStdString(address)});
        // Down offers them; Delete on the highlighted one forgets it.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(window.AddressEdit(), &down);
        QAbstractItemView* popup = window.AddressEdit()->completer()->popup();
        ASSERT_TRUE(popup->isVisible());
        popup->setCurrentIndex(popup->model()->index(0, 0));
        QKeyEvent remove(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(popup, &remove);
        EXPECT_TRUE(memory.RecentAddresses().isEmpty());
    });
}

// 推送选项…: the step is kept for every push, the request headers for the
// address's host only, and both survive a restart; a line that is no header
// is refused with its reason and the dialog stays.
TEST(WindowMemoryTest, PushOptionsAreKeptPerHost) {
    const QString settings = QString::fromStdString(::testing::TempDir() + "vantrel-options.conf");
    // Removing the file makes the first start begin without kept options.
    QFile::remove(settings);
    const auto start = [&](const std::function<void(MainWindow&, MainHandlers&)>& use) {
        StartWindow(settings, [&](WindowStart& started) { use(started.window, started.handlers); });
    };
    start([](MainWindow& window, MainHandlers&) {
        window.AddressEdit()->setText(QStringLiteral("https://Video.Example/a/b.m3u8"));
        MessageBoxCatcher boxes;
        bool refusedOnce = false;
        // Polls every 20 ms until the push options dialog is the active modal widget. The first
        // pass enters a header line without a colon and accepts, which is refused and leaves the
        // dialog open; the next pass enters valid headers with a blank line and surrounding
        // spaces.
        const std::function<void()> fill = [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QStringLiteral("推送选项")) {
                QTimer::singleShot(20, fill);
                return;
            }
            auto* relay = dialog->findChild<QComboBox*>(QStringLiteral("组合框3"));
            auto* headers = dialog->findChild<QPlainTextEdit*>(QStringLiteral("编辑框3"));
            relay->setCurrentIndex(relay->findData(QStringLiteral("transcode")));
            if (!refusedOnce) {
                refusedOnce = true;
                headers->setPlainText(QStringLiteral("Referer https://video.example/"));
                // The accept is queued on the dialog so the refusal's message box opens from the
                // dialog's own loop, after this pass has returned.
                QTimer::singleShot(0, dialog, [dialog, fill] {
                    dialog->accept();  // refused: a message box, the dialog stays
                    QTimer::singleShot(20, fill);
                });
                return;
            }
            headers->setPlainText(
                QStringLiteral("Referer: https://video.example/\n\n  User-Agent: TV  \n"));
            dialog->accept();
        };
        // Scheduled before the click, because the click opens the modal dialog and returns only
        // once it is accepted.
        QTimer::singleShot(0, fill);
        window.PushOptionsButton()->click();
        EXPECT_TRUE(refusedOnce);
        ASSERT_EQ(boxes.texts.size(), 1u);
        // Exactly one message box appeared: the refusal, naming the line it rejected.
        EXPECT_EQ(boxes.texts[0], "请求头要写成“名称: 值”：Referer https://video.example/");
    });
    start([](MainWindow&, MainHandlers& handlers) {
        ASSERT_TRUE(handlers.pushOptions);
        const auto lookup = handlers.pushOptions();
        const PushOptions kept = lookup("http://video.example:8080/other.mp4");
        EXPECT_EQ(kept.relay, RelayStep::Transcode);
        EXPECT_EQ(kept.headers,
                  (std::vector<std::string>{"Referer: https://video.example/", "User-Agent: TV"}));
        // A different host keeps the relay step but gets no headers.
        const PushOptions elsewhere = lookup("http://cdn.example/x.mp4");
        EXPECT_EQ(elsewhere.relay, RelayStep::Transcode);
        EXPECT_TRUE(elsewhere.headers.empty());
    });
}

// The subtitle chosen in "推送选项…" goes with the film it was chosen for,
// whose own subtitle streams the dialog lists; burning in is kept.
TEST(WindowMemoryTest, TheSubtitleChosenGoesWithItsFilm) {
    const QString settings =
        QString::fromStdString(::testing::TempDir() + "vantrel-subtitle-options.conf");
    QFile::remove(settings);
    const std::string film = ::testing::TempDir() + "vantrel-film-with-subtitle.mkv";
    const std::string srt = ::testing::TempDir() + "vantrel-film-subtitle.srt";
    std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:01,000\nhi\n";
    // ffmpeg makes a one-second 64 by 48 test video and muxes the SRT file in as a subtitle stream
    // titled "简体中文"; the test stops if this fails.
    ASSERT_TRUE(testing::MakeMedia({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "testsrc=size=64x48:duration=1", "-i", srt, "-c:v", "mpeg4",
                                    "-c:s", "srt", "-metadata:s:s:0", "title=简体中文", film}));
    StartWindow(settings, [&](WindowStart& started) {
        started.window.AddressEdit()->setText(QString::fromStdString(film));
        QStringList listed;
        const std::function<void()> choose = [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* subtitle =
                dialog ? dialog->findChild<QComboBox*>(QStringLiteral("组合框4")) : nullptr;
            // The film's own streams come once ffprobe has read it.
            if (!subtitle || subtitle->findData(QStringLiteral("stream:0")) < 0) {
                QTimer::singleShot(20, choose);
                return;
            }
            // Records every entry offered, then picks the film's first subtitle stream and ticks
            // "选择框4" for burning in.
            for (int i = 0; i < subtitle->count(); ++i) listed << subtitle->itemText(i);
            subtitle->setCurrentIndex(subtitle->findData(QStringLiteral("stream:0")));
            dialog->findChild<QCheckBox*>(QStringLiteral("选择框4"))->setChecked(true);
            dialog->accept();
        };
        QTimer::singleShot(0, choose);
        started.window.PushOptionsButton()->click();
        EXPECT_EQ(listed, (QStringList{"自动（视频旁的同名字幕）", "不显示字幕", "选择字幕文件…",
                                       "内含字幕 #1 简体中文 (subrip)"}));
        const auto lookup = started.handlers.pushOptions();
        // The chosen stream is kept for this film only; another film gets -1, while burning in
        // holds for both.
        EXPECT_EQ(lookup(film).subtitleStream, 0);
        EXPECT_TRUE(lookup(film).burnSubtitle);
        EXPECT_EQ(lookup("/another/film.mkv").subtitleStream, -1);
        EXPECT_TRUE(lookup("/another/film.mkv").burnSubtitle);
    });
    // The generated film and SRT are deleted after the window is gone.
    std::remove(film.c_str());
    std::remove(srt.c_str());
}

// English under an English locale (LC_ALL, else LC_MESSAGES, else LANG);
// the Chinese texts exactly as they are under every other one.
TEST(TranslationTest, EnglishUnderAnEnglishLocaleAndChineseElsewhere) {
    const struct {
        const char* lcAll;
        const char* lang;
        bool english;
    } cases[] = {
        {"", "en_US.UTF-8", true},      {"", "C", false},
        {"", "zh_CN.UTF-8", false},     {"", "", false},
        {"en_GB.UTF-8", "zh_CN", true}, {"C", "en_US.UTF-8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll) + " / " + c.lang);
        ::setenv("LC_ALL", c.lcAll, 1);
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", c.lang, 1);
        // A translator is installed and returned only for English; under Chinese the call returns
        // null.
        QTranslator* translator = InstallTranslation(*QCoreApplication::instance());
        EXPECT_EQ(translator != nullptr, c.english);
        {
            // The window is built inside this scope, so it is destroyed before the translator is
            // removed.
            DropTarget drop;
            MainWindow window(drop);
            auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("选择夹1"));
            EXPECT_EQ(window.PushButton()->text(),
                      c.english ? QStringLiteral("Push") : QStringLiteral("推入"));
            EXPECT_EQ(tabs->tabText(1),
                      c.english ? QStringLiteral("DLNA Sniff") : QStringLiteral("DLNA嗅探"));
            EXPECT_EQ(window.CaptureList()->headerItem()->text(2),
                      c.english ? QStringLiteral("Address") : QStringLiteral("地址"));
            // Messages built at run time are translated too, not only the captions of controls.
            EXPECT_EQ(TrMessage("推送失败：SetAVTransportURI：无法连接设备"),
                      c.english ? QStringLiteral(
                                      "Push failed: SetAVTransportURI: cannot reach the device")
                                : QStringLiteral("推送失败：SetAVTransportURI：无法连接设备"));
        }
        if (translator) {
            // Removing and deleting the translator leaves the next case starting from the
            // untranslated texts.
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    ::unsetenv("LC_ALL");
    ::unsetenv("LANG");
}

// Qt's own dialogs speak the window's language: Chinese unless English is asked for.
TEST(TranslationTest, QtsOwnDialogsFollowTheWindowsLanguage) {
    for (const char* lang : {"zh_CN.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(lang);
        ::setenv("LANG", lang, 1);
        // The reverse of the window's translation: Qt's own texts are English by default, so a Qt
        // translator is installed only for Chinese.
        QTranslator* translator = InstallQtTranslation(*QCoreApplication::instance());
        const bool english = std::string(lang).starts_with("en");
        EXPECT_EQ(translator != nullptr, !english);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                  english ? QStringLiteral("Cancel") : QStringLiteral("取消"));
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    ::unsetenv("LANG");
}

// Every caption shows whole in both languages: the labels, buttons and check
// boxes of both pages, and the longest search status beside the credit.
TEST(TranslationTest, EveryCaptionShowsWhole) {
    for (const char* lang : {"zh_CN.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(lang);
        ::setenv("LANG", lang, 1);
        QTranslator* translator = InstallTranslation(*QCoreApplication::instance());
        {
            DropTarget drop;
            MainWindow window(drop);
            QtMainView view(window);
            window.show();
            // The longest search status and the longest player state word are shown, so every
            // caption is checked at its widest.
            view.SetSearchStatus(std::string(messages::kNoneAnswered.chinese));
            // The longest state word, and a name two renderers share.
            PlaybackView unreachable;
            unreachable.stateText = std::string(messages::kUnreachable.chinese);
            window.ShowPlayback(unreachable);
            view.InsertDeviceItem(0, "gmr-test (127.0.0.1:49494)", 1);
            QCoreApplication::processEvents();
            // The text's advance width plus a margin must fit in the control: 4 pixels for labels,
            // 8 for buttons, 20 for check boxes and 28 for the device combo, with none for the
            // status label.
            auto fits = [](QWidget* control, const QString& text, int padding) {
                const int needed = control->fontMetrics().horizontalAdvance(text) + padding;
                EXPECT_LE(needed, control->width())
                    << control->objectName().toStdString() << " \"" << text.toStdString() << "\"";
            };
            for (auto* label : window.findChildren<QLabel*>()) {
                // Only visible, non-empty labels named "标签…"; the status bar labels are checked on
                // their own below.
                if (label->isVisibleTo(&window) && !label->text().isEmpty() &&
                    label->objectName().startsWith(QStringLiteral("标签")))
                    fits(label, label->text(), 4);
            }
            for (auto* button : window.findChildren<QPushButton*>())
                if (!button->text().isEmpty()) fits(button, button->text(), 8);
            for (auto* box : window.findChildren<QCheckBox*>()) fits(box, box->text(), 20);
            fits(window.DeviceCombo(), window.DeviceCombo()->currentText(), 28);
            QLabel* status = window.SearchStatus();
            fits(status, status->text(), 0);
            const auto* bar = window.findChild<QStatusBar*>(QStringLiteral("状态条1"));
            // The search status must also end inside the status bar, beside the credit.
            EXPECT_LE(status->geometry().right(), bar->width());
        }
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    ::unsetenv("LANG");
}

TEST(MessageBoxTest, HasTheProgramCaptionAnOkButtonAndNoIcon) {
    bool inspected = false;
    // The timer fires inside the message box's modal loop; ASSERT_NE leaves only this lambda, and
    // inspected then stays false.
    QTimer::singleShot(0, [&inspected] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
        EXPECT_EQ(box->text(), QStringLiteral("本地服务器创建失败"));
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        inspected = true;
        box->button(QMessageBox::Ok)->click();
    });
    // Blocks until the box is closed, so inspected is true only if the box was shown and closed
    // through its OK button.
    ShowMessageBox("本地服务器创建失败");
    EXPECT_TRUE(inspected);
}

}  // namespace
}  // namespace vantrel
