#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace vantrel {

// "推送选项": how pushes reach the renderer (自动 chooses per renderer from
// what it plays; or always directly, through the relay, remuxed or
// transcoded), and the request headers the media's server wants (Referer,
// User-Agent, Cookie), one per line, kept for the address's host.
class PushOptionsDialog : public QDialog {
public:
    // `relay`: "", "direct", "pass", "remux" or "transcode"; `host` names
    // the server the headers are for (empty: no address typed yet).
    PushOptionsDialog(QWidget* parent, const QString& relay, const QString& host,
                      const QString& headers);

    QString Relay() const;
    QString Headers() const;

    void accept() override;

private:
    QComboBox* relay_ = nullptr;
    QPlainTextEdit* headers_ = nullptr;
};

}  // namespace vantrel
