/*
 * Maps door-lock event codes to keys of the string table and builds one line of text from what
 * they give. Type-5 events pick a builder by code, and the builder chooses its words by content.
 * Type-6 events mostly map the code straight to a key, and only the unlock uses the content. The
 * key numbers are computed or listed here, so they must stay in step with the string table.
 */
#include "shell/door_lock_event_texts.h"

#include <QLocale>

#include "platform/strings.h"
#include "shell/door_lock_event_info.h"

namespace {

// An empty key gives an empty text without a lookup.
QString localized(const QString& key) {
  return key.isEmpty() ? QString() : platform::Strings::get(key);
}

QString key(const char* prefix, int number) { return prefix + QString::number(number); }

// Chinese runs the method and the word together; other languages put a blank between.
QString joinUnlock(const QString& method, const QString& word) {
  // Tests the start of the default locale's name, so "zh_CN" and "zh_TW" both count as Chinese.
  const bool chinese = QLocale().name().startsWith(QLatin1String("zh"));
  return DoorLockEventTexts::format(chinese ? "%@%@" : "%@ %@", {method, word});
}

}  // namespace

// Copies the text between markers and puts one argument in place of each. With "%@ %@" and the
// arguments A and B the result is "A B". Markers beyond the last argument vanish, and surplus
// arguments are ignored.
QString DoorLockEventTexts::format(const QString& format,
                                   std::initializer_list<QString> arguments) {
  static const QString marker = QStringLiteral("%@");
  QString out;
  auto next = arguments.begin();
  qsizetype from = 0;
  for (qsizetype at = format.indexOf(marker); at >= 0; at = format.indexOf(marker, from)) {
    out += format.mid(from, at - from);
    if (next != arguments.end()) out += *next++;
    // The search goes on in the format, behind the marker, so a "%@" inside an argument is copied
    // as it is.
    from = at + marker.size();
  }
  return out + format.mid(from);
}

QString DoorLockEventTexts::doorLockType5Message(uint8_t eventType, uint8_t content) {
  switch (eventType) {
    case 0x10:
      return doorLockEventTypeUnlock(content);
    case 0x11:
      return doorLockEventTypeLock(content);
    case 0x12:
      return doorLockEventTypeAddUser(content);
    case 0x13:
      return doorLockEventTypeRemoveUser(content);
    case 0x14:
      return doorLockEventTypeModifyPassword(content);
    case 0x15:
      return doorLockEventTypeAlert(content);
    case 0x16:
      return doorLockEventTypePrompt(content);
    default:
      return {};
  }
}

QString DoorLockEventTexts::doorLockType6Message(uint8_t eventType, uint8_t content) {
  // Codes 0 to 15 follow the key numbers: 0 gives HistoryViewLanguage51 and 15 gives
  // HistoryViewLanguage66. The later codes do not run in step and are listed one by one.
  if (eventType <= 15) return localized(key("HistoryViewLanguage", 51 + eventType));
  switch (eventType) {
    case 16:
    case 18:
      return localized("HistoryViewLanguage69");
    case 17:
      return localized("HistoryViewLanguage68");
    case 19:
      return localized("HistoryViewLanguage70");
    case 20:
      return localized("HistoryViewLanguage71");
    case 21:
      return joinUnlock(doorLockPushEventTypeUnlock(content), localized("HistoryViewLanguage72"));
    case 22:
      return localized("HistoryViewLanguage82");
    default:
      return {};
  }
}

QString DoorLockEventTexts::eventListDoorLockType6(const QString& info) {
  // Info that cannot be decoded reads as event type 0, so it shows the text of
  // HistoryViewLanguage51 rather than an empty line.
  const auto event = DoorLockEventInfo::decode(info);
  return doorLockType6Message(event.eventType, event.content);
}

QString DoorLockEventTexts::doorLockEventTypeUnlock(uint8_t content) {
  // Indexed by content, so the order matters: content 3 takes key 15, between keys 8 and 9.
  static const char* const methods[] = {"DeviceViewLanguage6", "DeviceViewLanguage7",
                                        "DeviceViewLanguage8", "DeviceViewLanguage15",
                                        "DeviceViewLanguage9"};
  const QString method = content < std::size(methods) ? localized(methods[content]) : QString();
  return joinUnlock(method, localized("DeviceViewLanguage10"));
}

QString DoorLockEventTexts::doorLockEventTypeLock(uint8_t) { return {}; }

QString DoorLockEventTexts::doorLockEventTypeAddUser(uint8_t content) {
  // The translated sentence holds the "%@", so each language places the key kind where its grammar
  // wants it.
  return format(localized("DeviceViewLanguage11"), {doorLockUserType(content)});
}

QString DoorLockEventTexts::doorLockEventTypeRemoveUser(uint8_t content) {
  return format(localized("DeviceViewLanguage12"), {doorLockUserType(content)});
}

QString DoorLockEventTexts::doorLockEventTypeModifyPassword(uint8_t) { return {}; }

QString DoorLockEventTexts::doorLockEventTypeAlert(uint8_t content) {
  int number = 0;
  // Contents 0 to 7 give keys 16 to 23, 8 to 11 share key 24, and 12 to 17 give keys 25 to 30;
  // content 14, for example, gives 25 + 2 = 27. Higher contents return before the common ending is
  // added.
  if (content <= 7) {
    number = 16 + content;
  } else if (content <= 11) {
    number = 24;
  } else if (content <= 17) {
    number = 25 + (content - 12);
  } else {
    return {};
  }
  return localized(key("DeviceViewLanguage", number)) + localized("DeviceViewLanguage13");
}

QString DoorLockEventTexts::doorLockEventTypePrompt(uint8_t content) {
  // The range check keeps the keys within 31 to 38: content 0 gives 31 and content 7 gives 38.
  if (content > 7) return {};
  return localized(key("DeviceViewLanguage", 31 + content)) + localized("DeviceViewLanguage14");
}

QString DoorLockEventTexts::doorLockUserType(uint8_t content) {
  // The position is the content code. Codes 0, 1, 2 and 4 use the same keys as the methods in
  // doorLockEventTypeUnlock; code 3 does not.
  static const char* const kinds[] = {"DeviceViewLanguage6", "DeviceViewLanguage7",
                                      "DeviceViewLanguage8", "", "DeviceViewLanguage9"};
  return content < std::size(kinds) ? localized(kinds[content]) : QString();
}

QString DoorLockEventTexts::doorLockPushEventTypeUnlock(uint8_t content) {
  // Not a plain run of numbers: content 4 gives 77, 5 jumps to 79, and 8 comes back to 78. An
  // offset from 73 would therefore pick wrong texts from content 5 on.
  static const int numbers[] = {73, 74, 75, 76, 77, 79, 80, 81, 78};
  return content < std::size(numbers) ? localized(key("HistoryViewLanguage", numbers[content]))
                                      : QString();
}
