/*
 * Resolves each of the app's folders to a path and creates it on the way, so each call touches the
 * disk.
 */
#include "platform/paths.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/own_files.h"

namespace platform {
namespace {

// The user's own folders (pictures, videos) keep the mode they have or get.
QString ensure(const QString& path, bool own) {
  if (own)
    OwnFiles::makeFolder(path);
  else
    QDir().mkpath(path);
  // Returned even when the folder could not be made; the caller finds out on first use.
  return path;
}

QString underHome(const char* sub, QStandardPaths::StandardLocation fallback, bool own) {
  // Read on each call. With PORCHLIGHT_HOME=/tmp/demo, "Caches" gives /tmp/demo/Caches and the
  // fallback location is not consulted.
  const QString home = qEnvironmentVariable("PORCHLIGHT_HOME");
  if (!home.isEmpty()) return ensure(QDir(home).filePath(QString::fromLatin1(sub)), own);
  QString path = QStandardPaths::writableLocation(fallback);
  // Used when Qt knows no such location: "Config" becomes .porchlight/Config in the home folder.
  if (path.isEmpty()) path = QDir::home().filePath(QStringLiteral(".porchlight/") + sub);
  return ensure(path, own);
}

}  // namespace

QString Paths::documents() { return underHome("Documents", QStandardPaths::AppDataLocation, true); }
QString Paths::caches() { return underHome("Caches", QStandardPaths::CacheLocation, true); }
QString Paths::pictures() { return underHome("Pictures", QStandardPaths::PicturesLocation, false); }
QString Paths::videos() { return underHome("Videos", QStandardPaths::MoviesLocation, false); }
QString Paths::config() { return underHome("Config", QStandardPaths::AppConfigLocation, true); }

}  // namespace platform
