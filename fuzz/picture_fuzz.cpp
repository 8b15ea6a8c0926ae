// Pictures come from a peer: downloaded from the address a device or an event names, or read
// back from the disk caches that keep what was downloaded or made. Each input is one picture's
// bytes, loaded by the picture loader from its disk cache and from a server on loopback, and read
// back by the image cache from its folder. A picture that decodes from the disk cache is the one
// the download gives.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstddef>
#include <cstdint>

#include "fuzz_application.h"
#include "image_cache/pok_image_cache.h"
#include "platform/web_image_manager.h"

namespace {

// Below libFuzzer's -timeout in scripts/run-fuzzers.sh: a load that never ends is this
// program's finding, with its own message.
constexpr int kWaitMs = 3000;

// Answers every GET with the picture, whatever it asks for.
class PictureServer {
 public:
  PictureServer() {
    if (!server_.listen(QHostAddress::LocalHost)) __builtin_trap();
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          request_ += socket->readAll();
          if (!request_.contains("\r\n\r\n")) return;
          request_.clear();
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n");
          socket->write("Content-Length: " + QByteArray::number(picture.size()) + "\r\n\r\n");
          socket->write(picture);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QUrl url(const char* name) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(name));
  }

  QByteArray picture;

 private:
  QTcpServer server_;
  QByteArray request_;
};

struct Pictures {
  QTemporaryDir folder;
  PictureServer server;
  platform::WebImageManager loader{QDir(folder.path()).filePath("web")};
  PokImageCache cache{QDir(folder.path()).filePath("cache")};
};

Pictures& pictures() {
  static Pictures* made = [] {
    startApplication<QGuiApplication>("picture_fuzz");
    return new Pictures;
  }();
  return *made;
}

bool write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Loads both addresses at once; each completion runs exactly once.
std::pair<QImage, QImage> load(platform::WebImageManager& loader, const QUrl& cached,
                               const QUrl& downloaded) {
  QEventLoop loop;
  int cachedCalls = 0, downloadedCalls = 0;
  std::pair<QImage, QImage> images;
  auto done = [&] {
    if (cachedCalls && downloadedCalls) loop.quit();
  };
  loader.loadImage(cached, platform::WebImageManager::RetryFailed, [&](const QImage& image) {
    images.first = image;
    ++cachedCalls;
    done();
  });
  loader.loadImage(downloaded, platform::WebImageManager::RetryFailed, [&](const QImage& image) {
    images.second = image;
    ++downloadedCalls;
    done();
  });
  QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
  if (!cachedCalls || !downloadedCalls) loop.exec();
  QCoreApplication::processEvents();
  if (cachedCalls != 1 || downloadedCalls != 1) __builtin_trap();
  return images;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& p = pictures();
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  p.server.picture = bytes;
  const QUrl cached = p.server.url("cached.png");
  const QUrl downloaded = p.server.url("downloaded.png");
  p.loader.clearMemory();
  if (!write(p.loader.diskPathFor(cached), bytes)) __builtin_trap();
  QFile::remove(p.loader.diskPathFor(downloaded));
  const auto [fromDisk, fromServer] = load(p.loader, cached, downloaded);
  if (fromDisk.isNull() != fromServer.isNull() || fromDisk.size() != fromServer.size())
    __builtin_trap();

  const QString key = QStringLiteral("snapshot");
  p.cache.removeImageForKey(key);
  p.cache.flush();
  if (!write(p.cache.diskCachePathWithKey(key), bytes)) __builtin_trap();
  const QImage kept = p.cache.imageFromDiskCacheForKey(key);
  volatile qsizetype touched = kept.isNull() ? 0 : kept.sizeInBytes();
  (void)touched;
  return 0;
}
