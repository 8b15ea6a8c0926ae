/*
 * These tests check the texts made from door lock events, and the decoding of the event info those
 * texts are built from. Expected texts are put together from the same string keys the application
 * uses, so the tests pin which key belongs to which code and how the parts are joined, not the
 * wording. The InLocale tests run once in English and once in Chinese, because the two join words
 * differently. Info arrives as Base64 around a JSON object, and info that cannot be read counts as
 * all zeros.
 */
#include "shell/door_lock_event_texts.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include "platform/strings.h"
#include "shell/door_lock_event_info.h"

namespace {

QString tr(const char* key) { return platform::Strings::get(key); }
QString tr(const QString& key) { return platform::Strings::get(key); }
QString deviceKey(int n) { return tr(QStringLiteral("DeviceViewLanguage%1").arg(n)); }
QString historyKey(int n) { return tr(QStringLiteral("HistoryViewLanguage%1").arg(n)); }

class InLocale : public ::testing::TestWithParam<const char*> {
 protected:
  // The default locale holds for the whole process, so TearDown puts the C locale back for the
  // tests that follow.
  void SetUp() override { QLocale::setDefault(QLocale(GetParam())); }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
  bool chinese() const { return QString(GetParam()).startsWith("zh"); }
  // Chinese joins without a blank. Elsewhere the blank stays even when the first part is empty, so
  // join(\"\", word) starts with one.
  QString join(const QString& a, const QString& b) const { return chinese() ? a + b : a + " " + b; }
};

INSTANTIATE_TEST_SUITE_P(Locales, InLocale, ::testing::Values("en", "zh_CN"));

TEST_P(InLocale, UnlockMethodsOfTableAJoinedToTheUnlockWord) {
  // The index is the content and the value the number of its string key: content 3 is key 15,
  // content 4 key 9.
  const int methods[] = {6, 7, 8, 15, 9};
  for (uint8_t content = 0; content < 5; ++content) {
    EXPECT_EQ(DoorLockEventTexts::doorLockEventTypeUnlock(content),
              join(deviceKey(methods[content]), deviceKey(10)));
    // Code 0x10 is the unlock, so the message has to equal the text asked for directly.
    EXPECT_EQ(DoorLockEventTexts::doorLockType5Message(0x10, content),
              join(deviceKey(methods[content]), deviceKey(10)));
  }
  // No method: the word alone, with the blank before it outside Chinese.
  EXPECT_EQ(DoorLockEventTexts::doorLockEventTypeUnlock(5), join("", deviceKey(10)));
  EXPECT_EQ(DoorLockEventTexts::doorLockEventTypeUnlock(9), join("", deviceKey(10)));
}

TEST_P(InLocale, KeyKindsOfTableBInTheAddedAndRemovedFormats) {
  // Contents 3, 5 and 6 have no kind. Their message is still the whole format, with nothing in
  // place of the marker.
  const QString kinds[] = {deviceKey(6), deviceKey(7), deviceKey(8), "", deviceKey(9), "", ""};
  for (uint8_t content = 0; content < 7; ++content) {
    const QString kind = kinds[content];
    EXPECT_EQ(DoorLockEventTexts::doorLockUserType(content), kind);
    EXPECT_EQ(DoorLockEventTexts::doorLockType5Message(0x12, content),
              DoorLockEventTexts::format(deviceKey(11), {kind}));
    EXPECT_EQ(DoorLockEventTexts::doorLockType5Message(0x13, content),
              DoorLockEventTexts::format(deviceKey(12), {kind}));
  }
  EXPECT_EQ(DoorLockEventTexts::doorLockEventTypeAddUser(3),
            tr("DeviceViewLanguage11").replace("%@", ""));
}

TEST_P(InLocale, AlarmsOfTableCRunIntoTheAlarmWord) {
  for (uint8_t content = 0; content < 20; ++content) {
    // Contents 0 to 7 take keys 16 to 23, contents 8 to 11 share key 24, and 12 to 17 take keys 25
    // to 30. From 18 on the text is empty, so the number worked out here goes unused.
    int kind = content <= 7 ? 16 + content : content <= 11 ? 24 : 25 + content - 12;
    const QString expected = content >= 18 ? QString() : deviceKey(kind) + deviceKey(13);
    EXPECT_EQ(DoorLockEventTexts::doorLockType5Message(0x15, content), expected) << int(content);
  }
}

TEST_P(InLocale, PromptsOfTableDRunIntoThePromptWord) {
  for (uint8_t content = 0; content < 10; ++content) {
    // Contents 0 to 7 take keys 31 to 38. The two words are joined without a blank in both
    // locales, which is why join() is not used.
    const QString expected = content >= 8 ? QString() : deviceKey(31 + content) + deviceKey(14);
    EXPECT_EQ(DoorLockEventTexts::doorLockType5Message(0x16, content), expected) << int(content);
  }
}

TEST_P(InLocale, LockPasswordChangeAndUnknownCodesAreEmpty) {
  // 0x11 and 0x14 lie inside the range of the codes tested above, 0x0f and 0x17 just outside it.
  // The content must make no difference, so small and large values are tried.
  for (uint8_t code : {0x11, 0x14, 0x00, 0x0f, 0x17, 0xff})
    for (uint8_t content : {0, 1, 4, 200})
      EXPECT_EQ(DoorLockEventTexts::doorLockType5Message(code, content), "") << int(code);
}

TEST_P(InLocale, TypeSixCodes0To23) {
  // These codes map straight to consecutive keys, from 51 for code 0 to 66 for code 15.
  for (uint8_t code = 0; code <= 15; ++code)
    EXPECT_EQ(DoorLockEventTexts::doorLockType6Message(code, 0), historyKey(51 + code));
  // From 16 on the keys no longer follow the codes, and 16 and 18 share one text. Code 21 is left
  // out because its text depends on the content; it has its own test.
  const struct {
    uint8_t code;
    QString text;
  } rows[] = {{16, historyKey(69)},
              {17, historyKey(68)},
              {18, historyKey(69)},
              {19, historyKey(70)},
              {20, historyKey(71)},
              {22, historyKey(82)},
              {23, ""},
              {24, ""},
              {255, ""}};
  for (const auto& row : rows)
    EXPECT_EQ(DoorLockEventTexts::doorLockType6Message(row.code, 3), row.text) << int(row.code);
}

TEST_P(InLocale, TypeSixUnlockNamesTheMethodOfTableE) {
  // The keys are not in order: content 5 skips to 79 and content 8 goes back to 78.
  const int methods[] = {73, 74, 75, 76, 77, 79, 80, 81, 78};
  for (uint8_t content = 0; content < 9; ++content) {
    EXPECT_EQ(DoorLockEventTexts::doorLockPushEventTypeUnlock(content),
              historyKey(methods[content]));
    EXPECT_EQ(DoorLockEventTexts::doorLockType6Message(21, content),
              join(historyKey(methods[content]), historyKey(72)));
  }
  EXPECT_EQ(DoorLockEventTexts::doorLockPushEventTypeUnlock(9), "");
  // An unknown method leaves the unlock word standing, with the leading blank outside Chinese,
  // although the method's own text is empty.
  EXPECT_EQ(DoorLockEventTexts::doorLockType6Message(21, 9), join("", historyKey(72)));
}

TEST_P(InLocale, AnEventRowReadsItsInfo) {
  // "15" is code 21, the unlock; "05" the method of key 79.
  const QByteArray info =
      QJsonDocument(QJsonObject{{"event_type", "15"}, {"content", "05"}, {"user_id", 3}})
          .toJson()
          .toBase64();
  EXPECT_EQ(DoorLockEventTexts::eventListDoorLockType6(QString::fromLatin1(info)),
            join(historyKey(79), historyKey(72)));
}

TEST(DoorLockFormat, SubstitutesEachMarkerInTurnAndNeverReadsArgumentsAsFormats) {
  EXPECT_EQ(DoorLockEventTexts::format("%@ user added", {"Card"}), "Card user added");
  // The first argument is itself a marker. If the search went over inserted text again, the second
  // argument would land inside the first and the last marker would be left empty.
  EXPECT_EQ(DoorLockEventTexts::format("%@-%@", {"%@", "%d %s %1"}), "%@-%d %s %1");
  EXPECT_EQ(DoorLockEventTexts::format("no marker", {"x"}), "no marker");
  // A marker with no argument left is replaced by nothing, so it does not show up in the text.
  EXPECT_EQ(DoorLockEventTexts::format("%@ and %@", {"one"}), "one and ");
}

QString base64Of(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

TEST(DoorLockEventInfo, ReadsHexFieldsAsTheirLowByte) {
  // The fields are hexadecimal text: \"12\" is 18, and \"1ff\" is 511, of which the low byte 255
  // is kept.
  const auto info =
      DoorLockEventInfo::decode(base64Of(R"({"event_type":"12","content":"1ff","user_id":"7"})"));
  EXPECT_EQ(info.eventType, 0x12);
  EXPECT_EQ(info.content, 0xff);
  EXPECT_EQ(info.userId, 7);
}

TEST(DoorLockEventInfo, WhatIsNoObjectOrNoTextReadsWithoutFields) {
  // Readable as it stands, so the case with a line break put into it fails because of the break
  // alone.
  const QString good = base64Of(R"({"event_type":"12","content":"04","user_id":9})");
  const struct {
    const char* what;
    QString text;
  } cases[] = {
      {"absent", QString()},
      {"empty", ""},
      {"bad Base64", "!!!!"},
      {"line break inside", good.left(8) + "\n" + good.mid(8)},
      {"padding missing", base64Of("{}").chopped(1)},
      {"not JSON", base64Of("event_type=12")},
      {"an array", base64Of(R"([{"event_type":"12"}])")},
      {"a string", base64Of(R"("12")")},
      {"fields missing", base64Of("{}")},
      {"fields of the wrong type", base64Of(R"({"event_type":18,"content":["04"],"user_id":{}})")},
  };
  for (const auto& c : cases) {
    const auto info = DoorLockEventInfo::decode(c.text);
    EXPECT_EQ(info.eventType, 0) << c.what;
    EXPECT_EQ(info.content, 0) << c.what;
    EXPECT_EQ(info.userId, 0) << c.what;
    // With all fields 0 the row shows the text of code 0, key 51, and not an empty line.
    EXPECT_EQ(DoorLockEventTexts::eventListDoorLockType6(c.text), historyKey(51)) << c.what;
  }
}

}  // namespace
