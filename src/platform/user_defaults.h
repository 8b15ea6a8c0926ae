#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <mutex>

namespace platform {

// Small persistent settings: a JSON file in the config folder, readable by the user only,
// replaced atomically on every change so nothing is lost when the app stops.
class UserDefaults {
 public:
  // The app keeps a few kilobytes here; a larger file is not read (a huge one held the window
  // for minutes), and no change that would make it larger is saved.
  static constexpr qint64 kMaxFileBytes = 1024 * 1024;

  // What keeps the file from holding the settings: the user should hear of it, since without
  // the file they are signed out at the next start.
  struct Failure {
    // Damaged: not settings at all; the file was moved aside and a new one is started.
    enum class Kind { None, Unreadable, TooLarge, Damaged, Unwritable };
    Kind kind = Kind::None;
    // The user's words for it, from the string tables.
    QString message;
  };

  static UserDefaults& standard();

  explicit UserDefaults(QString filePath);

  QString string(const QString& key) const;
  qint64 integer(const QString& key) const;
  bool boolean(const QString& key) const;
  QVariantMap dictionary(const QString& key) const;
  QJsonValue value(const QString& key) const;
  bool contains(const QString& key) const;

  // A value equal to the stored one leaves the file alone.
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

  // `handler` hears of the first failure of this run, once (later ones go to the log only): at
  // once when it already happened, else on the thread that meets it, outside the store's lock.
  void setFailureHandler(std::function<void(const Failure&)> handler);

 private:
  void load();
  void setAside(const QString& damage);
  bool save();
  void fail(Failure::Kind kind, const QString& reason);
  void tellFailure();

  const QString path_;
  mutable std::mutex mutex_;
  QJsonObject values_;
  bool dirty_ = false;
  // A file that exists but could not be read is left as it is.
  bool keepFile_ = false;
  Failure failure_;
  std::function<void(const Failure&)> failureHandler_;
  bool failureTold_ = false;
};

}  // namespace platform
