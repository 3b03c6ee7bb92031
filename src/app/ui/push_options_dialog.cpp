/*
 * Builds the push options form from the caller's current values: relay mode, request headers,
 * subtitle choice and the burn box. The caller reads Relay, Headers, Subtitle and BurnSubtitle
 * after the dialog is accepted. For a local film, a worker thread probes the file and posts its
 * text subtitle streams back to the dialog's thread, and the destructor cancels and joins that
 * thread. Accepting first checks the header lines and keeps the dialog open when one of them is
 * malformed.
 */
#include "app/ui/push_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "app/ui/translation.h"
#include "media/media_probe.h"
#include "media/subtitle_source.h"
#include "session/media_push.h"
#include "session/push_result_text.h"

namespace vantrel {

PushOptionsDialog::PushOptionsDialog(QWidget* parent, const QString& relay, const QString& host,
                                     const QString& headers, const QString& subtitle,
                                     bool burnSubtitle, const QString& localFile)
    : QDialog(parent) {
    setObjectName(QStringLiteral("推送选项"));
    setWindowTitle(Tr("推送选项"));
    auto* form = new QFormLayout(this);
    relay_ = new QComboBox(this);
    relay_->setObjectName(QStringLiteral("组合框3"));
    relay_->setAccessibleName(Tr("推送方式"));
    // Pairs of shown caption and stored value; the stored value is what Relay() returns.
    const std::pair<const char*, const char*> choices[] = {{"自动（按渲染器能播放的格式）", ""},
                                                           {"直接播放", "direct"},
                                                           {"经中转", "pass"},
                                                           {"转封装", "remux"},
                                                           {"转码", "transcode"}};
    for (const auto& [caption, value] : choices)
        relay_->addItem(Tr(caption), QString::fromUtf8(value));
    // findData gives -1 for a value that is not listed, so the max falls back to index 0, the
    // automatic mode.
    relay_->setCurrentIndex(std::max(0, relay_->findData(relay)));
    form->addRow(Tr("推送方式："), relay_);

    headers_ = new QPlainTextEdit(this);
    headers_->setObjectName(QStringLiteral("编辑框3"));
    headers_->setAccessibleName(Tr("请求头"));
    headers_->setTabChangesFocus(true);
    headers_->setPlaceholderText(QStringLiteral("Referer: https://…\nUser-Agent: …"));
    headers_->setPlainText(headers);
    // With no host there is no server to send headers to, so the box is disabled and the note
    // below explains why.
    headers_->setEnabled(!host.isEmpty());
    form->addRow(Tr("请求头："), headers_);
    auto* note = new QLabel(host.isEmpty() ? Tr("请求头只用于网络地址，按服务器记住")
                                           : Tr("每行一个，只发给 %1").arg(host),
                            this);
    note->setWordWrap(true);
    form->addRow(QString(), note);

    subtitle_ = new QComboBox(this);
    subtitle_->setObjectName(QStringLiteral("组合框4"));
    subtitle_->setAccessibleName(Tr("字幕"));
    subtitle_->addItem(Tr("自动（视频旁的同名字幕）"), QString());
    subtitle_->addItem(Tr("不显示字幕"), QStringLiteral("none"));
    subtitle_->addItem(Tr("选择字幕文件…"), QStringLiteral("choose"));
    // A remembered "file:PATH" gets its own item labelled by file name, with the full path as
    // tooltip. "file:" is 5 characters, so mid(5) is the path.
    if (subtitle.startsWith(QStringLiteral("file:"))) {
        subtitle_->addItem(QFileInfo(subtitle.mid(5)).fileName(), subtitle);
        subtitle_->setItemData(subtitle_->count() - 1, subtitle.mid(5), Qt::ToolTipRole);
    }
    // A value that is not listed yet, such as "stream:2" before the probe has run, falls back to
    // index 0 for now; ListStreams reselects it once the streams arrive.
    subtitle_->setCurrentIndex(std::max(0, subtitle_->findData(subtitle)));
    // Kept so that a cancelled file dialog can restore the previous choice.
    lastSubtitle_ = subtitle_->currentIndex();
    connect(subtitle_, &QComboBox::activated, this, [this] {
        // After ChooseFile the current item is either the chosen file or the restored earlier
        // choice, and that becomes lastSubtitle_.
        if (subtitle_->currentData().toString() == QStringLiteral("choose")) ChooseFile();
        lastSubtitle_ = subtitle_->currentIndex();
    });
    form->addRow(Tr("字幕："), subtitle_);
    burn_ = new QCheckBox(Tr("烧录字幕（转码，给不显示字幕的电视）"), this);
    burn_->setObjectName(QStringLiteral("选择框4"));
    burn_->setChecked(burnSubtitle);
    form->addRow(QString(), burn_);
    // Stream probing happens only for a local file, never for a network address.
    if (!localFile.isEmpty()) ListStreams(localFile, subtitle);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

PushOptionsDialog::~PushOptionsDialog() {
    // Raises the flag that ProbeMedia and the worker both check, then waits for the worker. The
    // worker uses `this`, so it must end before the members are destroyed.
    cancelProbe_ = true;
    if (probe_.joinable()) probe_.join();
}

void PushOptionsDialog::ListStreams(const QString& localFile, const QString& chosen) {
    // The path and the chosen value are copied into the thread; the probe gives up after 10
    // seconds or as soon as cancelProbe_ is set.
    probe_ = std::thread([this, path = localFile.toStdString(), chosen] {
        const MediaProbe probe = ProbeMedia(path, std::chrono::seconds(10), &cancelProbe_);
        // A failed or cancelled probe adds nothing.
        if (!probe.info || cancelProbe_) return;
        QStringList captions;
        QStringList values;
        const std::vector<MediaStream> streams = SubtitleStreams(*probe.info);
        // `i` counts all subtitle streams, including skipped non-text ones, so "stream:N" uses the
        // numbering of SubtitleStreams; for example, with an image stream at 0 and a text stream
        // at 1, the text stream becomes "stream:1".
        for (size_t i = 0; i < streams.size(); ++i) {
            if (!IsTextSubtitle(streams[i])) continue;
            captions << Tr("内含字幕 %1")
                            .arg(QString::fromStdString(
                                SubtitleStreamText(streams[i], static_cast<int>(i))));
            values << QStringLiteral("stream:%1").arg(i);
        }
        // Shown by the window's thread; a dialog closed meanwhile gets nothing.
        QMetaObject::invokeMethod(
            this,
            [this, captions, values, chosen] {
                // Streams are appended after the fixed items and any file item.
                for (int i = 0; i < captions.size(); ++i) subtitle_->addItem(captions[i], values[i]);
                const int index = subtitle_->findData(chosen);
                // Selects the chosen stream only if it is now listed, and records it as the choice
                // to return to.
                if (index >= 0) subtitle_->setCurrentIndex(lastSubtitle_ = index);
            },
            Qt::QueuedConnection);
    });
}

void PushOptionsDialog::ChooseFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, Tr("选择字幕文件"), QString(), Tr("字幕 (*.srt *.ass *.ssa *.vtt);;所有文件 (*)"));
    // A cancelled file dialog puts back the previous choice instead of leaving "选择字幕文件…" selected.
    if (path.isEmpty()) {
        subtitle_->setCurrentIndex(lastSubtitle_);
        return;
    }
    const QString value = QStringLiteral("file:") + path;
    // Choosing the same file again reuses its item rather than adding a duplicate.
    int index = subtitle_->findData(value);
    if (index < 0) {
        subtitle_->addItem(QFileInfo(path).fileName(), value);
        index = subtitle_->count() - 1;
        subtitle_->setItemData(index, path, Qt::ToolTipRole);
    }
    subtitle_->setCurrentIndex(index);
}

QString PushOptionsDialog::Subtitle() const {
    return subtitle_->currentData().toString();
}

bool PushOptionsDialog::BurnSubtitle() const {
    return burn_->isChecked();
}

QString PushOptionsDialog::Relay() const {
    return relay_->currentData().toString();
}

QString PushOptionsDialog::Headers() const {
    return headers_->toPlainText();
}

void PushOptionsDialog::accept() {
    std::string bad;
    // ReadHeaderLines reports the offending line in `bad`; it is shown and the dialog stays open
    // for editing.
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
