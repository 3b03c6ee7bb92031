/*
 * Keeps one window per user through a local socket. HandOver connects to the path and writes a
 * raise line; Listen deletes any socket file left at the path, then serves it and runs the
 * callback once per incoming connection. HandOver must be tried first, since Listen removes
 * whatever already listens there.
 */
#include "app/ui/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalSocket>

namespace vantrel {
namespace {

constexpr int kConnectMs = 1000;
constexpr QByteArrayView kRaise = "raise\n";

QString DefaultPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QStringLiteral("/vantrel.socket");
    return QDir::tempPath() + QStringLiteral("/vantrel-") + QString::number(::getuid()) +
           QStringLiteral(".socket");
}

}  // namespace

SingleInstance::SingleInstance(QString path)
    : path_(path.isEmpty() ? DefaultPath() : std::move(path)) {}

bool SingleInstance::HandOver() {
    QLocalSocket socket;
    socket.connectToServer(path_);
    // No answer within a second means no window runs; the caller goes on to Listen.
    if (!socket.waitForConnected(kConnectMs)) return false;
    socket.write(kRaise.data(), kRaise.size());
    socket.waitForBytesWritten(kConnectMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::Listen(std::function<void()> raise) {
    // Nobody answered HandOver: a socket left by a window that crashed is stale.
    QLocalServer::removeServer(path_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path_)) return false;
    connect(&server_, &QLocalServer::newConnection, this, [this, raise = std::move(raise)] {
        // Drains every pending connection: each runs raise once and is deleted after it
        // disconnects; the line it wrote is never read.
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            raise();
        }
    });
    return true;
}

}  // namespace vantrel
