#include "platform/web_image_loader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devices/device_table_view_cell.h"
#include "local_world.h"
#include "platform/config.h"
#include "platform/testing/rerun_in_child.h"
#include "platform/testing/wait.h"
#include "platform/ui/image_view.h"

namespace platform {
namespace {

using testing::quietFor;
using testing::waitUntil;

// Pictures served by the simulated cloud over HTTPS.
class WebImages : public ::testing::Test {
 protected:
  void SetUp() override { manager_ = std::make_unique<WebImageManager>(dir_.filePath("images")); }

  QUrl picture(const std::string& uid) {
    return QUrl(QString::fromStdString(
        "https://127.0.0.1:" + std::to_string(world_->cloud().port()) + "/images/" + uid + ".png"));
  }
  int downloads() {
    int n = 0;
    for (const auto& r : world_->cloud().requests()) n += r.path.starts_with("/images/");
    return n;
  }

  QTemporaryDir dir_;
  devsim::LocalWorld world_;
  std::unique_ptr<WebImageManager> manager_;
};

TEST_F(WebImages, DownloadsOnceThenMemoryThenDisk) {
  const QUrl url = picture("PLCAM000000000000001");
  QImage shown;
  WebImageLoader loader(*manager_);
  loader.setImageWithURL(url, [&](const QImage& image) { shown = image; });
  ASSERT_TRUE(waitUntil([&] { return !shown.isNull(); }, 20000));
  EXPECT_EQ(shown.size(), QSize(320, 240));
  EXPECT_EQ(downloads(), 1);

  QImage again;
  loader.setImageWithURL(url, [&](const QImage& image) { again = image; });
  EXPECT_FALSE(again.isNull());  // from memory, before the call returns

  manager_->clearMemory();
  QImage fromDisk;
  loader.setImageWithURL(url, [&](const QImage& image) { fromDisk = image; });
  ASSERT_TRUE(waitUntil([&] { return !fromDisk.isNull(); }, 20000));
  EXPECT_EQ(downloads(), 1);
  EXPECT_TRUE(QFile::exists(manager_->diskPathFor(url)));
  EXPECT_EQ(QFile::permissions(manager_->diskPathFor(url)) & 0x0077, 0) << "the user's alone";
}

TEST_F(WebImages, ReusedViewShowsOnlyItsNewPicture) {
  world_->cloud().setDelay("GET", "/images/{name}", 300);
  std::vector<QUrl> shownFor;
  WebImageLoader loader(*manager_);
  const QUrl first = picture("PLCAM000000000000001");
  const QUrl second = picture("PLLOCK00000000000001");
  loader.setImageWithURL(first, [&](const QImage&) { shownFor.push_back(first); });
  loader.setImageWithURL(second, [&](const QImage&) { shownFor.push_back(second); });
  ASSERT_TRUE(waitUntil([&] { return !shownFor.empty(); }, 20000));
  quietFor(900);  // 3x the 300 ms the cloud holds each picture
  EXPECT_EQ(shownFor, std::vector<QUrl>{second});
}

TEST_F(WebImages, FailedUrlIsAskedAgainOnlyWhenRetrying) {
  const QUrl missing = picture("PLNOPICTURE000000001");
  WebImageLoader loader(*manager_);
  int answers = 0;
  QImage last;
  auto show = [&](const QImage& image) {
    ++answers;
    last = image;
  };
  loader.setImageWithURL(missing, show);
  ASSERT_TRUE(waitUntil([&] { return answers == 1; }, 20000));
  EXPECT_TRUE(last.isNull());
  loader.setImageWithURL(missing, show);
  ASSERT_TRUE(waitUntil([&] { return answers == 2; }, 20000));
  EXPECT_EQ(downloads(), 1);
  loader.setImageWithURL(missing, show, WebImageManager::RetryFailed);
  ASSERT_TRUE(waitUntil([&] { return answers == 3; }, 20000));
  EXPECT_EQ(downloads(), 2);
}

// A loopback HTTP server whose every answer is `total` bytes of would-be picture, written only as
// the socket drains, so that it never holds them itself.
class FloodServer {
 public:
  FloodServer(qint64 total, bool declared) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this, total, declared] {
      QTcpSocket* socket = server_.nextPendingConnection();
      auto more = [this, socket, total] {
        if (socket->bytesToWrite() > 0) return;
        if (written_ >= total) return socket->disconnectFromHost();
        written_ += socket->write(QByteArray(std::min<qint64>(64 << 10, total - written_), 'P'));
      };
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, total, declared, more] {
        socket->readAll();
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n";
        if (declared) head += "Content-Length: " + QByteArray::number(total) + "\r\n";
        socket->write(head + "\r\n");
        more();
      });
      QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
      QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { closed_ = true; });
    });
  }
  QUrl url(const char* name) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2.png").arg(server_.serverPort()).arg(name));
  }
  qint64 written() const { return written_; }
  bool closed() const { return closed_; }

 private:
  QTcpServer server_;
  qint64 written_ = 0;
  bool closed_ = false;
};

// Loads `url` and waits for its answer.
QImage loadOnce(WebImageManager& manager, const QUrl& url) {
  bool answered = false;
  QImage shown;
  WebImageLoader loader(manager);
  loader.setImageWithURL(url, [&](const QImage& image) {
    answered = true;
    shown = image;
  });
  EXPECT_TRUE(waitUntil([&] { return answered; }));
  return shown;
}

constexpr qint64 kHostileBytes = qint64(300) << 20;

TEST_F(WebImages, APicturePastItsSizeIsRefusedWhileItArrives) {
  for (const bool declared : {true, false}) {
    SCOPED_TRACE(declared ? "size declared" : "size not declared");
    FloodServer flood(kHostileBytes, declared);
    EXPECT_TRUE(loadOnce(*manager_, flood.url("flood")).isNull());
    ASSERT_TRUE(waitUntil([&] { return flood.closed(); }));
    // What the sockets' buffers held beyond the limit, far from the whole.
    EXPECT_LT(flood.written(), kHostileBytes / 8);
    EXPECT_FALSE(QFile::exists(manager_->diskPathFor(flood.url("flood"))));
  }
}

// A loopback HTTP server to which every picture is missing: a 404 whose page declares more than
// a picture may be, then nothing more while the connection stays open.
class MissingPictureServer {
 public:
  MissingPictureServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          socket->readAll();
          socket->write(
              "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n"
              "Content-Length: " +
              QByteArray::number(WebImageManager::kPictureLimit + 1) + "\r\n\r\nno picture");
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QUrl url(int picture, int ask) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2-%3.png")
                    .arg(server_.serverPort())
                    .arg(picture)
                    .arg(ask));
  }

 private:
  QTcpServer server_;
};

// Many pictures missing at once, each given up as its answer begins while Qt's HTTP thread still
// holds its side of the request and lets go of it: every picture ends without one, and nothing
// the download left with its reply goes on Qt's thread (the thread sanitizer's run sees to it).
TEST_F(WebImages, ManyMissingPicturesGivenUpAsTheyArriveEachEndWithoutOne) {
  constexpr int kPictures = 24;
  constexpr int kAsks = 100;
  MissingPictureServer server;
  std::vector<std::unique_ptr<WebImageLoader>> loaders;
  for (int i = 0; i < kPictures; ++i)
    loaders.push_back(std::make_unique<WebImageLoader>(*manager_));
  for (int ask = 0; ask < kAsks; ++ask) {
    int answers = 0;
    for (int i = 0; i < kPictures; ++i) {
      loaders[i]->setImageWithURL(server.url(i, ask), [&answers](const QImage& image) {
        ++answers;
        EXPECT_TRUE(image.isNull());
      });
    }
    ASSERT_TRUE(waitUntil([&] { return answers == kPictures; }));
  }
}

TEST_F(WebImages, APictureThatTricklesOrFallsSilentEndsInItsTime) {
  QTcpServer silent;  // takes the connection and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  // One byte every 50 ms: never silent for the 5 s allowed, never done within the total.
  world_->cloud().setTrickle("GET", "/images/{name}", 50);
  struct Case {
    const char* name;
    QUrl url;
    const char* silenceMs;
    const char* totalMs;
  };
  const Case cases[] = {
      {"trickles", picture("PLCAM000000000000001"), "5000", "500"},
      {"falls silent", QUrl(QStringLiteral("http://127.0.0.1:%1/p.png").arg(silent.serverPort())),
       "300", "60000"},
  };
  const ConfigValues before = Config::get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigValues shortLimits = before;
    shortLimits.extra["http.silenceTimeoutMs"] = c.silenceMs;
    shortLimits.extra["http.totalTimeoutMs"] = c.totalMs;
    Config::set(shortLimits);
    EXPECT_TRUE(loadOnce(*manager_, c.url).isNull());
    Config::set(before);
  }
}

// Resident memory in KiB, as the kernel counts it.
qint64 residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  return -1;
}

// Whether this run counts resident memory as a release build's allocator keeps it. The address
// sanitizer holds back what is freed, so that every byte a download ever held would count: under
// it the case runs itself again with nothing held back, and this run counts nothing.
bool residentMemoryCounts() {
#if defined(__SANITIZE_ADDRESS__)
  const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
  if (!asan.contains("quarantine_size_mb=0")) {
    platform::testing::rerunCurrentTestWith(
        {{"ASAN_OPTIONS", asan + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"}});
    return false;
  }
#endif
  return true;
}

TEST_F(WebImages, AHostilePictureLeavesMemoryAsItWas) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer's shadow of every byte touched counts as resident";
#endif
  if (!residentMemoryCounts()) return;
  // Everything a download makes once (TLS, Qt's HTTP thread) is made before the first count.
  EXPECT_FALSE(loadOnce(*manager_, picture("PLCAM000000000000001")).isNull());
  FloodServer warmUp(1 << 20, false);
  EXPECT_TRUE(loadOnce(*manager_, warmUp.url("warm-up")).isNull());
  const qint64 before = residentKiB();
  ASSERT_GT(before, 0);
  FloodServer flood(kHostileBytes, false);
  EXPECT_TRUE(loadOnce(*manager_, flood.url("flood")).isNull());
  ASSERT_TRUE(waitUntil([&] { return flood.closed(); }));
  EXPECT_LT(residentKiB() - before, 20 << 10);
}

// A loopback HTTP server of pictures by name; any other name is missing.
class PictureServer {
 public:
  explicit PictureServer(std::map<QString, QByteArray> pictures) : pictures_(std::move(pictures)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray path = socket->readAll().split(' ').value(1);
          const auto it = pictures_.find(QString::fromLatin1(path.mid(1)));
          const QByteArray body = it == pictures_.end() ? QByteArray("no picture") : it->second;
          socket->write((it == pictures_.end() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                        QByteArray("\r\nContent-Type: image/png\r\nContent-Length: ") +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QUrl url(const QString& name) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(name));
  }

 private:
  std::map<QString, QByteArray> pictures_;
  QTcpServer server_;
};

// A PNG of one colour that declares `size`: a few kilobytes, whatever the size.
QByteArray pngOf(QSize size) {
  QImage image(size, QImage::Format_Mono);
  image.fill(0);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return buffer.data();
}

TEST_F(WebImages, APictureIsDecodedNoLargerThanTheScreenAndRefusedPastThePixelBudget) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  const QSize shown = (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
  const QSize large = shown * 2;
  const QSize past(5600, 5600);
  ASSERT_GT(qint64(past.width()) * past.height(), WebImageManager::kPixelBudget);
  ASSERT_LE(qint64(large.width()) * large.height(), WebImageManager::kPixelBudget);
  PictureServer server(
      {{"small.png", pngOf({320, 240})}, {"large.png", pngOf(large)}, {"past.png", pngOf(past)}});
  EXPECT_EQ(loadOnce(*manager_, server.url("small.png")).size(), QSize(320, 240));
  EXPECT_EQ(loadOnce(*manager_, server.url("large.png")).size(), shown) << "covers the screen";
  EXPECT_TRUE(loadOnce(*manager_, server.url("past.png")).isNull());
  EXPECT_FALSE(QFile::exists(manager_->diskPathFor(server.url("past.png"))));
}

// A picture with a text chunk after its data that declares 1.2 GB in a few bytes: the text is
// not read (Qt lifts libpng's limits, and reading it took that much memory to refuse the
// picture), and the picture shows.
TEST_F(WebImages, APictureIsReadOnlyAsFarAsItsDrawingChunksAndItsOwnBytesGo) {
  const QByteArray plain = pngOf({32, 24});
  const QByteArray end = plain.right(12);
  ASSERT_EQ(end.mid(4, 4), "IEND");
  const QByteArray lying =
      plain.chopped(12) + QByteArray::fromHex("4b000025") + "tEXtComment: a few bytes" + end;
  PictureServer server({{"lying.png", lying}});
  EXPECT_EQ(loadOnce(*manager_, server.url("lying.png")).size(), QSize(32, 24));
}

// Six devices whose pictures are a few kilobytes of PNG declaring 5600 x 5600 pixels: their rows
// show the placeholder, and what the pictures would have held as the rows live never arrives.
TEST_F(WebImages, SixDevicePicturesDeclaringHugeSizesLeaveMemoryAsItWas) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer's shadow of every byte touched counts as resident";
#endif
  if (!residentMemoryCounts()) return;
  constexpr int kRows = 6;
  std::map<QString, QByteArray> pictures{{"small.png", pngOf({320, 240})}};
  for (int i = 0; i < kRows; ++i)
    pictures[QStringLiteral("huge-%1.png").arg(i)] = pngOf({5600, 5600});
  PictureServer server(std::move(pictures));
  const auto showIn = [&](devices::DeviceTableViewCell& row, const QString& name) {
    auto model = std::make_shared<devices::DeviceModel>();
    model->img = server.url(name).toString();
    row.refreshUIWithModel(model, 0);
  };
  // What a row and a download make once is made before the first count.
  {
    devices::DeviceTableViewCell row;
    showIn(row, "small.png");
    ASSERT_TRUE(waitUntil([&] { return !row.thumbImageView()->image().isNull(); }));
  }
  const qint64 before = residentKiB();
  ASSERT_GT(before, 0);
  std::vector<std::unique_ptr<devices::DeviceTableViewCell>> rows;
  for (int i = 0; i < kRows; ++i) {
    rows.push_back(std::make_unique<devices::DeviceTableViewCell>());
    showIn(*rows.back(), QStringLiteral("huge-%1.png").arg(i));
  }
  ASSERT_TRUE(waitUntil([&] {
    return std::all_of(rows.begin(), rows.end(),
                       [](const auto& row) { return !row->thumbImageView()->image().isNull(); });
  }));
  EXPECT_LT(residentKiB() - before, 40 << 10);
  for (const auto& row : rows) {
    EXPECT_EQ(row->thumbImageView()->image(),
              ui::Image::named(devices::DeviceTableViewCell::kNoPicture));
  }
}

TEST_F(WebImages, ADeviceRowShowsAPlaceholderWhereItsPictureCouldNotBeHad) {
  FloodServer flood(kHostileBytes, true);
  devices::DeviceTableViewCell row;
  auto model = std::make_shared<devices::DeviceModel>();
  model->img = flood.url("row").toString();
  row.refreshUIWithModel(model, 0);
  EXPECT_TRUE(row.thumbImageView()->image().isNull()) << "no placeholder while it loads";
  ASSERT_TRUE(waitUntil([&] { return !row.thumbImageView()->image().isNull(); }));
  EXPECT_EQ(row.thumbImageView()->image(),
            ui::Image::named(devices::DeviceTableViewCell::kNoPicture));
}

TEST_F(WebImages, CancelledLoadNeverAnswers) {
  world_->cloud().setDelay("GET", "/images/{name}", 200);
  bool answered = false;
  {
    WebImageLoader loader(*manager_);
    loader.setImageWithURL(picture("PLCAM000000000000001"),
                           [&](const QImage&) { answered = true; });
  }
  quietFor(600);  // 3x the 200 ms the cloud holds the picture
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace platform
