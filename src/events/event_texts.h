#pragma once

#include <QString>
#include <cstdint>

namespace events {

class DeviceEventModel;

// What an event row says happened, in the user's language.
struct EventTexts {
  static QString eventText(const DeviceEventModel& event);
  // A type-5 event's text from its Base64 lock record.
  static QString doorLockText(const QString& img);
  static QString unlockSentence(uint8_t content, int64_t userId);
  // The alarm and prompt kinds; "" beyond their tables.
  static QString alarmText(uint8_t content);
  static QString promptText(uint8_t content);
};

}  // namespace events
