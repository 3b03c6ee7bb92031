/*
 * Shows a diagnosis report in a dialog. Start runs RunDiagnosis on a worker thread and queues the
 * report text back to the dialog's thread, where Show displays it and enables the buttons again.
 * running_ blocks a second start, and cancel_ asks a running diagnosis to end. Closing or
 * destroying the dialog calls Stop, which cancels and joins the worker.
 */
#include "app/ui/diagnosis_dialog.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/translation.h"
#include "diagnosis/report_text.h"

namespace vantrel {

DiagnosisDialog::DiagnosisDialog(DiagnosisOptions options, QWidget* parent)
    : QDialog(parent), options_(std::move(options)) {
    // The report speaks the window's language.
    options_.language = WantsEnglish() ? Language::English : Language::Chinese;
    setObjectName(QStringLiteral("诊断对话框"));
    setWindowTitle(Tr("诊断"));
    resize(640, 480);

    report_ = new QPlainTextEdit(this);
    report_->setObjectName(QStringLiteral("诊断报告"));
    report_->setReadOnly(true);
    report_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    report_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    report_->setAccessibleName(Tr("诊断报告"));

    copyButton_ = new QPushButton(Tr("复制"), this);
    copyButton_->setObjectName(QStringLiteral("复制报告"));
    copyButton_->setAccessibleName(Tr("复制报告"));
    againButton_ = new QPushButton(Tr("重新诊断"), this);
    againButton_->setObjectName(QStringLiteral("重新诊断"));
    auto* closeButton = new QPushButton(Tr("关闭"), this);
    closeButton->setObjectName(QStringLiteral("关闭诊断"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copyButton_);
    buttons->addWidget(againButton_);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(report_, 1);
    layout->addLayout(buttons);

    connect(copyButton_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(report_->toPlainText()); });
    connect(againButton_, &QPushButton::clicked, this, [this] { Start(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

DiagnosisDialog::~DiagnosisDialog() {
    Stop();
}

void DiagnosisDialog::closeEvent(QCloseEvent* event) {
    Stop();
    QDialog::closeEvent(event);
}

void DiagnosisDialog::Start() {
    // While a diagnosis runs, clicks on run again do nothing.
    if (running_) return;
    Stop();  // joins a worker that has finished
    running_ = true;
    cancel_ = false;
    copyButton_->setEnabled(false);
    againButton_->setEnabled(false);
    // The wait is shown in whole seconds, truncated: a 2500 ms wait shows 2.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options_.wait).count();
    report_->setPlainText(Tr("正在诊断：搜索 %1 秒……").arg(seconds));
    // The thread reads options_ and cancel_ through this, so Stop must join it before the dialog's
    // members go away.
    worker_ = std::thread([this] {
        const DiagnosisReport report = RunDiagnosis(options_, &cancel_);
        const QString text = QString::fromStdString(ReportText(report, options_.language));
        // Carried over to the window's thread; dropped if the dialog is gone.
        QMetaObject::invokeMethod(
            this, [this, text] { Show(text); }, Qt::QueuedConnection);
    });
}

void DiagnosisDialog::Show(const QString& text) {
    running_ = false;
    report_->setPlainText(text);
    copyButton_->setEnabled(true);
    againButton_->setEnabled(true);
}

void DiagnosisDialog::Stop() {
    // Cancel is set before the join, so a diagnosis still running can return early instead of
    // holding up the close.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
    running_ = false;
}

}  // namespace vantrel
