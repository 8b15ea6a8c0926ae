/*
 * Stores a QVariant in a file through QDataStream, reads it back and removes it. Those three steps
 * build the file's path with the same function, so an object is found again under the key and
 * folder it was written with. Nothing is held in memory between calls, and failure comes back in
 * the return value.
 */
#include "qv_local_archiver_manager.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "platform/dlog.h"
#include "platform/paths.h"

namespace devices {

QvLocalArchiverManager& QvLocalArchiverManager::shareManager() {
  static QvLocalArchiverManager manager;
  return manager;
}

QString QvLocalArchiverManager::getArchiverPathWithKey(const QString& key,
                                                       const QString& folder) const {
  QString path = platform::Paths::documents();
  if (!folder.isEmpty()) path = QDir(path).filePath(folder);
  QDir().mkpath(path);
  // Both places are filled in one pass, so a "%2" inside the path is not taken for the key's
  // place.
  return QStringLiteral("%1/%2.archiver").arg(path, key);
}

bool QvLocalArchiverManager::archiver(const QVariant& object, const QString& key,
                                      const QString& folder) {
  // QSaveFile writes beside the target and replaces it in commit(), so a failed write leaves the
  // earlier object readable.
  QSaveFile file(getArchiverPathWithKey(key, folder));
  if (!file.open(QIODevice::WriteOnly)) return false;
  QDataStream out(&file);
  out << object;
  return out.status() == QDataStream::Ok && file.commit();
}

std::optional<QVariant> QvLocalArchiverManager::unArchiverWithKey(const QString& key,
                                                                  const QString& folder) const {
  QFile file(getArchiverPathWithKey(key, folder));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QDataStream in(&file);
  QVariant object;
  in >> object;
  if (in.status() != QDataStream::Ok) return std::nullopt;
  return object;
}

bool QvLocalArchiverManager::deleteArchiverWithKey(const QString& key, const QString& folder) {
  QFile file(getArchiverPathWithKey(key, folder));
  if (!file.exists()) return true;
  if (!file.remove()) {
    DLOG("error %s", qPrintable(file.errorString()));
    return false;
  }
  return true;
}

}  // namespace devices
