#include "platform/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {
namespace {

QString ensure(const QString& path) {
  QDir().mkpath(path);
  return path;
}

QString underHome(const char* sub, QStandardPaths::StandardLocation fallback) {
  const QString home = qEnvironmentVariable("PORCHLIGHT_HOME");
  if (!home.isEmpty()) return ensure(QDir(home).filePath(QString::fromLatin1(sub)));
  QString path = QStandardPaths::writableLocation(fallback);
  if (path.isEmpty()) path = QDir::home().filePath(QStringLiteral(".porchlight/") + sub);
  return ensure(path);
}

}  // namespace

QString Paths::documents() { return underHome("Documents", QStandardPaths::AppDataLocation); }
QString Paths::caches() { return underHome("Caches", QStandardPaths::CacheLocation); }
QString Paths::pictures() { return underHome("Pictures", QStandardPaths::PicturesLocation); }
QString Paths::videos() { return underHome("Videos", QStandardPaths::MoviesLocation); }
QString Paths::config() { return underHome("Config", QStandardPaths::AppConfigLocation); }

}  // namespace platform
