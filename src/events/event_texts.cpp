/*
 * Turns an event into the sentence its row shows by mapping numeric codes to keys of the string
 * table. eventText handles the event type and, for a lock event, hands the img text to
 * doorLockText, which decodes the record and picks a sentence by its event type, going on to the
 * unlock, alarm and prompt helpers by its content byte. Codes outside the lock tables give an
 * empty string or leave out the part they name.
 */
#include "event_texts.h"

#include "device_event_model.h"
#include "platform/strings.h"
#include "shell/door_lock_event_info.h"
#include "shell/door_lock_event_texts.h"

namespace events {

namespace {

QString text(const QString& key) { return platform::Strings::get(key); }

QString history(int number) { return text("HistoryViewLanguage" + QString::number(number)); }

}  // namespace

QString EventTexts::eventText(const DeviceEventModel& event) {
  using devices::DeviceEventType;
  switch (event.type) {
    case DeviceEventType::Ring:
      return history(4);
    case DeviceEventType::Motion:
      return history(5);
    case DeviceEventType::Lingering:
      return history(32);
    case DeviceEventType::Sound:
      return history(33);
    case DeviceEventType::LowBattery:
      return history(34);
    case DeviceEventType::DoorLock:
      return doorLockText(event.img);
    case DeviceEventType::DoorLockInfo:
      return event.info.isEmpty() ? QString()
                                  : DoorLockEventTexts::eventListDoorLockType6(event.info);
    default:
      return history(3);
  }
}

QString EventTexts::doorLockText(const QString& img) {
  const DoorLockEventInfo info = DoorLockEventInfo::decode(img);
  switch (info.eventType) {
    case 0x10:
      return unlockSentence(info.content, info.userId);
    case 0x11:
      return history(38);
    case 0x12:
      return history(8);
    case 0x13:
      return history(6);
    case 0x14:
      return history(7);
    case 0x15: {
      const QString alarm = alarmText(info.content);
      // An unknown alarm stays empty instead of showing the common ending alone; prompts below do
      // the same.
      return alarm.isEmpty() ? QString() : alarm + history(35);
    }
    case 0x16: {
      const QString prompt = promptText(info.content);
      return prompt.isEmpty() ? QString() : prompt + history(36);
    }
    default:
      return {};
  }
}

// Joins a label, the user's number, the method and a common ending. For content 0 and user 12:
// text 14, "-12 ", text 10 of the KeyManagerViewLanguage keys, then HistoryViewLanguage37.
QString EventTexts::unlockSentence(uint8_t content, int64_t userId) {
  static const char* const methods[] = {"KeyManagerViewLanguage10", "KeyManagerViewLanguage11",
                                        "KeyManagerViewLanguage12", "DeviceViewLanguage15",
                                        "KeyManagerViewLanguage15", "HistoryViewLanguage50"};
  // The bound check guards the array: content 6 or more leaves the method empty and the rest of
  // the sentence stands.
  const QString method = content < std::size(methods) ? text(methods[content]) : QString();
  const QString head = text("KeyManagerViewLanguage14") + "-" + QString::number(userId) + " ";
  // The last method's text takes no ending. The test compares the translated texts, not the
  // content value.
  if (method == history(50)) return head + method;
  return head + method + history(37);
}

// Contents 0 to 7 take texts 9 to 16, 8 to 11 share 17, and 12 to 17 take 18 to 23; content 13
// gives 18 + 1 = 19.
QString EventTexts::alarmText(uint8_t content) {
  if (content > 17) return {};
  if (content <= 7) return history(9 + content);
  if (content <= 11) return history(17);
  return history(18 + (content - 12));
}

// Contents 0 to 7 take texts 24 to 31, right after the alarms' range.
QString EventTexts::promptText(uint8_t content) {
  return content > 7 ? QString() : history(24 + content);
}

}  // namespace events
