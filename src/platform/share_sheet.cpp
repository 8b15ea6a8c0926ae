/*
 * Shares a file or picture either through the clipboard or by having the file manager show it over
 * D-Bus, with opening the folder as fallback. Outcomes go through a `report` lambda, which posts
 * the completion to the main queue. shareImage() copies a picture itself; for another activity it
 * writes a PNG and passes its path to share().
 */
#include "platform/share_sheet.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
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
#include "platform/own_files.h"
#include "platform/paths.h"

namespace platform {

namespace {

// Guards `replacement`, which is null while the system sheet is in use.
std::mutex sheetMutex;
std::shared_ptr<ShareSheet> replacement;

constexpr int kFileManagerTimeoutMs = 3000;
constexpr qint64 kSharedPictureLifeSecs = 24 * 60 * 60;

// Main thread. Asks the file manager to show the file; `shown` hears whether it did. The window
// keeps drawing meanwhile: the file manager may take seconds to start.
void showInFileManager(const QString& filePath, std::function<void(bool shown)> shown) {
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return shown(false);
  auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                             "/org/freedesktop/FileManager1",
                                             "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{QUrl::fromLocalFile(filePath).toString()} << QString();
  // The call returns at once. The watcher has no parent, so it must delete itself in the handler;
  // a timeout arrives there as an error too, and so leads to the fallback.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                   [shown = std::move(shown)](QDBusPendingCallWatcher* done) {
                     done->deleteLater();
                     shown(!done->isError());
                   });
}

// The folder of the pictures shared as files.
QDir sharedPicturesFolder() { return QDir(QDir(Paths::caches()).filePath("Shared")); }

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
  // Captures by value, because the file manager's answer can come long after share() has returned.
  auto report = [filePath, activity, completion](bool done) {
    DLOG("share %s by %s: %d", qPrintable(filePath), qPrintable(activity), done ? 1 : 0);
    if (completion) MainQueue::async([completion, done, activity] { completion(done, activity); });
  };
  if (!QFileInfo::exists(filePath)) return report(false);
  if (activity == kCopyPath) {
    auto* clipboard = QGuiApplication::clipboard();
    if (clipboard) clipboard->setText(filePath);
    return report(clipboard != nullptr);
  }
  if (activity != kOpenFolder) return report(false);
  MainQueue::async([filePath, report] {
    showInFileManager(filePath, [filePath, report](bool shown) {
      // The folder is opened only when `shown` is false: no session bus, an error reply, or no
      // answer within 3000 ms.
      report(shown ||
             QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath())));
    });
  });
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
  removeOldSharedPictures();
  const QDir folder = sharedPicturesFolder();
  // A fresh UUID as the name keeps one share from overwriting a picture that an earlier receiver
  // may still be reading.
  const QString path = folder.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png");
  // A true result from save() is treated as failure here, unlike makeFolder(), where false is.
  if (!OwnFiles::makeFolder(folder.path()) || ImageFile::save(image, path)) {
    DLOG("share picture: cannot write %s", qPrintable(path));
    return report(false);
  }
  // From here share() reports, so the local `report` must not be called as well or the completion
  // would run twice.
  share(path, activity, std::move(completion));
}

// Whoever took a shared picture has had a day to read it.
void ShareSheet::removeOldSharedPictures() {
  // The limit is 86,400 seconds back: at 15:00, a file last modified at 14:59 the day before goes,
  // one from 15:01 stays. A missing folder lists no files.
  const QDateTime oldest = QDateTime::currentDateTime().addSecs(-kSharedPictureLifeSecs);
  for (const QFileInfo& file : sharedPicturesFolder().entryInfoList(QDir::Files))
    if (file.lastModified() < oldest) QFile::remove(file.filePath());
}

}  // namespace platform
