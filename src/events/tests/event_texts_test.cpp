/*
 * Checks the text an event gets from each source it can have: the type number alone, a lock record
 * in info for type 6, or a lock record in img for type 5. Expected texts are looked up by key, so
 * the choice and joining of texts is tested, not their wording.
 */
#include "events/event_texts.h"

#include <gtest/gtest.h>

#include "cloud_events.h"
#include "events/device_event_model.h"
#include "platform/testing/strings.h"
#include "shell/door_lock_event_texts.h"

namespace events {
namespace {

using platform::testing::t;

// Types 0 to 4 have texts of their own; 9 and -1 lie outside them and share one fallback.
TEST(EventTexts, EachTypeHasItsText) {
  const std::pair<int64_t, QString> cases[] = {
      {0, t("HistoryViewLanguage4")},  {1, t("HistoryViewLanguage5")},
      {2, t("HistoryViewLanguage32")}, {3, t("HistoryViewLanguage33")},
      {4, t("HistoryViewLanguage34")}, {9, t("HistoryViewLanguage3")},
      {-1, t("HistoryViewLanguage3")},
  };
  for (const auto& [type, text] : cases) {
    DeviceEventModel event;
    event.type = devices::DeviceEventType(type);
    EXPECT_EQ(EventTexts::eventText(event), text) << type;
  }
}

TEST(EventTexts, TypeSixGoesThroughThePushTextsOnlyWithAnInfo) {
  DeviceEventModel event;
  event.type = devices::DeviceEventType::DoorLockInfo;
  // Without info there is no record to read, and the text is empty instead of the fallback that
  // unknown types get.
  EXPECT_EQ(EventTexts::eventText(event), "");
  event.info = QString::fromStdString(devsim::CloudEvents::lockRecord("03", "00", 1));
  EXPECT_EQ(EventTexts::eventText(event), DoorLockEventTexts::eventListDoorLockType6(event.info));
}

TEST(EventTexts, LockRecordsOfTypeFive) {
  const QString user = t("KeyManagerViewLanguage14");
  struct Case {
    const char* eventType;
    const char* content;
    int64_t userId;
    QString text;
  };
  // Both codes are read as hexadecimal: content "11" is 17 and "0B" is 11. Event type "110" is
  // 0x110 = 272 and reads like "10"; its low byte is 0x10. The user id shows only in the texts for
  // "10" and "110", and an unknown alarm code empties the whole line, shared ending included.
  const Case cases[] = {
      {"10", "05", 3, user + "-3 " + t("HistoryViewLanguage50")},
      {"10", "01", 3, user + "-3 " + t("KeyManagerViewLanguage11") + t("HistoryViewLanguage37")},
      {"10", "03", 7, user + "-7 " + t("DeviceViewLanguage15") + t("HistoryViewLanguage37")},
      {"10", "06", 2, user + "-2 " + t("HistoryViewLanguage37")},  // no such method
      {"110", "00", 1, user + "-1 " + t("KeyManagerViewLanguage10") + t("HistoryViewLanguage37")},
      {"0x10", "00", 1, ""},  // reading stops at "x": 0
      {"11", "00", 0, t("HistoryViewLanguage38")},
      {"12", "00", 0, t("HistoryViewLanguage8")},
      {"13", "00", 0, t("HistoryViewLanguage6")},
      {"14", "00", 0, t("HistoryViewLanguage7")},
      {"15", "00", 0, t("HistoryViewLanguage9") + t("HistoryViewLanguage35")},
      {"15", "07", 0, t("HistoryViewLanguage16") + t("HistoryViewLanguage35")},
      {"15", "09", 0, t("HistoryViewLanguage17") + t("HistoryViewLanguage35")},
      {"15", "0B", 0, t("HistoryViewLanguage17") + t("HistoryViewLanguage35")},
      {"15", "11", 0, t("HistoryViewLanguage23") + t("HistoryViewLanguage35")},
      {"15", "12", 0, ""},  // 18: no alarm text at all
      {"16", "00", 0, t("HistoryViewLanguage24") + t("HistoryViewLanguage36")},
      {"16", "07", 0, t("HistoryViewLanguage31") + t("HistoryViewLanguage36")},
      {"16", "08", 0, ""},
      {"1A", "00", 0, ""},  // 26: outside the table
      {"17", "00", 0, ""},
  };
  for (const auto& c : cases) {
    DeviceEventModel event;
    event.type = devices::DeviceEventType::DoorLock;
    event.img =
        QString::fromStdString(devsim::CloudEvents::lockRecord(c.eventType, c.content, c.userId));
    EXPECT_EQ(EventTexts::eventText(event), c.text) << c.eventType << " " << c.content;
  }
  // An img that cannot be decoded gives an empty text, just as an unknown record does.
  DeviceEventModel broken;
  broken.type = devices::DeviceEventType::DoorLock;
  broken.img = "not base64 at all";
  EXPECT_EQ(EventTexts::eventText(broken), "");
}

}  // namespace
}  // namespace events
