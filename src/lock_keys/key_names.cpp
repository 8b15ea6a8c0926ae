/*
 * Keeps the names as one dictionary per lock in the user defaults, with storedNameKey as the key
 * inside it. Every change reads the whole dictionary, edits a copy and writes it back. Until a
 * lock has its own dictionary, changes start from the shared names while name finds nothing; the
 * first write ends that state for the lock.
 */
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
  // The shared entries are only read, never removed, so another lock can still start from them.
  for (uint16_t id = 1; id <= LockMaxUserID; ++id) {
    const QString key = KeyNames::storedNameKey(id);
    if (defaults.contains(key)) shared.insert(key, defaults.string(key));
  }
  return shared;
}

void write(const QString& lockUid, const QVariantMap& names) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setDictionary(KeyNames::lockNamesKey(lockUid), names);
  defaults.synchronize();
}

// An empty optional removes the entry; an empty string is still a name and is stored.
void change(const QString& lockUid, uint16_t userID, const std::optional<QString>& name) {
  QVariantMap names = namesOf(platform::UserDefaults::standard(), lockUid);
  if (name)
    names.insert(KeyNames::storedNameKey(userID), *name);
  else
    names.remove(KeyNames::storedNameKey(userID));
  write(lockUid, names);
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
  // Before the lock's first full read nothing says a shared name's user is still there.
  if (!defaults.contains(own)) return std::nullopt;
  const QVariantMap names = defaults.dictionary(own);
  const auto it = names.constFind(key);
  return it == names.constEnd() ? std::nullopt : std::optional<QString>(it->toString());
}

void KeyNames::store(const QString& lockUid, uint16_t userID, const QString& name) {
  change(lockUid, userID, name);
}

void KeyNames::remove(const QString& lockUid, uint16_t userID) {
  change(lockUid, userID, std::nullopt);
}

// Copies over just the entries of the listed users: with names for 1, 2 and 5 and users 1 and 5,
// the name of 2 is gone. A user without a name gets no entry, and an empty list leaves an empty
// dictionary.
void KeyNames::keepOnly(const QString& lockUid, std::span<const uint16_t> userIDs) {
  const QVariantMap names = namesOf(platform::UserDefaults::standard(), lockUid);
  QVariantMap kept;
  for (uint16_t id : userIDs) {
    const auto it = names.constFind(storedNameKey(id));
    if (it != names.constEnd()) kept.insert(it.key(), it.value());
  }
  write(lockUid, kept);
}

}  // namespace lock_keys
