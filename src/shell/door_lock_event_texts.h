#pragma once

#include <QString>
#include <cstdint>

// The one line of text a door-lock event shows, in the user's language. Codes and contents
// outside the tables give "".
class DoorLockEventTexts {
 public:
  // A type-5 event: the builder of its code, 0x10 to 0x16.
  static QString doorLockType5Message(uint8_t eventType, uint8_t content);
  // A type-6 event (its own set of codes).
  static QString doorLockType6Message(uint8_t eventType, uint8_t content);
  // The text of a type-6 event row from its Base64 event info.
  static QString eventListDoorLockType6(const QString& info);

  static QString doorLockEventTypeUnlock(uint8_t content);
  static QString doorLockEventTypeLock(uint8_t content);
  static QString doorLockEventTypeAddUser(uint8_t content);
  static QString doorLockEventTypeRemoveUser(uint8_t content);
  static QString doorLockEventTypeModifyPassword(uint8_t content);
  static QString doorLockEventTypeAlert(uint8_t content);
  static QString doorLockEventTypePrompt(uint8_t content);
  // The key kind of an added or removed key user.
  static QString doorLockUserType(uint8_t content);
  // The unlock method of a type-6 unlock.
  static QString doorLockPushEventTypeUnlock(uint8_t content);

  // A localized format with each "%@" taken in turn by the next argument; the arguments are
  // never read as formats themselves.
  static QString format(const QString& format, std::initializer_list<QString> arguments);
};
