#include "platform/share_sheet.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <QUuid>
#include <mutex>

#include "platform/dlog.h"
#include "platform/image_file.h"
#include "platform/main_queue.h"
#include "platform/paths.h"

namespace platform {

namespace {

std::mutex sheetMutex;
std::shared_ptr<ShareSheet> replacement;

bool showInFileManager(const QString& filePath) {
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                             "/org/freedesktop/FileManager1",
                                             "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{QUrl::fromLocalFile(filePath).toString()} << QString();
  const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

ShareSheet& ShareSheet::shared() {
  static ShareSheet system;
  std::lock_guard lock(sheetMutex);
  return replacement ? *replacement : system;
}

void ShareSheet::setShared(std::shared_ptr<ShareSheet> sheet) {
  std::lock_guard lock(sheetMutex);
  replacement = std::move(sheet);
}

void ShareSheet::share(const QString& filePath, const QString& activity, Completion completion) {
  bool done = false;
  if (!QFileInfo::exists(filePath)) {
    done = false;
  } else if (activity == kCopyPath) {
    if (auto* clipboard = QGuiApplication::clipboard()) {
      clipboard->setText(filePath);
      done = true;
    }
  } else if (activity == kOpenFolder) {
    done = showInFileManager(filePath) ||
           QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
  }
  DLOG("share %s by %s: %d", qPrintable(filePath), qPrintable(activity), done ? 1 : 0);
  if (completion) MainQueue::async([completion, done, activity] { completion(done, activity); });
}

void ShareSheet::shareImage(const QImage& image, const QString& activity, Completion completion) {
  auto report = [completion, activity](bool done) {
    if (completion) MainQueue::async([completion, done, activity] { completion(done, activity); });
  };
  if (image.isNull()) return report(false);
  if (activity == kCopyPath) {
    auto* clipboard = QGuiApplication::clipboard();
    if (clipboard) clipboard->setImage(image);
    return report(clipboard != nullptr);
  }
  const QDir folder(QDir(Paths::documents()).filePath("Shared"));
  const QString path = folder.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png");
  if (!folder.mkpath(".") || ImageFile::save(image, path)) {
    DLOG("share picture: cannot write %s", qPrintable(path));
    return report(false);
  }
  share(path, activity, std::move(completion));
}

}  // namespace platform
