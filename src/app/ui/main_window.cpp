#include "app/ui/main_window.h"

#include <algorithm>

#include "platform/network_interfaces.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>

#include "app/ui/translation.h"
#include "app/window/drop_target.h"
#include "app/window/main_handlers.h"
#include "app/window/playback_handlers.h"

namespace vantrel {
namespace {

constexpr QPoint kWindowPosition(50, 50);
// The designed client area of 559 x 200, grown by the playback area below
// the push page's buttons.
constexpr int kPlaybackAreaHeight = 100;
constexpr QSize kClientSize(559, 200 + kPlaybackAreaHeight);
// Opens at a size where the capture table shows every column readably.
constexpr QSize kStartSize(900, 560);
// The tab control and the status bar in the designed window.
constexpr QRect kTabsDesigned(4, 2, 552, 174 + kPlaybackAreaHeight);
constexpr int kStatusBarHeight = 20;
// The selected capture in full, under the table.
constexpr int kDetailHeight = 64;
// The playback area's first row: the state, then the title.
constexpr int kStateLeft = 8;
constexpr int kStateWidth = 60;
constexpr int kTitleLeft = 71;
constexpr const char* kTitle = "Vantrel V1.1";
constexpr const char* kCredit = "Vantrel：DLNA 推送与嗅探";

// A tab header of this height keeps the highest page controls (y 22 on the
// tab control) inside the page area, as on the original 20-pixel headers.
constexpr const char* kTabStyle = "QTabBar::tab { height: 18px; padding: 0px 8px; }";

std::vector<std::string> LocalPaths(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) return {};
        paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
}

// The names of the interfaces discovery could search on, each once.
std::vector<std::string> InterfaceNames() {
    std::vector<std::string> names;
    for (const NetworkInterface& interface : ListNetworkInterfaces()) {
        if (interface.loopback ||
            std::find(names.begin(), names.end(), interface.name) != names.end())
            continue;
        names.push_back(interface.name);
    }
    return names;
}

}  // namespace

MainWindow::MainWindow(DropTarget& dropTarget, QWidget* parent)
    : QWidget(parent), dropTarget_(dropTarget) {
    setWindowTitle(Tr(kTitle));
    move(kWindowPosition);
    setMinimumSize(kClientSize);
    resize(kStartSize);
    setAcceptDrops(true);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("状态条1"));
    statusBar_->setGeometry(0, kClientSize.height() - kStatusBarHeight, kClientSize.width(),
                            kStatusBarHeight);
    statusBar_->setSizeGripEnabled(false);
    // The credit gives way when the status beside it needs the room.
    auto* credit = new QLabel(Tr(kCredit), statusBar_);
    credit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar_->addWidget(credit, 1);
    // What the player here is doing, or why it stopped.
    playerStatus_ = new QLabel(statusBar_);
    playerStatus_->setObjectName(QStringLiteral("播放器状态"));
    statusBar_->addPermanentWidget(playerStatus_);
    // Whether a search runs and what it found, beside the credit.
    searchStatus_ = new QLabel(statusBar_);
    searchStatus_->setObjectName(QStringLiteral("搜索状态"));
    statusBar_->addPermanentWidget(searchStatus_);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("选择夹1"));
    tabs_->setGeometry(kTabsDesigned);
    tabs_->setStyleSheet(QString::fromUtf8(kTabStyle));

    QWidget* pushPage = AddPage(Tr("DLNA推送"));
    Place<QLabel>(pushPage, "标签1", {8, 32, 53, 24})->setText(Tr("设备名："));
    // Wide enough for a name with its address beside it ("gmr-test (10.0.0.2:49494)").
    deviceCombo_ = Place<QComboBox>(pushPage, "组合框1", {71, 35, 200, 20});
    rediscoverButton_ = Place<QPushButton>(pushPage, "按钮3", {277, 33, 24, 24});
    rediscoverButton_->setText(Tr("N"));
    rediscoverButton_->setToolTip(Tr("重新搜索设备"));
    // Beside "N": why a renderer is missing from the list.
    diagnoseButton_ = Place<QPushButton>(pushPage, "按钮10", {307, 33, 48, 24});
    diagnoseButton_->setText(Tr("诊断"));
    // A longer caption (English "Diagnose") widens it; "诊断" fits as placed.
    FitCaption(diagnoseButton_);
    // Beside it: a renderer that multicast does not reach, added by address.
    addDeviceButton_ = Place<QPushButton>(pushPage, "按钮11",
                                          {diagnoseButton_->geometry().right() + 7, 33, 72, 24});
    addDeviceButton_->setText(Tr("添加设备…"));
    addDeviceButton_->setToolTip(Tr("按地址添加组播找不到的渲染器"));
    FitCaption(addDeviceButton_);
    // It takes any address or a local file, not only M3U8.
    Place<QLabel>(pushPage, "标签2", {8, 76, 60, 24})->setText(Tr("地址："));
    addressEdit_ = Place<QLineEdit>(pushPage, "编辑框1", {71, 75, 472, 24}, kWider);
    // Files dropped on the address box go to the window, as on the rest of it.
    addressEdit_->setAcceptDrops(false);
    // Left of "推入": how the media reaches the renderer, and its headers.
    pushOptionsButton_ = Place<QPushButton>(pushPage, "按钮12", {71, 115, 74, 32});
    pushOptionsButton_->setText(Tr("推送选项…"));
    pushOptionsButton_->setToolTip(Tr("直接播放、中转、转封装或转码，以及媒体服务器要求的请求头"));
    pushButton_ = Place<QPushButton>(pushPage, "按钮1", {151, 115, 80, 32});
    pushButton_->setText(Tr("推入"));
    openFileButton_ = Place<QPushButton>(pushPage, "按钮2", {311, 115, 80, 32});
    openFileButton_->setText(Tr("打开本地文件"));
    // Where discovery searches: every interface, or the one chosen.
    Place<QLabel>(pushPage, "标签9", {397, 119, 68, 24})->setText(Tr("网络接口："));
    interfaceCombo_ = Place<QComboBox>(pushPage, "组合框2", {467, 121, 76, 20});
    RefreshInterfaceChoices();
    AddPlaybackArea(pushPage);

    QWidget* sniffPage = AddPage(Tr("DLNA嗅探"));
    startStopButton_ = Place<QPushButton>(sniffPage, "按钮4", {12, 23, 80, 32});
    startStopButton_->setText(Tr("启动"));
    fetchCurrentButton_ = Place<QPushButton>(sniffPage, "按钮6", {12, 75, 80, 32});
    fetchCurrentButton_->setText(Tr("主动获取"));
    clearButton_ = Place<QPushButton>(sniffPage, "按钮5", {12, 129, 80, 32});
    clearButton_->setText(Tr("清空"));
    // Below the seed's buttons: pass every cast on to the push page's renderer.
    forwardBox_ = Place<QCheckBox>(sniffPage, "选择框2", {12, 181, 92, 24});
    forwardBox_->setText(Tr("转推"));
    // Below it: play every cast here as well, in the player window.
    playHereBox_ = Place<QCheckBox>(sniffPage, "选择框3", {12, 207, 92, 24});
    playHereBox_->setText(Tr("本机播放"));
    playHereBox_->setToolTip(Tr("每次投屏都在本机的播放器中播放，由手机遥控"));
    // Below them: which renderer the casts go to, and whose position the
    // phone shows.
    forwardTarget_ = Place<QLabel>(sniffPage, "标签8", {12, 233, 92, 40}, kTaller);
    forwardTarget_->setWordWrap(true);
    forwardTarget_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // As tall as the page allows, above the detail pane.
    const int listHeight = 144 + kPlaybackAreaHeight - kDetailHeight - 4;
    captureList_ =
        Place<QTreeWidget>(sniffPage, "超级列表框1", {108, 22, 440, listHeight}, kWider | kTaller);
    captureDetail_ = Place<QPlainTextEdit>(
        sniffPage, "编辑框2", {108, 22 + listHeight + 4, 440, kDetailHeight}, kWider | kLower);
    captureDetail_->setReadOnly(true);
    captureDetail_->setPlaceholderText(Tr("选中一行，这里显示它的完整地址、标题和来源"));
    captureList_->setColumnCount(9);
    captureList_->setHeaderLabels({Tr("序号"), Tr("标题"), Tr("地址"), Tr("来源"), Tr("时间"),
                                   Tr("转推"), Tr("录制"), Tr("附注"), Tr("地址状态")});
    captureList_->setColumnHidden(kOutcomeColumn, true);
    captureList_->setColumnHidden(kRecordingColumn, true);
    captureList_->setColumnHidden(kMarksColumn, true);
    captureList_->setColumnHidden(kCheckColumn, true);
    captureList_->setColumnWidth(kRecordingColumn, 190);
    // Every column readable at the start size; the address takes what is
    // left, and the detail pane shows it whole.
    captureList_->setColumnWidth(0, 44);
    captureList_->setColumnWidth(1, 170);
    captureList_->setColumnWidth(3, 110);
    captureList_->setColumnWidth(4, 150);
    captureList_->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    connect(captureList_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        captureDetail_->setPlainText(item ? item->data(0, kDetailRole).toString() : QString());
    });
    captureList_->setRootIsDecorated(false);
    captureList_->setUniformRowHeights(true);
    captureList_->setSelectionMode(QAbstractItemView::SingleSelection);
    captureList_->header()->setStretchLastSection(false);

    SetKeyboardOrder();

    openFileDialog_ = new QFileDialog(this);
    openFileDialog_->setObjectName(QStringLiteral("通用对话框1"));
    openFileDialog_->setFileMode(QFileDialog::ExistingFile);
}

// State and title; position, seek slider and duration; the transport
// buttons, volume and mute. Disabled until a renderer is selected.
void MainWindow::AddPlaybackArea(QWidget* pushPage) {
    playbackState_ = Place<QLabel>(pushPage, "标签3", {kStateLeft, 158, kStateWidth, 22});
    playbackTitle_ = Place<QLabel>(pushPage, "标签4", {kTitleLeft, 158, 472, 22}, kWider);
    playbackPosition_ = Place<QLabel>(pushPage, "标签5", {8, 186, 60, 22});
    seekSlider_ = Place<QSlider>(pushPage, "滑块1", {71, 186, 402, 22});
    seekSlider_->setOrientation(Qt::Horizontal);
    playbackDuration_ = Place<QLabel>(pushPage, "标签6", {481, 186, 62, 22});
    playButton_ = Place<QPushButton>(pushPage, "按钮7", {71, 216, 60, 28});
    playButton_->setText(Tr("播放"));
    pauseButton_ = Place<QPushButton>(pushPage, "按钮8", {137, 216, 60, 28});
    pauseButton_->setText(Tr("暂停"));
    stopButton_ = Place<QPushButton>(pushPage, "按钮9", {203, 216, 60, 28});
    stopButton_->setText(Tr("停止"));
    Place<QLabel>(pushPage, "标签7", {290, 219, 40, 22})->setText(Tr("音量："));
    volumeSlider_ = Place<QSlider>(pushPage, "滑块2", {332, 219, 150, 22});
    volumeSlider_->setOrientation(Qt::Horizontal);
    volumeSlider_->setRange(0, 100);
    muteBox_ = Place<QCheckBox>(pushPage, "选择框1", {490, 219, 53, 22});
    muteBox_->setText(Tr("静音"));
    ShowPlayback(PlaybackView{});
}

void MainWindow::RefreshInterfaceChoices() {
    const QSignalBlocker quiet(interfaceCombo_);  // the choice itself does not change
    const QString chosen = interfaceCombo_->currentData().toString();
    interfaceCombo_->clear();
    interfaceCombo_->addItem(Tr("自动"), QString());
    for (const std::string& name : InterfaceNames())
        interfaceCombo_->addItem(QString::fromStdString(name), QString::fromStdString(name));
    const int index = chosen.isEmpty() ? 0 : interfaceCombo_->findData(chosen);
    if (index >= 0) {
        interfaceCombo_->setCurrentIndex(index);
    } else {
        // Gone for now (undocked): still the one searched on, shown as such.
        interfaceCombo_->addItem(chosen, chosen);
        interfaceCombo_->setCurrentIndex(interfaceCombo_->count() - 1);
    }
}

void MainWindow::ShowPushing(bool pushing) {
    openFileButton_->setEnabled(!pushing);
    pushButton_->setText(pushing ? Tr("取消") : Tr("推入"));
    if (pushing) {
        statusBar_->showMessage(Tr("正在推送…"));
    } else {
        statusBar_->clearMessage();
    }
}

void MainWindow::ShowPlayback(const PlaybackView& playback) {
    playbackState_->setText(TrMessage(playback.stateText));
    FitPlaybackState();
    playbackTitleText_ = QString::fromStdString(playback.titleText);
    ShowPlaybackTitle();
    playbackTitle_->setToolTip(playbackTitleText_);
    playbackPosition_->setText(QString::fromStdString(playback.positionText));
    playbackDuration_->setText(QString::fromStdString(playback.durationText));
    for (QWidget* control :
         {static_cast<QWidget*>(playButton_), static_cast<QWidget*>(pauseButton_),
          static_cast<QWidget*>(stopButton_)})
        control->setEnabled(playback.transportEnabled);
    seekSlider_->setEnabled(playback.seekEnabled);
    volumeSlider_->setEnabled(playback.volumeEnabled);
    muteBox_->setEnabled(playback.volumeEnabled);
    // A slider the user holds is not moved under the mouse.
    if (!seekSlider_->isSliderDown()) {
        seekSlider_->setRange(0, playback.durationSeconds);
        seekSlider_->setValue(playback.positionSeconds);
    }
    if (!volumeSlider_->isSliderDown()) volumeSlider_->setValue(playback.volume);
    muteBox_->setChecked(playback.muted);
}

// A state wider than its designed column ("Unreachable" under English)
// takes what it needs; the title starts after it.
void MainWindow::FitPlaybackState() {
    const int needed = std::max(
        kStateWidth, playbackState_->fontMetrics().horizontalAdvance(playbackState_->text()) + 4);
    for (PagePlacement& placement : placements_) {
        if (placement.control == playbackState_) placement.onTab.setWidth(needed);
        if (placement.control == playbackTitle_)
            placement.onTab.setLeft(std::max(kTitleLeft, kStateLeft + needed + 3));
    }
    LayOutPages();
}

// The whole title where it fits, else its middle elided.
void MainWindow::ShowPlaybackTitle() {
    playbackTitle_->setText(playbackTitle_->fontMetrics().elidedText(
        playbackTitleText_, Qt::ElideMiddle, playbackTitle_->width()));
}

// Tab moves through each page as it reads, top to bottom and left to right;
// screen readers name every control by what it does.
void MainWindow::SetKeyboardOrder() {
    const std::vector<QWidget*> pushOrder = {
        deviceCombo_,       rediscoverButton_, diagnoseButton_, addDeviceButton_, addressEdit_,
        pushOptionsButton_, pushButton_,       openFileButton_, interfaceCombo_,  seekSlider_,
        playButton_,        pauseButton_,      stopButton_,     volumeSlider_,    muteBox_};
    const std::vector<QWidget*> sniffOrder = {startStopButton_, fetchCurrentButton_, clearButton_,
                                              forwardBox_,      playHereBox_,        captureList_,
                                              captureDetail_};
    for (const auto* order : {&pushOrder, &sniffOrder}) {
        for (size_t i = 1; i < order->size(); ++i) setTabOrder((*order)[i - 1], (*order)[i]);
    }
    const std::pair<QWidget*, const char*> names[] = {
        {deviceCombo_, "设备"},
        {rediscoverButton_, "重新搜索设备"},
        {diagnoseButton_, "诊断：为什么找不到设备"},
        {addDeviceButton_, "按地址添加设备"},
        {addressEdit_, "媒体地址"},
        {pushOptionsButton_, "推送选项"},
        {pushButton_, "推入"},
        {openFileButton_, "打开本地文件"},
        {interfaceCombo_, "搜索设备的网络接口"},
        {seekSlider_, "播放进度"},
        {playButton_, "播放"},
        {pauseButton_, "暂停"},
        {stopButton_, "停止"},
        {volumeSlider_, "音量"},
        {muteBox_, "静音"},
        {startStopButton_, "启动或停止模拟渲染器"},
        {fetchCurrentButton_, "主动获取"},
        {clearButton_, "清空"},
        {forwardBox_, "转推"},
        {playHereBox_, "本机播放"},
        {captureList_, "捕获列表"},
        {captureDetail_, "选中的捕获"},
    };
    for (const auto& [control, name] : names) control->setAccessibleName(Tr(name));
}

QWidget* MainWindow::AddPage(const QString& title) {
    auto* page = new QWidget;
    tabs_->addTab(page, title);
    return page;
}

template <typename Control>
Control* MainWindow::Place(QWidget* page, const char* name, const QRect& onTab, int growth) {
    auto* control = new Control(page);
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(onTab);
    placements_.push_back({control, onTab, growth});
    return control;
}

void MainWindow::FitCaption(QPushButton* button) {
    const int needed = button->fontMetrics().horizontalAdvance(button->text()) + 12;
    for (PagePlacement& placement : placements_) {
        if (placement.control == button && needed > placement.onTab.width()) {
            placement.onTab.setWidth(needed);
            button->resize(needed, button->height());
        }
    }
}

// Page widgets start below the tab header; moving each control by the page's
// offset keeps its designed position relative to the tab control. The
// growth of the tab control beyond its designed size goes to the controls
// that take it.
void MainWindow::LayOutPages() {
    const int wider = tabs_->width() - kTabsDesigned.width();
    const int taller = tabs_->height() - kTabsDesigned.height();
    for (const PagePlacement& placement : placements_) {
        QWidget* page = placement.control->parentWidget();
        const QPoint pageOnTab = page->mapTo(tabs_, QPoint(0, 0));
        QRect onTab = placement.onTab;
        if (placement.growth & kWider) onTab.setWidth(onTab.width() + wider);
        if (placement.growth & kTaller) onTab.setHeight(onTab.height() + taller);
        if (placement.growth & kLower) onTab.translate(0, taller);
        placement.control->setGeometry(onTab.translated(-pageOnTab));
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize grown = size() - kClientSize;
    tabs_->setGeometry(kTabsDesigned.adjusted(0, 0, grown.width(), grown.height()));
    statusBar_->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
    LayOutPages();
    ShowPlaybackTitle();  // elided anew to its new width
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    LayOutPages();
}

void MainWindow::ConnectHandlers(MainHandlers& handlers) {
    connect(rediscoverButton_, &QPushButton::clicked, this,
            [&handlers] { handlers.OnRediscoverClicked(); });
    connect(pushButton_, &QPushButton::clicked, this, [&handlers] { handlers.OnPushClicked(); });
    // Enter in the address box pushes, as "推入" would (not while a push
    // runs, when the button cancels it).
    connect(addressEdit_, &QLineEdit::returnPressed, this, [this, &handlers] {
        if (openFileButton_->isEnabled()) handlers.OnPushClicked();
    });
    // Ctrl+C (the platform's copy key) on the capture list copies the address.
    auto* copy = new QShortcut(QKeySequence::Copy, captureList_);
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QShortcut::activated, this,
            [&handlers] { handlers.OnCaptureListDoubleClicked(); });
    connect(openFileButton_, &QPushButton::clicked, this,
            [&handlers] { handlers.OnOpenFileClicked(); });
    connect(startStopButton_, &QPushButton::clicked, this,
            [&handlers] { handlers.OnStartStopClicked(); });
    connect(fetchCurrentButton_, &QPushButton::clicked, this,
            [&handlers] { handlers.OnFetchCurrentClicked(); });
    connect(clearButton_, &QPushButton::clicked, this, [&handlers] { handlers.OnClearClicked(); });
    connect(captureList_, &QTreeWidget::itemDoubleClicked, this,
            [&handlers] { handlers.OnCaptureListDoubleClicked(); });
    connect(forwardBox_, &QCheckBox::clicked, this,
            [&handlers](bool checked) { handlers.OnForwardToggled(checked); });
    connect(playHereBox_, &QCheckBox::clicked, this,
            [&handlers](bool checked) { handlers.OnPlayHereToggled(checked); });
    connect(deviceCombo_, &QComboBox::currentIndexChanged, this,
            [&handlers] { handlers.OnRendererSelected(); });
    connect(addDeviceButton_, &QPushButton::clicked, this,
            [&handlers] { handlers.OnAddDeviceClicked(); });
    connect(interfaceCombo_, &QComboBox::currentIndexChanged, this, [this, &handlers] {
        handlers.OnInterfaceChosen(interfaceCombo_->currentData().toString().toStdString());
    });
    captureList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(captureList_, &QTreeWidget::customContextMenuRequested, this,
            [this, &handlers](const QPoint& at) { ShowCaptureMenu(handlers, at); });
}

void MainWindow::ConnectDiagnosis(std::function<DiagnosisOptions()> options) {
    connect(diagnoseButton_, &QPushButton::clicked, this, [this, options = std::move(options)] {
        if (!diagnosis_) {
            diagnosis_ = new DiagnosisDialog(options(), this);
            diagnosis_->setAttribute(Qt::WA_DeleteOnClose);
            diagnosis_->Start();
        }
        diagnosis_->show();
        diagnosis_->raise();
        diagnosis_->activateWindow();
    });
}

namespace {

// Calls `released` with the slider's value when the user lets go of it or
// moves it by keyboard or a click on its groove, never when the program
// sets its value.
template <typename Released>
void OnUserSet(QWidget* owner, QSlider* slider, Released released) {
    QObject::connect(slider, &QSlider::sliderReleased, owner,
                     [slider, released] { released(slider->value()); });
    QObject::connect(slider, &QSlider::actionTriggered, owner, [slider, released](int action) {
        if (action == QAbstractSlider::SliderMove) return;  // a drag: sent on release
        // The value changes after this signal.
        QMetaObject::invokeMethod(
            slider, [slider, released] { released(slider->value()); }, Qt::QueuedConnection);
    });
}

}  // namespace

void MainWindow::ConnectPlayback(PlaybackHandlers& handlers) {
    connect(deviceCombo_, &QComboBox::currentIndexChanged, this,
            [&handlers] { handlers.OnRendererSelected(); });
    connect(tabs_, &QTabWidget::currentChanged, this,
            [&handlers](int index) { handlers.OnPageShown(index == 0); });
    connect(playButton_, &QPushButton::clicked, this, [&handlers] { handlers.OnPlayClicked(); });
    connect(pauseButton_, &QPushButton::clicked, this, [&handlers] { handlers.OnPauseClicked(); });
    connect(stopButton_, &QPushButton::clicked, this, [&handlers] { handlers.OnStopClicked(); });
    OnUserSet(this, seekSlider_, [&handlers](int seconds) { handlers.OnSeekReleased(seconds); });
    OnUserSet(this, volumeSlider_, [&handlers](int volume) { handlers.OnVolumeReleased(volume); });
    connect(muteBox_, &QCheckBox::clicked, this,
            [&handlers](bool checked) { handlers.OnMuteToggled(checked); });
}

// The capture list's menu: what to do with the row under the mouse, or with
// every row.
void MainWindow::ShowCaptureMenu(MainHandlers& handlers, const QPoint& at) {
    if (QTreeWidgetItem* item = captureList_->itemAt(at)) captureList_->setCurrentItem(item);
    const bool onRow = captureList_->currentItem() != nullptr;
    const bool anyRow = captureList_->topLevelItemCount() > 0;
    QMenu menu(this);
    menu.addAction(Tr("复制地址"), [&handlers] { handlers.OnCaptureListDoubleClicked(); })
        ->setEnabled(onRow);
    // A wrapped address's real one, and the cast's subtitle, when it has them.
    QTreeWidgetItem* current = captureList_->currentItem();
    if (current && !current->data(0, kInnerUrlRole).toString().isEmpty())
        menu.addAction(Tr("复制真实地址"), [&handlers] { handlers.OnCopyInnerAddressClicked(); });
    if (current && !current->data(0, kSubtitleRole).toString().isEmpty())
        menu.addAction(Tr("复制字幕地址"), [&handlers] { handlers.OnCopySubtitleClicked(); });
    menu.addAction(Tr("复制全部"), [&handlers] { handlers.OnCopyAllCapturesClicked(); })
        ->setEnabled(anyRow);
    menu.addAction(Tr("推送到当前设备"), [&handlers] { handlers.OnPushCaptureClicked(); })
        ->setEnabled(onRow);
    menu.addAction(Tr("检查地址"), [&handlers] { handlers.OnCheckCaptureClicked(); })
        ->setEnabled(onRow);
    menu.addAction(Tr("在播放器中打开"), [&handlers] { handlers.OnOpenCaptureInPlayer(); })
        ->setEnabled(onRow);
    // The desktop's own choice for the address, for those who want it.
    menu.addAction(Tr("用外部播放器打开"),
                   [this] {
                       QTreeWidgetItem* item = captureList_->currentItem();
                       if (item && !item->data(2, kUrlRole).toString().isEmpty())
                           QDesktopServices::openUrl(QUrl(item->data(2, kUrlRole).toString()));
                   })
        ->setEnabled(onRow);
    // Recording: the row's own, while it runs or once it kept a file.
    QTreeWidgetItem* row = captureList_->currentItem();
    const QString state = row ? row->data(0, kRecordingStateRole).toString() : QString();
    const QString file = row ? row->data(0, kRecordingPathRole).toString() : QString();
    const bool hasAddress = row && !row->data(2, kUrlRole).toString().isEmpty();
    menu.addSeparator();
    if (state == QStringLiteral("recording")) {
        menu.addAction(Tr("停止录制"), [&handlers] { handlers.OnStopRecordingClicked(); });
    } else {
        menu.addAction(Tr("录制/下载"), [&handlers] { handlers.OnRecordCaptureClicked(); })
            ->setEnabled(hasAddress);
        if (row && !row->data(0, kInnerUrlRole).toString().isEmpty()) {
            menu.addAction(Tr("录制真实地址"),
                           [&handlers] { handlers.OnRecordCaptureClicked(true); });
        }
    }
    if (!file.isEmpty() && state != QStringLiteral("recording")) {
        menu.addAction(Tr("打开文件"),
                       [file] { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); });
        menu.addAction(Tr("打开所在文件夹"), [file] {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
        });
    }
    QAction* everyCast = menu.addAction(Tr("自动录制新投屏"));
    everyCast->setCheckable(true);
    everyCast->setChecked(recordEveryCast_);
    connect(everyCast, &QAction::toggled, this, [this, &handlers](bool on) {
        recordEveryCast_ = on;
        handlers.OnAutoRecordToggled(on);
        if (onRecordEveryCastToggled) onRecordEveryCastToggled(on);
    });
    menu.addSeparator();
    menu.addAction(Tr("导出"),
                   [this, &handlers] {
                       const QString path = QFileDialog::getSaveFileName(
                           this, Tr("导出"), QStringLiteral("captures.m3u"),
                           Tr("M3U 播放列表 (*.m3u);;JSON (*.json)"));
                       if (!path.isEmpty()) handlers.OnExportCaptures(path.toStdString());
                   })
        ->setEnabled(anyRow);
    menu.exec(captureList_->viewport()->mapToGlobal(at));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (dropTarget_.IsEnabled() && !LocalPaths(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = LocalPaths(event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    // Handled once the drag has finished: the handler may open a message box,
    // which must not run inside the drag-and-drop exchange.
    QMetaObject::invokeMethod(
        this, [this, paths] { dropTarget_.HandleDrop(paths); }, Qt::QueuedConnection);
}

}  // namespace vantrel
