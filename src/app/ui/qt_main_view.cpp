/*
 * Implements the main view on top of MainWindow. Every operation that changes the window goes
 * through OnWindowThread, so other threads can call it and the change happens on the window's
 * thread. Reading operations and the blocking dialogs use the widgets directly and belong on that
 * thread. Devices in the combo are found by an integer stored as item data. Capture rows are found
 * by the number in column 0 and carry extra values in data roles. Text meant for the user is
 * translated with TrMessage, or is built already in the language Speaks() returns.
 */
#include "app/ui/qt_main_view.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QTimer>

#include <QBrush>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QThread>
#include <QTreeWidget>

#include "app/ui/main_window.h"
#include "app/ui/player_window.h"
#include "app/ui/translation.h"
#include "captures/display_text.h"
#include "platform/display.h"
#include "session/capture_text.h"
#include "session/messages.h"
#include "session/player_text.h"

namespace vantrel {

namespace {

// The message box with text already in the window's language.
void ShowTextBox(const QString& text) {
    // The caption is the Chinese text of messages::kCaption, translated like any other message.
    QMessageBox box(QMessageBox::NoIcon, TrMessage(std::string(messages::kCaption.chinese)), text,
                    QMessageBox::Ok);
    // The box has no parent, so application modality is set explicitly to block every window.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace

void ShowMessageBox(const std::string& text) {
    ShowTextBox(TrMessage(text));
}

void QtMainView::OnWindowThread(std::function<void()> action) {
    // On the window's thread the action runs at once. From any other thread it is queued and runs
    // later, so the caller must not expect its effect on return; this is why every lambda here
    // captures its data by value.
    if (QThread::currentThread() == window_.thread()) {
        action();
    } else {
        QMetaObject::invokeMethod(&window_, std::move(action), Qt::QueuedConnection);
    }
}

void QtMainView::ShowPlayback(const PlaybackView& playback) {
    OnWindowThread([this, playback] { window_.ShowPlayback(playback); });
}

void QtMainView::ClearDeviceCombo() {
    OnWindowThread([this] { window_.DeviceCombo()->clear(); });
}

void QtMainView::InsertDeviceItem(int position, const std::string& text, int value) {
    OnWindowThread([this, position, text, value] {
        QComboBox* combo = window_.DeviceCombo();
        // The value is stored as item data, and the lookups by value use findData on it.
        combo->insertItem(position, QString::fromStdString(text), value);
        // The open list shows every name whole, however narrow the box.
        combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 24);
    });
}

void QtMainView::SetDeviceItemText(int value, const std::string& text) {
    OnWindowThread([this, value, text] {
        QComboBox* combo = window_.DeviceCombo();
        const int index = combo->findData(value);
        // An unknown value is ignored.
        if (index >= 0) combo->setItemText(index, QString::fromStdString(text));
    });
}

void QtMainView::RemoveDeviceItem(int value) {
    OnWindowThread([this, value] {
        QComboBox* combo = window_.DeviceCombo();
        const int index = combo->findData(value);
        if (index < 0) return;
        // Read before removal, because removeItem changes the current index.
        const bool current = index == combo->currentIndex();
        combo->removeItem(index);
        // Qt would make a neighbour current: a push must never go to a
        // renderer the user did not choose.
        if (current) combo->setCurrentIndex(-1);
    });
}

void QtMainView::SelectDevice(int position) {
    OnWindowThread([this, position] { window_.DeviceCombo()->setCurrentIndex(position); });
}

void QtMainView::SelectDeviceValue(int value) {
    OnWindowThread([this, value] {
        QComboBox* combo = window_.DeviceCombo();
        const int index = combo->findData(value);
        // An unknown value leaves the selection unchanged.
        if (index >= 0) combo->setCurrentIndex(index);
    });
}

// The reading operations are called by handlers, on the window's thread.
int QtMainView::SelectedDeviceIndex() const {
    // -1 when nothing is selected, for example after a selected renderer was removed.
    return window_.DeviceCombo()->currentIndex();
}

int QtMainView::SelectedDeviceValue() const {
    const QComboBox* combo = window_.DeviceCombo();
    // No selection, or item data that is not an integer, both give -1.
    if (combo->currentIndex() < 0) return -1;
    bool isNumber = false;
    const int value = combo->currentData().toInt(&isNumber);
    return isNumber ? value : -1;
}

std::string QtMainView::AddressText() const {
    return window_.AddressEdit()->text().toStdString();
}

void QtMainView::SetPushControlsEnabled(bool enabled) {
    // The meaning is inverted: controls disabled means a push is running.
    OnWindowThread([this, enabled] { window_.ShowPushing(!enabled); });
}

std::optional<std::string> QtMainView::ChooseFile() {
    // Uses the window's shared file dialog; exec blocks until the dialog closes, and only the
    // first selected file is returned.
    QFileDialog* dialog = window_.OpenFileDialog();
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().front().toStdString();
}

namespace {

// The detail pane's text: the whole address, title and sender, what the
// controller sent before the address was rewritten, and its User-Agent.
QString CaptureDetailText(const CaptureRecord& record, Language language) {
    // The separator itself is translated, so the label and its value are joined in the window's
    // language.
    const QString join = Tr("：");
    QString text = Tr("地址") + join + QString::fromStdString(record.url);
    // The sent address is shown only when the address was rewritten.
    if (!record.original.empty())
        text += "\n" + Tr("发送的地址") + join + QString::fromStdString(record.original);
    for (const auto& [name, address] : CaptureExtraAddresses(record, language))
        text += "\n" + QString::fromStdString(name) + join + QString::fromStdString(address);
    text += "\n" + Tr("标题") + join + QString::fromStdString(DisplayableTitle(record.title));
    text += "\n" + Tr("来源") + join + QString::fromStdString(record.source);
    // The User-Agent goes on the same line as the sender, in parentheses.
    if (!record.userAgent.empty())
        text += "  (" + QString::fromStdString(DisplayableTitle(record.userAgent)) + ")";
    return text;
}

}  // namespace

void QtMainView::AppendCaptureRow(const CaptureRecord& record) {
    OnWindowThread([this, record] {
        // Columns: 序号, 标题, 地址, 来源, 时间. The address is column 2.
        auto* row = new QTreeWidgetItem(
            {QString::number(record.number), QString::fromStdString(DisplayableTitle(record.title)),
             QString::fromStdString(record.url), QString::fromStdString(record.source),
             QString::fromStdString(CaptureTimeText(record.timeMs))});
        // The whole address, and what the controller sent when it was rewritten.
        row->setToolTip(2, QString::fromStdString(record.original.empty()
                                                      ? record.url
                                                      : record.url + "\n" + record.original));
        if (!record.userAgent.empty())
            row->setToolTip(3, QString::fromStdString(DisplayableTitle(record.userAgent)));
        if (!record.title.empty())
            row->setToolTip(1, QString::fromStdString(DisplayableTitle(record.title)));
        // The detail text is built once, in the language in use when the row is added.
        row->setData(0, MainWindow::kDetailRole, CaptureDetailText(record, Speaks()));
        // Holds the raw address, because the column text may be replaced by the empty-address
        // mark; SelectedCaptureUrl reads this value.
        row->setData(2, MainWindow::kUrlRole, QString::fromStdString(record.url));
        row->setData(0, MainWindow::kInnerUrlRole, QString::fromStdString(record.innerUrl));
        row->setData(0, MainWindow::kSubtitleRole, QString::fromStdString(record.subtitle));
        const std::string marks = CaptureMarksText(record, Speaks());
        // The marks column is unhidden only once a row has marks, and it then stays visible.
        if (!marks.empty()) {
            window_.CaptureList()->setColumnHidden(MainWindow::kMarksColumn, false);
            row->setText(MainWindow::kMarksColumn, QString::fromStdString(marks));
        }
        // Kept, but marked: a controller that cast no address (older versions
        // stored such casts).
        if (record.url.empty()) {
            row->setText(2, Tr("（空地址）"));
            row->setForeground(2, QBrush(Qt::gray));
        }
        QTreeWidget* list = window_.CaptureList();
        // A list scrolled to its end follows new captures; one scrolled back
        // to an earlier row stays there.
        QScrollBar* scroll = list->verticalScrollBar();
        // Measured before adding the row, which raises the maximum.
        const bool atEnd = scroll->value() == scroll->maximum();
        list->addTopLevelItem(row);  // the list owns the row
        if (atEnd) list->scrollToItem(row);
    });
}

namespace {

// The row of capture `number` with `column` shown; none when it is gone
// (emptied by "清空"). Rows are in number order: the newest are searched first.
QTreeWidgetItem* CaptureRow(QTreeWidget* list, int64_t number, int column) {
    // The column is unhidden even when the row is not found.
    list->setColumnHidden(column, false);
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        // Matches on column 0's text read as a number, so the search cost grows with the number of
        // rows after the wanted one.
        if (row->text(0).toLongLong() == number) return row;
    }
    return nullptr;
}

}  // namespace

void QtMainView::SetCaptureOutcome(int64_t number, const std::string& outcome) {
    OnWindowThread([this, number, outcome] {
        QTreeWidgetItem* row =
            CaptureRow(window_.CaptureList(), number, MainWindow::kOutcomeColumn);
        // A row removed by "清空" is ignored.
        if (!row) return;
        row->setText(MainWindow::kOutcomeColumn, QString::fromStdString(outcome));
        row->setToolTip(MainWindow::kOutcomeColumn, QString::fromStdString(outcome));
    });
}

void QtMainView::ShowRecording(int64_t number, const std::string& text,
                               const CaptureRecording& recording) {
    OnWindowThread([this, number, text, recording] {
        QTreeWidgetItem* row =
            CaptureRow(window_.CaptureList(), number, MainWindow::kRecordingColumn);
        if (!row) return;
        const QString shown = QString::fromStdString(DisplayableTitle(text));
        row->setText(MainWindow::kRecordingColumn, shown);
        // The tooltip adds the recording's file path on a second line when there is one.
        row->setToolTip(MainWindow::kRecordingColumn,
                        recording.path.empty()
                            ? shown
                            : shown + QLatin1Char('\n') + QString::fromStdString(recording.path));
        // The state and path are stored in column 0's roles so that code looking at the row later
        // can read them.
        row->setData(0, MainWindow::kRecordingStateRole, QString::fromStdString(recording.state));
        row->setData(0, MainWindow::kRecordingPathRole, QString::fromStdString(recording.path));
    });
}

void QtMainView::ShowAddressCheck(int64_t number, const std::string& text,
                                  const AddressCheck& check) {
    OnWindowThread([this, number, text, check] {
        QTreeWidgetItem* row = CaptureRow(window_.CaptureList(), number, MainWindow::kCheckColumn);
        if (!row) return;
        row->setText(MainWindow::kCheckColumn, QString::fromStdString(text));
        // The headers that worked, and when it was checked.
        QString tip = QString::fromStdString(text);
        // The detail is added only when the check got a positive status; the time only when it is
        // set.
        if (!check.detail.empty() && check.status > 0)
            tip += QLatin1Char('\n') + QString::fromStdString(check.detail);
        if (check.timeMs > 0)
            tip += QLatin1Char('\n') + QString::fromStdString(CaptureTimeText(check.timeMs));
        row->setToolTip(MainWindow::kCheckColumn, tip);
    });
}

void QtMainView::SetForwardChecked(bool checked) {
    OnWindowThread([this, checked] { window_.ForwardBox()->setChecked(checked); });
}

void QtMainView::SetForwardTarget(const std::string& text) {
    OnWindowThread([this, text] {
        // Both texts are kept so that the label can show them together.
        forwardText_ = text;
        ShowForwardLabel();
    });
}

void QtMainView::SetPositionSource(const std::string& text) {
    OnWindowThread([this, text] {
        positionText_ = text;
        ShowForwardLabel();
    });
}

void QtMainView::ShowForwardLabel() {
    QStringList lines;
    // The forwarding target comes first and the position source second; empty ones are skipped, so
    // both empty clears the label.
    for (const std::string* text : {&forwardText_, &positionText_})
        if (!text->empty()) lines << TrMessage(*text);
    window_.ForwardTarget()->setText(lines.join(QLatin1Char('\n')));
}

PlayerOptions QtMainView::PlayerSurface() const {
    PlayerOptions options;
    // On X11, asking for the window id also marks the player window as embedding, so it will come
    // forward for new media.
    options.windowId = player_ ? player_->VideoWindowId() : std::nullopt;
    // Drawn in our window, or in one of mpv's own on a display; else sound only.
    options.video = options.windowId || HasGraphicalDisplay();
    return options;
}

void QtMainView::ShowPlayerState(const PlayerState& state) {
    OnWindowThread([this, state] {
        // The status bar is updated even when there is no player window.
        window_.PlayerStatus()->setText(QString::fromStdString(PlayerStateText(state, Speaks())));
        if (player_) player_->ShowState(state);
    });
}

void QtMainView::ClearCaptureList() {
    OnWindowThread([this] { window_.CaptureList()->clear(); });
}

std::optional<std::string> QtMainView::SelectedCaptureUrl() const {
    const QTreeWidgetItem* item = window_.CaptureList()->currentItem();
    // A row without an address has nothing to copy or push.
    if (!item || item->data(2, MainWindow::kUrlRole).toString().isEmpty()) return std::nullopt;
    return item->data(2, MainWindow::kUrlRole).toString().toStdString();
}

std::optional<int64_t> QtMainView::SelectedCaptureNumber() const {
    const QTreeWidgetItem* item = window_.CaptureList()->currentItem();
    if (!item) return std::nullopt;
    bool number = false;
    // A row whose first column is not a number gives nothing.
    const qlonglong value = item->text(0).toLongLong(&number);
    return number ? std::optional<int64_t>(value) : std::nullopt;
}

void QtMainView::CopyToClipboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::string QtMainView::StartStopCaption() const {
    // Returns the caption as displayed, so it is in the window's language.
    return window_.StartStopButton()->text().toStdString();
}

void QtMainView::SetStartStopCaption(const std::string& caption) {
    OnWindowThread([this, caption] { window_.StartStopButton()->setText(TrMessage(caption)); });
}

void QtMainView::PostToUi(std::function<void()> task) {
    // Always queued, even on the window's thread, so the task runs after the current event instead
    // of inside it.
    QMetaObject::invokeMethod(&window_, std::move(task), Qt::QueuedConnection);
}

void QtMainView::SetSearchStatus(const std::string& text) {
    OnWindowThread([this, text] {
        // "找到 3 个渲染器" carries its count inside the sentence.
        static const QRegularExpression found(QStringLiteral("^找到 (\\d+) 个渲染器$"));
        const QRegularExpressionMatch count = found.match(QString::fromStdString(text));
        window_.SearchStatus()->setText(
            count.hasMatch() ? Tr("找到 %1 个渲染器").arg(count.captured(1)) : TrMessage(text));
    });
}

void QtMainView::PostToUiAfter(std::chrono::milliseconds delay, std::function<void()> task) {
    // Queued first, so that a timer is started on the window's thread
    // whatever thread asks.
    PostToUi([this, delay, task = std::move(task)] { QTimer::singleShot(delay, &window_, task); });
}

void QtMainView::ShowMessage(const std::string& text) {
    // Translation happens inside ShowMessageBox.
    OnWindowThread([text] { ShowMessageBox(text); });
}

Language QtMainView::Speaks() const {
    return WantsEnglish() ? Language::English : Language::Chinese;
}

void QtMainView::Tell(const Words& message, const std::string& detail) {
    // Built in the view's language with the detail inserted, so it is not passed through TrMessage
    // again.
    const std::string text = message.With(detail, Speaks());
    OnWindowThread([text] { ShowTextBox(QString::fromStdString(text)); });
}

void QtMainView::ShowFailure(const Failure& failure, FailedTask task) {
    // Already in the window's language: a device's own words are never
    // looked up as a translation.
    const std::string text = FailureText(failure, Speaks(), task);
    OnWindowThread([text] { ShowTextBox(QString::fromStdString(text)); });
}

bool QtMainView::Confirm(const std::string& question) {
    // Parented to the window and run directly, with no hop to the window's thread; No is the
    // default button, so Enter answers No.
    QMessageBox box(QMessageBox::Question, TrMessage(std::string(messages::kCaption.chinese)),
                    TrMessage(question), QMessageBox::Yes | QMessageBox::No, &window_);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> QtMainView::AskDeviceAddress() {
    bool ok = false;
    const QString typed =
        QInputDialog::getText(&window_, TrMessage(std::string(messages::kAddDeviceCaption.chinese)),
                              TrMessage(std::string(messages::kAddDevicePrompt.chinese)),
                              QLineEdit::Normal, QString(), &ok);
    // Cancel gives nothing; OK gives the trimmed text, which can be empty.
    if (!ok) return std::nullopt;
    return typed.trimmed().toStdString();
}

}  // namespace vantrel
