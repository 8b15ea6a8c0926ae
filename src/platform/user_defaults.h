#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>
#include <mutex>

namespace platform {

// Small persistent settings: a JSON file in the config folder, readable by the user only,
// replaced atomically on every change so nothing is lost when the app stops.
class UserDefaults {
 public:
  static UserDefaults& standard();

  explicit UserDefaults(QString filePath);

  QString string(const QString& key) const;
  qint64 integer(const QString& key) const;
  bool boolean(const QString& key) const;
  QVariantMap dictionary(const QString& key) const;
  QJsonValue value(const QString& key) const;
  bool contains(const QString& key) const;

  void setString(const QString& key, const QString& value);
  void setInteger(const QString& key, qint64 value);
  void setBool(const QString& key, bool value);
  void setDictionary(const QString& key, const QVariantMap& value);
  void setValue(const QString& key, const QJsonValue& value);
  void remove(const QString& key);

  // Writes pending changes; true when the file holds them.
  bool synchronize();
  // Drops the in-memory state and reads the file again.
  void reload();
  const QString& filePath() const { return path_; }

 private:
  void load();
  bool save();

  const QString path_;
  mutable std::mutex mutex_;
  QJsonObject values_;
  bool dirty_ = false;
};

}  // namespace platform
