/*
 * Writes a picture as a PNG into the album folder, under a name no existing file has, and
 * remembers its path. If the folder or the file cannot be made, an alert goes up on the current
 * screen instead.
 */
#include "live/photos_manager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "platform/dlog.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/view_controller.h"

namespace live {

PhotosManager& PhotosManager::shareManager() {
  static PhotosManager manager;
  return manager;
}

QString PhotosManager::albumPath() {
  return QDir(platform::Paths::pictures()).filePath(QStringLiteral("Porchlight"));
}

void PhotosManager::saveImage(const QImage& image) {
  if (image.isNull()) return;
  const QDir album(albumPath());
  // mkpath also succeeds when the folder already exists, so this runs before each save.
  if (!album.mkpath(".")) {
    showDenied();
    return;
  }
  // Named by the time taken; two in the same millisecond get a count.
  const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
  // With stamp 1700000000000 the names tried are 1700000000000.png, then 1700000000000-1.png, then
  // 1700000000000-2.png.
  QString path = album.filePath(stamp + ".png");
  for (int n = 1; QFile::exists(path); ++n)
    path = album.filePath(QString("%1-%2.png").arg(stamp).arg(n));
  if (!image.save(path, "PNG")) {
    DLOG("could not save the picture to %s", qPrintable(path));
    showDenied();
    return;
  }
  // Set only after a successful write, so a failed save leaves the earlier path in place.
  lastSaved_ = path;
}

void PhotosManager::showDenied() {
  ui::ViewController* screen = ui::currentViewController();
  // With no screen to present on, the user is not told.
  if (!screen) return;
  auto alert = ui::AlertController::alertControllerWithTitle(
      platform::Strings::get("HistoryViewLanguage48"),
      platform::Strings::get("HistoryViewLanguage49"));
  alert->addAction(
      {platform::Strings::get("ConfigViewLanguage1"), ui::AlertAction::Style::Default, {}});
  screen->presentViewController(alert, true);
}

}  // namespace live
