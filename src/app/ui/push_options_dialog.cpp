#include "app/ui/push_options_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "app/ui/translation.h"
#include "session/media_push.h"

namespace vantrel {

PushOptionsDialog::PushOptionsDialog(QWidget* parent, const QString& relay, const QString& host,
                                     const QString& headers)
    : QDialog(parent) {
    setObjectName(QStringLiteral("推送选项"));
    setWindowTitle(Tr("推送选项"));
    auto* form = new QFormLayout(this);
    relay_ = new QComboBox(this);
    relay_->setObjectName(QStringLiteral("组合框3"));
    relay_->setAccessibleName(Tr("推送方式"));
    const std::pair<const char*, const char*> choices[] = {{"自动（按渲染器能播放的格式）", ""},
                                                           {"直接播放", "direct"},
                                                           {"经中转", "pass"},
                                                           {"转封装", "remux"},
                                                           {"转码", "transcode"}};
    for (const auto& [caption, value] : choices)
        relay_->addItem(Tr(caption), QString::fromUtf8(value));
    relay_->setCurrentIndex(std::max(0, relay_->findData(relay)));
    form->addRow(Tr("推送方式："), relay_);

    headers_ = new QPlainTextEdit(this);
    headers_->setObjectName(QStringLiteral("编辑框3"));
    headers_->setAccessibleName(Tr("请求头"));
    headers_->setTabChangesFocus(true);
    headers_->setPlaceholderText(QStringLiteral("Referer: https://…\nUser-Agent: …"));
    headers_->setPlainText(headers);
    headers_->setEnabled(!host.isEmpty());
    form->addRow(Tr("请求头："), headers_);
    auto* note = new QLabel(host.isEmpty() ? Tr("请求头只用于网络地址，按服务器记住")
                                           : Tr("每行一个，只发给 %1").arg(host),
                            this);
    note->setWordWrap(true);
    form->addRow(QString(), note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QString PushOptionsDialog::Relay() const {
    return relay_->currentData().toString();
}

QString PushOptionsDialog::Headers() const {
    return headers_->toPlainText();
}

void PushOptionsDialog::accept() {
    std::string bad;
    if (!ReadHeaderLines(Headers().toStdString(), &bad)) {
        QMessageBox box(QMessageBox::NoIcon, Tr("信息："),
                        Tr("请求头要写成“名称: 值”：%1").arg(QString::fromStdString(bad)),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    QDialog::accept();
}

}  // namespace vantrel
