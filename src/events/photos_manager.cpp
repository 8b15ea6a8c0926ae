/*
 * Copies a clip into the album folder under its own file name, creating the folder when needed,
 * and reports the result later through the main queue.
 */
#include "photos_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "live/photos_manager.h"
#include "platform/main_queue.h"

namespace events {

PhotosManager& PhotosManager::shareManager() {
  static PhotosManager manager;
  return manager;
}

void PhotosManager::saveVideo(const QString& filePath) {
  const QString album = live::PhotosManager::albumPath();
  const QString target = QDir(album).filePath(QFileInfo(filePath).fileName());
  bool saved = QDir().mkpath(album) && QFileInfo(filePath).isFile();
  if (saved) {
    // QFile::copy does not overwrite, so an earlier copy of that name goes first.
    QFile::remove(target);
    saved = QFile::copy(filePath, target);
  }
  if (saved) lastSaved_ = target;
  // The delegate is the one set when saving began.
  platform::MainQueue::async([delegate = delegate_, saved] {
    if (auto d = delegate.lock()) d->saveImageWithSuccess(saved);
  });
}

}  // namespace events
