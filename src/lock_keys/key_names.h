#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace lock_keys {

// The names given to a lock's key users. The lock knows none: they are kept on this machine,
// for each lock apart, and go when their key user is deleted, so a later key under the same
// number starts without one. A key may also be deleted at the lock while nobody looks: each full
// read of the lock's users drops the names of users it no longer has. Names kept before they were
// kept per lock ("username%04x", the same for every lock) show for a lock only once such a read
// has found their users there, or once its own names are first changed, which start from them.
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
  // The lock has these users and no others: the names of all others go.
  static void keepOnly(const QString& lockUid, std::span<const uint16_t> userIDs);
};

}  // namespace lock_keys
