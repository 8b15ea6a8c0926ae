#include "url_forwarding.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include "platform/paths.h"

namespace {

constexpr int kWaitMs = 2000;

}  // namespace

QString UrlForwarding::serverName() {
  // One per data folder, so a test or demo home never reaches the user's own app.
  const QByteArray home = platform::Paths::config().toUtf8();
  return QStringLiteral("porchlight-") +
         QString::fromLatin1(
             QCryptographicHash::hash(home, QCryptographicHash::Sha1).toHex().left(12));
}

bool UrlForwarding::handOver(const QUrl& url) {
  QLocalSocket socket;
  socket.connectToServer(serverName());
  if (!socket.waitForConnected(kWaitMs)) return false;
  socket.write(url.toEncoded() + '\n');
  return socket.waitForBytesWritten(kWaitMs);
}

UrlForwarding::UrlForwarding(std::function<void(const QUrl&)> open, QObject* parent)
    : QObject(parent), open_(std::move(open)), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(serverName());
  server_->listen(serverName());
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        while (socket->canReadLine()) open_(QUrl::fromEncoded(socket->readLine().trimmed()));
      });
    }
  });
}
