/*
 * Feeds JSON rows of the device lists to the parsers and compares the DeviceModel fields that come
 * out. Rows of owned and of shared devices name their fields differently, uid and name against
 * duid and remarkname, so rules common to both are run through both parsers. Single rows test how
 * fields are read; whole lists test which rows survive and how a reply that is no list differs
 * from an empty one. The last test leaves JSON and takes a model through its field dictionary and
 * back.
 */
#include "devices/cloud_device_rows.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace devices {
namespace {

QJsonObject row(const char* json) { return QJsonDocument::fromJson(json).object(); }

QString b64(const char* text) { return QString::fromLatin1(QByteArray(text).toBase64()); }

TEST(SharedRow, PermissionWordsMatchExactly) {
  // Words are split at commas and compared as they stand: in the second case " Alarm_push" keeps
  // its blank and grants nothing, and "see_video" fails on its case. Empty and unknown words are
  // passed over without spoiling their neighbours.
  struct Case {
    const char* per;
    bool see, intercom, replay, alarm;
  } cases[] = {
      {"See_video,Alarm_push", true, false, false, true},
      {"See_video, Alarm_push", true, false, false, false},
      {"see_video", false, false, false, false},
      {"Video_intercom,Replay_theater", false, true, true, false},
      {"See_video,,Unknown,Alarm_push,", true, false, false, true},
      {"", false, false, false, false},
  };
  for (const auto& c : cases) {
    QJsonObject r{{"duid", "PLCAM000000000000009"}, {"per", c.per}};
    const auto m = deviceFromSharedRow(r);
    SCOPED_TRACE(c.per);
    EXPECT_EQ(m->isSee_videos, c.see);
    EXPECT_EQ(m->isVideo_intercom, c.intercom);
    EXPECT_EQ(m->isReplay_theater, c.replay);
    EXPECT_EQ(m->isAlarm_push, c.alarm);
  }
  const auto none = deviceFromSharedRow(row(R"({"duid":"X"})"));
  EXPECT_FALSE(none->isSee_videos || none->isVideo_intercom || none->isReplay_theater ||
               none->isAlarm_push);
}

TEST(CloudRows, OverlongNamesAreCutToTheirLimit) {
  const QString atLimit(kMaxCloudNameLength, QChar('a'));
  // A character outside the basic plane straddles the cut: it goes whole.
  const QString straddling = QString(kMaxCloudNameLength - 2, QChar('b')) +
                             QString::fromUtf8("\xF0\x9F\x94\x94") + QStringLiteral("bb");
  struct Case {
    const char* name;
    QString given;
    QString kept;
  };
  // The limit counts UTF-16 units and includes the ellipsis. One past the limit keeps limit - 1
  // letters plus U+2026. In the straddling name the pair takes units limit - 2 and limit - 1,
  // counted from 0, so keeping limit - 1 units would split it; both halves go and the result is
  // one unit short of the limit.
  const Case cases[] = {
      {"at the limit", atLimit, atLimit},
      {"one past", atLimit + "a", QString(kMaxCloudNameLength - 1, QChar('a')) + QChar(0x2026)},
      {"straddling a pair", straddling,
       QString(kMaxCloudNameLength - 2, QChar('b')) + QChar(0x2026)},
      {"20,000 characters", QString(20000, QChar('c')),
       QString(kMaxCloudNameLength - 1, QChar('c')) + QChar(0x2026)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(deviceFromOwnRow({{"uid", "PLCAM000000000000009"}, {"name", c.given}})->name, c.kept);
    EXPECT_EQ(
        deviceFromSharedRow({{"duid", "PLCAM000000000000009"}, {"remarkname", c.given}})->name,
        c.kept);
  }
}

TEST(CloudRows, DeviceKindDefaultsToDoorbell) {
  struct Case {
    const char* json;
    const char* kind;
  } cases[] = {
      {R"({})", "1"},
      {R"({"device":""})", "1"},
      {R"({"device":null})", "1"},
      {R"({"device":"1"})", "1"},
      {R"({"device":"2"})", "2"},
      {R"({"device":"3"})", "3"},
      {R"({"device":"4"})", "4"},
      {R"({"device":3})", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Numbers and texts both end up as text, so 3 and "3" give the same kind.
    EXPECT_EQ(deviceFromOwnRow(row(c.json))->device, c.kind);
    EXPECT_EQ(deviceFromSharedRow(row(c.json))->device, c.kind);
  }
}

TEST(CloudRows, PictureFromBase64) {
  const QString url = "https://127.0.0.1/images/a.png";
  struct Case {
    QJsonObject r;
    bool isNull;
    QString img;
  } cases[] = {
      {QJsonObject{{"img", b64("https://127.0.0.1/images/a.png")}}, false, url},
      {QJsonObject{{"img", QJsonValue::Null}}, false, ""},
      {QJsonObject{}, true, {}},
  };
  for (const auto& c : cases) {
    const auto own = deviceFromOwnRow(c.r);
    const auto shared = deviceFromSharedRow(c.r);
    // QString compares a null text equal to an empty one, so isNull() is what tells an explicit
    // null picture (empty) from a missing field (null).
    EXPECT_EQ(own->img.isNull(), c.isNull);
    EXPECT_EQ(own->img, c.img);
    EXPECT_EQ(shared->img, c.img);
  }
}

TEST(OwnRow, FieldsAndTypes) {
  // Flags arrive as numbers or booleans: push 1 and ispush true both read as set, synchro 0 as
  // clear. The unknown "extra" does no harm.
  const auto m = deviceFromOwnRow(
      row(R"({"id":"3000000000","uid":"PLDEV","name":"Door","push":1,"ispush":true,"wifi":"home",)"
          R"("synchro":0,"time_zone":480,"device":"2","extra":5})"));
  EXPECT_EQ(m->device_id, 3000000000LL);
  EXPECT_EQ(m->uuid, "PLDEV");
  EXPECT_EQ(m->name, "Door");
  EXPECT_TRUE(m->is_Push);
  EXPECT_TRUE(m->offlinePush);
  EXPECT_FALSE(m->synchro);
  EXPECT_EQ(m->wifiName, "home");
  EXPECT_EQ(m->time_zone, 480);
  EXPECT_EQ(m->timeZoneString, timeZoneAbbreviation(480));
  // 480 minutes are 8 hours. This looks at the text itself, where the line before compares it with
  // another result of timeZoneAbbreviation().
  EXPECT_TRUE(m->timeZoneString.contains("08")) << m->timeZoneString.toStdString();
  EXPECT_FALSE(m->isShare);
  EXPECT_FALSE(m->isAlarm_push || m->isSee_videos);

  // 2^53 + 1 has no exact double, so the id survives only if it is read as an integer all the way.
  const auto big = deviceFromOwnRow(row(R"({"id":9007199254740993})"));
  EXPECT_EQ(big->device_id, 9007199254740993LL);
  // Numbers beyond 64 bits are held to the range, not converted out of it.
  const auto huge = deviceFromOwnRow(row(R"({"id":1e300,"time_zone":-1e300,"uid":1e19})"));
  EXPECT_GT(huge->device_id, 9000000000000000000LL);
  EXPECT_LT(huge->time_zone, -9000000000000000000LL);
  EXPECT_TRUE(huge->timeZoneString.isEmpty());
  // The largest double below 2^63 is 2^63 - 1024 = 9223372036854774784, the value that 1e19 is
  // held to.
  EXPECT_TRUE(huge->uuid.startsWith("9223372036854774784")) << huge->uuid.toStdString();

  const auto empty = deviceFromOwnRow(row(R"({"name":null,"push":null})"));
  EXPECT_TRUE(empty->name.isNull());
  EXPECT_TRUE(empty->uuid.isNull());
  EXPECT_FALSE(empty->is_Push);
  EXPECT_EQ(empty->device_id, 0);
}

TEST(SharedRow, SharedFlagsAndEmptyOwnFields) {
  // A shared row's id and time_zone are not taken over: 77 and 60 must not appear in the model.
  // Its status drives the push flag.
  const auto m = deviceFromSharedRow(
      row(R"({"duid":"PLCAM","remarkname":"Street","status":1,"id":77,"time_zone":60})"));
  EXPECT_TRUE(m->isShare);
  EXPECT_TRUE(m->is_Push);
  EXPECT_EQ(m->uuid, "PLCAM");
  EXPECT_EQ(m->name, "Street");
  EXPECT_EQ(m->device_id, 0);
  EXPECT_EQ(m->time_zone, 0);
  EXPECT_TRUE(m->timeZoneString.isNull());
}

TEST(CloudRows, ListsParseOnlyArrays) {
  // No value means the reply was no list, an empty list means no devices; the refresh needs the
  // two apart to keep its old rows on a failure.
  EXPECT_FALSE(ownDevicesFromList("<html>busy</html>"));
  EXPECT_FALSE(ownDevicesFromList(R"({"message":"invalid token"})"));
  ASSERT_TRUE(ownDevicesFromList("[]"));
  EXPECT_TRUE(ownDevicesFromList("[]")->empty());
  const auto two = sharedDevicesFromList(R"([{"duid":"A"},{"duid":"B"}])");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1]->uuid, "B");
}

// A uid becomes part of request paths, file names and keys: a row whose uid is anything but
// letters and digits is left out, and the rows around it stay.
TEST(CloudRows, ARowWithAHostileUidIsDroppedAndTheOthersKept) {
  struct Case {
    const char* uid;   // the JSON value of the row's uid
    const char* kept;  // the record's uid; nullptr: the row is dropped
  };
  const Case cases[] = {
      {R"("PLCAM000000000000009")", "PLCAM000000000000009"},
      {"12345", "12345"},  // a number reads as its digits
      {R"("../../tmp/x")", nullptr},
      {R"("..")", nullptr},
      {R"("")", nullptr},
      {R"("a/b")", nullptr},
      {R"("a%2Fb")", nullptr},
      {R"("a?b#c")", nullptr},
      {R"("PL CAM")", nullptr},
      {R"("PLCAM\n1")", nullptr},
      {R"("\u00e9t\u00e9")", nullptr},       // letters, but not ASCII
      {R"("\uff30\uff2c\uff11")", nullptr},  // full-width "PL1"
      {"-5", nullptr},
      {"null", nullptr},
      {"{}", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uid);
    std::vector<QString> expected{"PLA1", "PLB2"};
    // The tested row stands between two good ones, so a kept uid goes in at index 1 and a dropped
    // one leaves {PLA1, PLB2}.
    if (c.kept) expected.insert(expected.begin() + 1, c.kept);
    for (const char* key : {"uid", "duid"}) {
      // The uid is pasted in as raw JSON, which lets a case be a number, null or an object. One
      // pass fills both places, so the "%2" in "a%2Fb" is kept.
      const QByteArray list =
          QStringLiteral(R"([{"%1":"PLA1"},{"%1":%2},{"%1":"PLB2"}])").arg(key, c.uid).toUtf8();
      const auto rows =
          QLatin1String(key) == "uid" ? ownDevicesFromList(list) : sharedDevicesFromList(list);
      ASSERT_TRUE(rows);
      std::vector<QString> uids;
      for (const auto& m : *rows) uids.push_back(m->uuid);
      EXPECT_EQ(uids, expected) << key;
    }
  }
  // A row that is no object has no uid either.
  const auto own = ownDevicesFromList(R"([{"uid":"PLA1"},"PLB2",7,null])");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->size(), 1u);
}

TEST(DeviceModelCopy, FieldDictionaryCopiesEveryField) {
  DeviceModel source;
  source.device = "3";
  source.img = "";
  source.name = "Cam";
  source.uuid = "PLCAM";
  source.device_id = 3000000000LL;
  source.is_Push = true;
  source.isShare = true;
  source.time_zone = -300;
  source.timeZoneString = "GMT-5";
  source.isAlarm_push = true;
  source.isCall = 1;
  source.callKitUUID = QUuid::createUuid();
  const QVariantMap dictionary = source.getDictionaryFromSelf();
  EXPECT_FALSE(dictionary.contains("deviceAccessToken"));  // nil texts have no entry
  EXPECT_TRUE(dictionary.contains("img"));                 // an empty text is not nil
  const auto copy = DeviceModel::initWithDictionary(dictionary);
  EXPECT_EQ(*copy, source);
  // Equality of texts does not see null against empty, so both are checked by themselves.
  EXPECT_TRUE(copy->deviceAccessToken.isNull());
  EXPECT_FALSE(copy->img.isNull());

  QVariantMap foreign = dictionary;
  foreign.insert("color", "red");
  EXPECT_EQ(*DeviceModel::initWithDictionary(foreign), source);
}

}  // namespace
}  // namespace devices
