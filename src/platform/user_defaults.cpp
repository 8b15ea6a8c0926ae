/*
 * Keeps the settings as one JSON object in memory and writes the whole object out whenever a value
 * really changes. Public calls do their work under the mutex, release it and only then call
 * tellFailure(), which runs the handler. The private load(), setAside(), save() and fail() take no
 * lock themselves and rely on the caller's; the mutex is not recursive, so they must not call the
 * public methods. `dirty_` marks changes the file lacks, and `keepFile_` blocks saving over a file
 * that could not be read.
 */
#include "platform/user_defaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include "platform/dlog.h"
#include "platform/own_files.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace platform {
namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

}  // namespace

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults(
      QDir(Paths::config()).filePath(QStringLiteral("user-defaults.json")));
  return defaults;
}

// Loads without the lock, as no other thread can know the object yet. A failure met here waits in
// `failure_` until a handler is set.
UserDefaults::UserDefaults(QString filePath) : path_(std::move(filePath)) { load(); }

void UserDefaults::load() {
  // Reset first, so that each early return below leaves an empty store with nothing pending.
  values_ = {};
  dirty_ = false;
  keepFile_ = false;
  const OwnFiles::Read file = OwnFiles::read(path_, kMaxFileBytes);
  switch (file.fault) {
    case OwnFiles::Read::Fault::Missing:
      // No file yet is the normal first start, not a failure.
      return;
    case OwnFiles::Read::Fault::NotAFile:
    case OwnFiles::Read::Fault::Unreadable:
      DLOG("user defaults %s unreadable: %s", qPrintable(path_), qPrintable(file.reason));
      // Without this the next change would replace the unread file with an object holding little
      // more than that change.
      keepFile_ = true;
      fail(Failure::Kind::Unreadable, file.reason);
      return;
    case OwnFiles::Read::Fault::TooLarge:
      DLOG("user defaults %s larger than %lld bytes, starting empty", qPrintable(path_),
           kMaxFileBytes);
      // `keepFile_` stays false here, unlike above: the next successful save replaces the large
      // file.
      fail(Failure::Kind::TooLarge, {});
      return;
    case OwnFiles::Read::Fault::None:
      break;
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.bytes, &error);
  if (doc.isObject()) {
    values_ = doc.object();
    return;
  }
  // A null document means the parser failed and has its own reason; valid JSON of another shape,
  // such as `[1]`, gets the fixed text.
  setAside(doc.isNull() ? error.errorString() : QStringLiteral("not an object"));
}

// The damaged file may still hold what the user would want back: it moves aside, named with the
// time it was found, and the next save starts a new one.
void UserDefaults::setAside(const QString& damage) {
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString aside = QStringLiteral("%1.damaged-%2").arg(path_, stamp);
  // The stamp counts whole seconds, so a second damaged file within the same second gets the
  // suffix -2, the next one -3.
  for (int n = 2; QFileInfo::exists(aside); ++n)
    aside = QStringLiteral("%1.damaged-%2-%3").arg(path_, stamp, QString::number(n));
  QFile file(path_);
  if (!file.rename(aside)) {
    DLOG("user defaults %s damaged (%s), cannot move it aside: %s", qPrintable(path_),
         qPrintable(damage), qPrintable(file.errorString()));
    // The damaged file still stands under the real name, so saving must stay off or it would be
    // overwritten.
    keepFile_ = true;
    fail(Failure::Kind::Unreadable, Strings::get("FileDamaged"));
    return;
  }
  // Renaming keeps the old permissions, and the content may still be the user's settings.
  OwnFiles::makePrivate(aside);
  DLOG("user defaults %s damaged (%s), kept as %s", qPrintable(path_), qPrintable(damage),
       qPrintable(aside));
  fail(Failure::Kind::Damaged, aside);
}

// On failure `dirty_` stays set and the values stay in memory, so a later change or synchronize()
// tries again.
bool UserDefaults::save() {
  if (keepFile_) return false;
  const QByteArray bytes = QJsonDocument(values_).toJson(QJsonDocument::Compact);
  // Exactly 1,048,576 bytes still pass; one more is refused and the file keeps its earlier
  // content.
  if (bytes.size() > kMaxFileBytes) {
    DLOG("user defaults %s not saved: %lld bytes", qPrintable(path_), qint64(bytes.size()));
    fail(Failure::Kind::Unwritable,
         Strings::get("UserDefaultsOverLimit").arg(kMaxFileBytes / kMegabyte));
    return false;
  }
  OwnFiles::makeFolder(QFileInfo(path_).absolutePath());
  // QSaveFile writes to a temporary file that commit() renames over the real one. A failed write
  // makes commit() return false and leaves the old file whole, which is why the result of write()
  // is not checked.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) {
    DLOG("user defaults %s not writable: %s", qPrintable(path_), qPrintable(file.errorString()));
    fail(Failure::Kind::Unwritable, file.errorString());
    return false;
  }
  file.setPermissions(OwnFiles::kFileMode);
  file.write(bytes);
  if (!file.commit()) {
    DLOG("user defaults %s not saved: %s", qPrintable(path_), qPrintable(file.errorString()));
    fail(Failure::Kind::Unwritable, file.errorString());
    return false;
  }
  dirty_ = false;
  return true;
}

// Only records, because the lock is held here. The first failure stays for the whole run, even
// across reload().
void UserDefaults::fail(Failure::Kind kind, const QString& reason) {
  if (failure_.kind != Failure::Kind::None) return;
  failure_.kind = kind;
  switch (kind) {
    case Failure::Kind::Unreadable:
      failure_.message = Strings::get("UserDefaultsUnreadable").arg(path_, reason);
      break;
    case Failure::Kind::Damaged:
      failure_.message = Strings::get("UserDefaultsDamaged").arg(path_, reason);
      break;
    case Failure::Kind::TooLarge:
      failure_.message = Strings::get("UserDefaultsTooLarge")
                             .arg(path_, QString::number(kMaxFileBytes / kMegabyte));
      break;
    case Failure::Kind::Unwritable:
      failure_.message = Strings::get("UserDefaultsUnwritable").arg(path_, reason);
      break;
    case Failure::Kind::None:
      break;
  }
}

// Copies handler and failure under the lock and calls outside it, so the handler may use the store
// without deadlock. Setting `failureTold_` under the same lock keeps two threads from both
// telling.
void UserDefaults::tellFailure() {
  std::function<void(const Failure&)> handler;
  Failure failure;
  {
    std::lock_guard lock(mutex_);
    if (failureTold_ || failure_.kind == Failure::Kind::None || !failureHandler_) return;
    failureTold_ = true;
    handler = failureHandler_;
    failure = failure_;
  }
  handler(failure);
}

void UserDefaults::setFailureHandler(std::function<void(const Failure&)> handler) {
  {
    std::lock_guard lock(mutex_);
    failureHandler_ = std::move(handler);
  }
  tellFailure();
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
  // A stored 42 reads as "42", but 2.5 is no whole number and reads as "0". A stored boolean gives
  // an empty string.
  if (v.isDouble()) return QString::number(v.toInteger());
  return v.toString();
}

qint64 UserDefaults::integer(const QString& key) const {
  const QJsonValue v = value(key);
  // Text that is no number gives 0, the same as a missing key.
  if (v.isString()) return v.toString().toLongLong();
  if (v.isBool()) return v.toBool() ? 1 : 0;
  return v.toInteger();
}

bool UserDefaults::boolean(const QString& key) const {
  const QJsonValue v = value(key);
  if (v.isDouble()) return v.toDouble() != 0;
  // Only these exact spellings count as true; "True" or "yes" is false.
  if (v.isString())
    return v.toString() == QLatin1String("1") || v.toString() == QLatin1String("true");
  return v.toBool();
}

QVariantMap UserDefaults::dictionary(const QString& key) const {
  return value(key).toObject().toVariantMap();
}

void UserDefaults::setValue(const QString& key, const QJsonValue& value) {
  {
    std::lock_guard lock(mutex_);
    const auto stored = values_.constFind(key);
    // Setting the same value again after a failed save also returns here, so it does not retry;
    // synchronize() does.
    if (stored != values_.constEnd() && *stored == value) return;
    values_.insert(key, value);
    dirty_ = true;
    save();
  }
  tellFailure();
}

void UserDefaults::setString(const QString& key, const QString& value) { setValue(key, value); }
void UserDefaults::setInteger(const QString& key, qint64 value) { setValue(key, value); }
void UserDefaults::setBool(const QString& key, bool value) { setValue(key, value); }
void UserDefaults::setDictionary(const QString& key, const QVariantMap& value) {
  setValue(key, QJsonObject::fromVariantMap(value));
}

void UserDefaults::remove(const QString& key) {
  {
    std::lock_guard lock(mutex_);
    if (!values_.contains(key)) return;
    values_.remove(key);
    dirty_ = true;
    save();
  }
  tellFailure();
}

bool UserDefaults::synchronize() {
  bool saved = false;
  {
    std::lock_guard lock(mutex_);
    // With nothing pending this is true without touching the disk.
    saved = !dirty_ || save();
  }
  tellFailure();
  return saved;
}

// Discards unsaved changes and lifts the block on saving if the file can be read by now.
void UserDefaults::reload() {
  {
    std::lock_guard lock(mutex_);
    load();
  }
  tellFailure();
}

}  // namespace platform
