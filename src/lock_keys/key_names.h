#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace lock_keys {

// The names given to a lock's key users. The lock knows none: they are kept on this machine,
// for each lock apart, and go when their key user is deleted, so a later key under the same
// number starts without one. Names kept before they were kept per lock ("username%04x", the
// same for every lock) still show for a lock until its own names are first changed, which
// start from them.
class KeyNames {
 public:
  // "username" and the user ID in at least four lowercase hexadecimal digits.
  static QString storedNameKey(uint16_t userID);
  // Where one lock's names are kept: "lockKeyNames" and the lock's uid.
  static QString lockNamesKey(const QString& lockUid);

  static std::optional<QString> name(const QString& lockUid, uint16_t userID);
  // Both written out at once.
  static void store(const QString& lockUid, uint16_t userID, const QString& name);
  static void remove(const QString& lockUid, uint16_t userID);
};

}  // namespace lock_keys
