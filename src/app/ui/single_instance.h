#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>

namespace vantrel {

// One window per user. The first start listens on a local socket in the
// user's runtime folder; a later start connects, asks the first to come to
// the front and ends, instead of binding the same ports and SSDP socket
// beside it. Command-line subcommands never come here.
class SingleInstance : public QObject {
public:
    // `path`: the socket; empty: $XDG_RUNTIME_DIR/vantrel.socket (else in
    // the temporary folder, named for the user).
    explicit SingleInstance(QString path = {});

    // True when a window runs already and was asked to come forward: this
    // start should end.
    bool HandOver();
    // Listens for later starts; `raise` runs on each. False when the socket
    // cannot be made (the window still runs, alone).
    bool Listen(std::function<void()> raise);

private:
    QString path_;
    QLocalServer server_;
};

}  // namespace vantrel
