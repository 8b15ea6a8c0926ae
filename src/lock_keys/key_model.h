#pragma once

#include <QString>
#include <cstdint>

namespace lock_keys {

// One key user of a lock as its row shows it. The lock knows no names: a name given here is
// kept on this machine under the lock and the user's ID (KeyNames).
struct KeyModel {
  QString userName;
  QString keyType;  // the display line of the ID and key kinds
  uint16_t userID = 0;
  uint64_t keyPwd = 0;  // only from a user-info answer; never shown

  QString description() const;

  // The kind words of a user-info answer's keyType bits 0x01, 0x02, 0x80, joined by commas.
  static QString kindTextForKeyType(uint8_t keyType);
  // A user added with a password.
  static QString passwordKindText();
  // The kind word of an add push's user type (0, 1, 2 and 4 have one).
  static QString kindTextForUserType(int64_t doorLockUserType);

  // The record for a user of the lock: the name stored for it if any, else a default one from
  // the kind text.
  static KeyModel make(const QString& lockUid, uint16_t userID, const QString& kindText,
                       uint64_t keyPwd = 0);
};

}  // namespace lock_keys
