#include "url_forwarding.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "platform/dlog.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace {

constexpr int kWaitMs = 2000;

bool peerIsThisUser(qintptr descriptor) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == ::geteuid();
}

// A folder of this user's, not a link to one, that nobody else may enter.
bool isPrivateFolder(const QString& path, struct stat* st) {
  return ::lstat(QFile::encodeName(path).constData(), st) == 0 && S_ISDIR(st->st_mode) &&
         st->st_uid == ::geteuid() && (st->st_mode & 077) == 0;
}

}  // namespace

QString UrlForwarding::serverPath(QString* error) {
  // One per config folder, so a test or demo home never reaches the user's own app.
  const QString name =
      QStringLiteral("porchlight-") +
      QString::fromLatin1(
          QCryptographicHash::hash(platform::Paths::config().toUtf8(), QCryptographicHash::Sha1)
              .toHex()
              .left(12));
  struct stat st {};
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime, &st))
    return QDir(runtime).filePath(name);
  const QString own = QDir(platform::Paths::config()).filePath(QStringLiteral("run"));
  const QByteArray ownPath = QFile::encodeName(own);
  ::mkdir(ownPath.constData(), 0700);
  // Ours but opened up, as a copy from a backup may leave it: closing it again is safe.
  if (!isPrivateFolder(own, &st) && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
    ::chmod(ownPath.constData(), 0700);
  if (!isPrivateFolder(own, &st) && error) *error = platform::Strings::get("HandOverNotPrivate");
  return QDir(own).filePath(name);
}

UrlForwarding::HandOver UrlForwarding::handOver(const QUrl& url) {
  QString error;
  const QString path = serverPath(&error);
  if (!error.isEmpty()) return HandOver::NoApp;
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(kWaitMs)) return HandOver::NoApp;
  if (!peerIsThisUser(socket.socketDescriptor())) {
    DLOG("hand-over refused: %s is another user's", qPrintable(path));
    return HandOver::Refused;
  }
  socket.write(url.toEncoded() + '\n');
  return socket.waitForBytesWritten(kWaitMs) ? HandOver::Taken : HandOver::NoApp;
}

UrlForwarding::UrlForwarding(std::function<void(const QUrl&)> open, QObject* parent)
    : QObject(parent),
      open_(std::move(open)),
      server_(new QLocalServer(this)),
      path_(serverPath(&error_)) {
  if (error_.isEmpty()) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // What is left there is a dead run's, or a stranger's in our own folder: ours to replace.
    QLocalServer::removeServer(path_);
    if (!server_->listen(path_)) error_ = server_->errorString();
  }
  if (!error_.isEmpty()) {
    DLOG("no hand-over at %s: %s", qPrintable(path_), qPrintable(error_));
    return;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) take(socket);
  });
}

void UrlForwarding::take(QLocalSocket* socket) {
  const auto drop = [socket] {
    socket->abort();
    socket->deleteLater();
  };
  if (!peerIsThisUser(socket->socketDescriptor())) {
    DLOG("hand-over from another user refused");
    return drop();
  }
  if (held_ >= kMaxHeld) {
    if (!refusing_) DLOG("hand-over refused: %d connections are held already", held_);
    refusing_ = true;
    return drop();
  }
  ++held_;
  connect(socket, &QObject::destroyed, this, [this] {
    --held_;
    refusing_ = false;
  });
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  QTimer::singleShot(lineWaitMs_, socket, [drop, ms = lineWaitMs_] {
    DLOG("hand-over connection dropped: held for %d ms", ms);
    drop();
  });
  // A line is held until its end comes, and never more than one line's worth.
  socket->setReadBufferSize(kLineLimit);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket, drop] {
    while (socket->canReadLine()) open_(QUrl::fromEncoded(socket->readLine().trimmed()));
    if (socket->bytesAvailable() >= kLineLimit) {
      DLOG("hand-over refused: a line longer than %lld bytes", kLineLimit);
      drop();
    }
  });
}
