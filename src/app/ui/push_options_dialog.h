#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace vantrel {

// "推送选项": how pushes reach the renderer (自动 chooses per renderer from
// what it plays; or always directly, through the relay, remuxed or
// transcoded), the request headers the media's server wants (Referer,
// User-Agent, Cookie), one per line, kept for the address's host, and the
// subtitle of the address typed: its own file beside it, none, a file
// chosen, or one of the film's own subtitle streams; drawn into the picture
// for TVs that show none.
class PushOptionsDialog : public QDialog {
public:
    // `relay`: "", "direct", "pass", "remux" or "transcode"; `host` names
    // the server the headers are for (empty: no address typed yet).
    // `subtitle`: "" (its own beside it), "none", "file:PATH" or
    // "stream:N"; `localFile`: the film typed, whose own streams are listed
    // (empty for an address).
    PushOptionsDialog(QWidget* parent, const QString& relay, const QString& host,
                      const QString& headers, const QString& subtitle, bool burnSubtitle,
                      const QString& localFile);
    ~PushOptionsDialog() override;

    QString Relay() const;
    QString Headers() const;
    QString Subtitle() const;
    bool BurnSubtitle() const;

    void accept() override;

private:
    // Adds the film's own text subtitle streams, read by ffprobe off the
    // window's thread.
    void ListStreams(const QString& localFile, const QString& chosen);
    void ChooseFile();

    QComboBox* relay_ = nullptr;
    QPlainTextEdit* headers_ = nullptr;
    QComboBox* subtitle_ = nullptr;
    QCheckBox* burn_ = nullptr;
    int lastSubtitle_ = 0;  // the choice before "选择字幕文件…"
    std::atomic<bool> cancelProbe_{false};
    std::thread probe_;
};

}  // namespace vantrel
