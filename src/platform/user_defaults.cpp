#include "platform/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include "platform/dlog.h"
#include "platform/paths.h"

namespace platform {

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults(
      QDir(Paths::config()).filePath(QStringLiteral("user-defaults.json")));
  return defaults;
}

UserDefaults::UserDefaults(QString filePath) : path_(std::move(filePath)) { load(); }

void UserDefaults::load() {
  values_ = {};
  dirty_ = false;
  QFile file(path_);
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) {
    DLOG("user defaults %s unreadable: %s", qPrintable(path_), qPrintable(file.errorString()));
    return;
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (!doc.isObject()) {
    DLOG("user defaults %s damaged (%s), starting empty", qPrintable(path_),
         qPrintable(error.errorString()));
    return;
  }
  values_ = doc.object();
}

bool UserDefaults::save() {
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) {
    DLOG("user defaults %s not writable: %s", qPrintable(path_), qPrintable(file.errorString()));
    return false;
  }
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(QJsonDocument(values_).toJson(QJsonDocument::Compact));
  if (!file.commit()) {
    DLOG("user defaults %s not saved: %s", qPrintable(path_), qPrintable(file.errorString()));
    return false;
  }
  dirty_ = false;
  return true;
}

QJsonValue UserDefaults::value(const QString& key) const {
  std::lock_guard lock(mutex_);
  return values_.value(key);
}

bool UserDefaults::contains(const QString& key) const {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

QString UserDefaults::string(const QString& key) const {
  const QJsonValue v = value(key);
  if (v.isDouble()) return QString::number(v.toInteger());
  return v.toString();
}

qint64 UserDefaults::integer(const QString& key) const {
  const QJsonValue v = value(key);
  if (v.isString()) return v.toString().toLongLong();
  if (v.isBool()) return v.toBool() ? 1 : 0;
  return v.toInteger();
}

bool UserDefaults::boolean(const QString& key) const {
  const QJsonValue v = value(key);
  if (v.isDouble()) return v.toDouble() != 0;
  if (v.isString())
    return v.toString() == QLatin1String("1") || v.toString() == QLatin1String("true");
  return v.toBool();
}

QVariantMap UserDefaults::dictionary(const QString& key) const {
  return value(key).toObject().toVariantMap();
}

void UserDefaults::setValue(const QString& key, const QJsonValue& value) {
  std::lock_guard lock(mutex_);
  values_.insert(key, value);
  dirty_ = true;
  save();
}

void UserDefaults::setString(const QString& key, const QString& value) { setValue(key, value); }
void UserDefaults::setInteger(const QString& key, qint64 value) { setValue(key, value); }
void UserDefaults::setBool(const QString& key, bool value) { setValue(key, value); }
void UserDefaults::setDictionary(const QString& key, const QVariantMap& value) {
  setValue(key, QJsonObject::fromVariantMap(value));
}

void UserDefaults::remove(const QString& key) {
  std::lock_guard lock(mutex_);
  if (!values_.contains(key)) return;
  values_.remove(key);
  dirty_ = true;
  save();
}

bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  return !dirty_ || save();
}

void UserDefaults::reload() {
  std::lock_guard lock(mutex_);
  load();
}

}  // namespace platform
