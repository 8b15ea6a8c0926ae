/*
 * Builds paths inside the recordings folder under the user's documents and looks up what is there.
 * Asking for a new recording's path creates the folder when needed; the two lookups answer with
 * nothing when the folder or the file is missing.
 */
#include "media/file_path_manager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "platform/dlog.h"
#include "platform/own_files.h"
#include "platform/paths.h"

namespace media {

QString FilePathManager::recordingsFolder() {
  return QDir(platform::Paths::documents()).filePath(QStringLiteral("recVideo"));
}

QString FilePathManager::getLocalRecordVideoPath() {
  const QString folder = recordingsFolder();
  if (!QDir(folder).exists()) {
    const bool ret = platform::OwnFiles::makeFolder(folder);
    DLOG("ret = %d, error %s", ret ? 1 : 0, ret ? "(null)" : "cannot create the folder");
  }
  // Rounds to the nearest second, not down: 1700000000500 ms gives 1700000001. The format below
  // prints it without decimals.
  const double seconds = std::round(QDateTime::currentMSecsSinceEpoch() / 1000.0);
  const QString stem = QString::asprintf("%.f", seconds);
  QDir dir(folder);
  QString name = stem + QStringLiteral(".mp4");
  // If 1700000001.mp4 exists, this tries 1700000001_1.mp4, then 1700000001_2.mp4, until a name is
  // free.
  for (int n = 1; dir.exists(name); ++n) name = QStringLiteral("%1_%2.mp4").arg(stem).arg(n);
  return dir.filePath(name);
}

std::optional<QStringList> FilePathManager::getLocalRecVideoFileNames() {
  QDir dir(recordingsFolder());
  if (!dir.exists()) return std::nullopt;
  return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

std::optional<QString> FilePathManager::getRECVideoPathWithFileName(const QString& name) {
  const QString path = QDir(recordingsFolder()).filePath(name);
  if (!QFileInfo::exists(path)) return std::nullopt;
  return path;
}

}  // namespace media
