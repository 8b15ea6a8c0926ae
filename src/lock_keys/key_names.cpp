#include "lock_keys/key_names.h"

#include <QVariantMap>

#include "lock_keys/lock_package.h"
#include "platform/user_defaults.h"

namespace lock_keys {
namespace {

// The lock's own names, or the names every lock shared before.
QVariantMap namesOf(const platform::UserDefaults& defaults, const QString& lockUid) {
  const QString own = KeyNames::lockNamesKey(lockUid);
  if (defaults.contains(own)) return defaults.dictionary(own);
  QVariantMap shared;
  for (uint16_t id = 1; id <= LockMaxUserID; ++id) {
    const QString key = KeyNames::storedNameKey(id);
    if (defaults.contains(key)) shared.insert(key, defaults.string(key));
  }
  return shared;
}

void change(const QString& lockUid, uint16_t userID, const std::optional<QString>& name) {
  auto& defaults = platform::UserDefaults::standard();
  QVariantMap names = namesOf(defaults, lockUid);
  if (name)
    names.insert(KeyNames::storedNameKey(userID), *name);
  else
    names.remove(KeyNames::storedNameKey(userID));
  defaults.setDictionary(KeyNames::lockNamesKey(lockUid), names);
  defaults.synchronize();
}

}  // namespace

QString KeyNames::storedNameKey(uint16_t userID) {
  return QStringLiteral("username%1").arg(userID, 4, 16, QChar('0'));
}

QString KeyNames::lockNamesKey(const QString& lockUid) {
  return QStringLiteral("lockKeyNames") + lockUid;
}

std::optional<QString> KeyNames::name(const QString& lockUid, uint16_t userID) {
  const auto& defaults = platform::UserDefaults::standard();
  const QString key = storedNameKey(userID);
  const QString own = lockNamesKey(lockUid);
  if (defaults.contains(own)) {
    const QVariantMap names = defaults.dictionary(own);
    const auto it = names.constFind(key);
    return it == names.constEnd() ? std::nullopt : std::optional<QString>(it->toString());
  }
  if (defaults.contains(key)) return defaults.string(key);
  return std::nullopt;
}

void KeyNames::store(const QString& lockUid, uint16_t userID, const QString& name) {
  change(lockUid, userID, name);
}

void KeyNames::remove(const QString& lockUid, uint16_t userID) {
  change(lockUid, userID, std::nullopt);
}

}  // namespace lock_keys
