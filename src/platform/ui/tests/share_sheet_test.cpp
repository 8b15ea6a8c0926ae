// The share sheet on a desktop whose file manager is a fake on a private bus, the session bus
// of this process.
#include "platform/share_sheet.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <mutex>
#include <optional>

#include "platform/paths.h"
#include "platform/testing/wait.h"
#include "private_bus.h"

namespace platform {
namespace {

using testing::FakeService;
using testing::PrivateBus;
using testing::waitUntil;

// The file manager's ShowItems: what it was asked to show; the replies wait for the test while
// it holds them.
class FakeFileManager : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  // Returning false leaves a call unhandled, while true promises a reply from here. That reply may
  // come much later, so the message is queued even when it is answered at once.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "ShowItems") return false;
    std::lock_guard lock(mutex_);
    shown_ << message.arguments().value(0).toStringList();
    held_.push_back({message, connection});
    if (!holding_) answer();
    return true;
  }
  // Releasing the hold answers the whole backlog; calls that arrive afterwards get their reply
  // straight away.
  void hold(bool holding) {
    std::lock_guard lock(mutex_);
    holding_ = holding;
    if (!holding_) answer();
  }
  QStringList shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  // Callers already hold mutex_, which is not recursive, so this must not lock it again. Clearing
  // the list keeps a call from being answered twice.
  void answer() {
    for (auto& [message, connection] : held_) connection.send(message.createReply());
    held_.clear();
  }

  mutable std::mutex mutex_;
  bool holding_ = false;
  QStringList shown_;
  // Each call is kept with the connection it came in on, since the reply has to go back the same
  // way.
  std::vector<std::pair<QDBusMessage, QDBusConnection>> held_;
};

// A view that draws whenever it can, counting.
class Canvas : public QWidget {
 public:
  Canvas() {
    resize(200, 120);
    // update() only queues a paint for the event loop, so paints stops growing as soon as
    // something blocks this thread.
    connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    tick_.start(16);
  }
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter(this).fillRect(rect(), paints % 2 ? Qt::white : Qt::gray);
  }

 private:
  QTimer tick_;
};

// One bus for the process: Qt keeps the session bus it first connected to.
struct Desktop {
  Desktop() : bus(qEnvironmentVariable("PORCHLIGHT_HOME")) {
    // The address has to be in the environment before anything in the process first asks Qt for
    // the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    service.emplace(bus, "file-manager", "org.freedesktop.FileManager1");
    served = service->serve("/org/freedesktop/FileManager1", &fileManager);
  }
  PrivateBus bus;
  FakeFileManager fileManager;
  // Optional because it can only be built in the constructor body, once the bus is up and its
  // address is set.
  std::optional<FakeService> service;
  bool served = false;
};

Desktop& desktop() {
  // Built on first use, shared by the tests and never deleted, so the log of shown items carries
  // over from one test to the next.
  static auto* d = new Desktop;
  return *d;
}

struct Outcome {
  // Empty until the completion runs, which tells "not called yet" from "called with false".
  std::optional<bool> done;
  QString activity;
};

// The lambda owns a share of the outcome, so a completion that arrives after a test has bailed out
// still writes to live memory.
ShareSheet::Completion recordInto(std::shared_ptr<Outcome> outcome) {
  return [outcome](bool done, const QString& activity) {
    outcome->done = done;
    outcome->activity = activity;
  };
}

QString writeFile(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
  return path;
}

TEST(ShareSheetOnADesktop, TheWindowKeepsDrawingWhileTheFileManagerTakesItsTime) {
  auto& d = desktop();
  ASSERT_TRUE(d.bus.isRunning() && d.served);
  const QString file = writeFile(QDir(Paths::documents()).filePath("clip.mp4"));
  Canvas canvas;
  canvas.show();
  ASSERT_TRUE(waitUntil([&] { return canvas.paints > 0; }));
  // Held before sharing; otherwise the reply could go out at once and the check for a missing
  // outcome would prove nothing.
  d.fileManager.hold(true);
  auto outcome = std::make_shared<Outcome>();
  // The ShareSheet is a temporary, gone at the end of this statement while the reply is still
  // held, so the pending share must outlive it.
  ShareSheet().share(file, ShareSheet::kOpenFolder, recordInto(outcome));
  ASSERT_TRUE(waitUntil([&] { return d.fileManager.shown().size() == 1; }));
  // With 5 paints counted here, the wait below needs 8, all drawn while the reply is outstanding.
  const int painted = canvas.paints;
  ASSERT_TRUE(waitUntil([&] { return canvas.paints >= painted + 3; }));
  EXPECT_FALSE(outcome->done) << "the file manager has not answered yet";
  d.fileManager.hold(false);
  ASSERT_TRUE(waitUntil([&] { return outcome->done.has_value(); }));
  EXPECT_TRUE(*outcome->done);
  EXPECT_EQ(outcome->activity, ShareSheet::kOpenFolder);
  // Compares the whole log, so no earlier share may have run in this process.
  EXPECT_EQ(d.fileManager.shown(), QStringList{QUrl::fromLocalFile(file).toString()});
}

// A shared picture is a file in the cache folder, and those of earlier shares go once a day old.
TEST(ShareSheetOnADesktop, SharedPicturesLiveInTheCacheForADay) {
  auto& d = desktop();
  ASSERT_TRUE(d.bus.isRunning() && d.served);
  const QDir shared(QDir(Paths::caches()).filePath("Shared"));
  const QString old = writeFile(shared.filePath("old.png"));
  const QString recent = writeFile(shared.filePath("recent.png"));
  // Backdates a file: 25 hours becomes 90000 seconds before now. ReadWrite opens it without
  // truncating, and setFileTime needs it open.
  const auto age = [](const QString& path, qint64 hours) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-hours * 3600),
                            QFileDevice::FileModificationTime);
  };
  // 25 and 23 hours sit on either side of the one-day limit.
  ASSERT_TRUE(age(old, 25));
  ASSERT_TRUE(age(recent, 23));
  const size_t shownBefore = d.fileManager.shown().size();

  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  auto outcome = std::make_shared<Outcome>();
  ShareSheet().shareImage(picture, ShareSheet::kOpenFolder, recordInto(outcome));
  ASSERT_TRUE(waitUntil([&] { return outcome->done.has_value(); }));
  EXPECT_TRUE(*outcome->done);
  ASSERT_EQ(d.fileManager.shown().size(), shownBefore + 1);
  const QString written = QUrl(d.fileManager.shown().back()).toLocalFile();
  EXPECT_EQ(QFileInfo(written).absolutePath(), shared.absolutePath());
  // QImage equality also compares formats, and a loaded file may come back in another one, hence
  // the conversion.
  EXPECT_EQ(QImage(written).convertToFormat(QImage::Format_RGB32), picture);
  EXPECT_FALSE(QFile::exists(old));
  EXPECT_TRUE(QFile::exists(recent));
  EXPECT_FALSE(QDir(QDir(Paths::documents()).filePath("Shared")).exists());
}

}  // namespace
}  // namespace platform
