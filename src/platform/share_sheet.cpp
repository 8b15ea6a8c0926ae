#include "platform/share_sheet.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <mutex>

#include "platform/dlog.h"
#include "platform/main_queue.h"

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

}  // namespace platform
