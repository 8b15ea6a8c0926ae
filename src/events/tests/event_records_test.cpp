/*
 * Turns cloud event records into models and checks how those are named, described and paged into a
 * list. Small JSON texts go through convertEventRecord with a time zone and a name lookup; models
 * filled by hand cover clip names and descriptions. The paging tests drive an EventListModel:
 * firstPage or nextPage hands out a request, and mergeReply or requestFailed takes that same
 * request back. Replies and lookups are supplied here, so no cloud is asked.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "events/device_alarm_model.h"
#include "events/device_event_model.h"
#include "events/event_list_model.h"

namespace events {
namespace {

QJsonObject record(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Finds no name for any uid; a converted event then carries the uid itself as its name.
std::optional<QString> noDevice(const QString&) { return std::nullopt; }

TEST(EventTime, ParsesTheCloudsTextToItsInstant) {
  struct Case {
    const char* text;
    std::optional<int64_t> ms;
  };
  // The first four texts name one instant: 13:50:10 at +05:30 and 03:20:10 at -05:00 are both
  // 08:20:10 UTC. The rest must give nullopt, among them February 30 and a space in place of the
  // T.
  const Case cases[] = {
      {"2026-12-12T08:20:10.250Z", 1797063610250},
      {"2026-12-12T13:50:10.250+0530", 1797063610250},
      {"2026-12-12T13:50:10.250+05:30", 1797063610250},
      {"2026-12-12T03:20:10.250-0500", 1797063610250},
      {"2026-12-12T08:20:10Z", std::nullopt},     // no milliseconds
      {"2026-12-12T08:20:10.250", std::nullopt},  // no zone
      {"2026-02-30T08:20:10.250Z", std::nullopt},
      {"2026-12-12 08:20:10.250Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseEventTime(c.text), c.ms) << c.text;
}

// Both long times lie above 2^53 = 9007199254740992, where a double no longer holds each integer:
// 9007199254740993 would come back as 9007199254740992. The test passes only if they are read as
// 64-bit integers.
TEST(EventRecord, ConvertsEveryMemberAndKeepsSixtyFourBitTimesExact) {
  const auto event = convertEventRecord(
      record(R"({"time":"2026-12-11T23:30:00.999Z","event_guid":"g1","id":77,"img":"aW1n",
                 "uid":"PLBELL00000000000001","info":"aW5mbw==","video_status":1,
                 "starttime":9007199254740993,"endtime":18446744073709551,"width":1280,
                 "height":720.5,"type":3})"),
      QTimeZone("Asia/Kolkata"), [](const QString& uid) -> std::optional<QString> {
        if (uid == "PLBELL00000000000001") return QString("Front door");
        return std::nullopt;
      });
  ASSERT_TRUE(event);
  const auto& e = **event;
  EXPECT_EQ(e.time_day, "2026-12-12");  // east of UTC: the next local day
  EXPECT_EQ(e.time_hour, "05:00:00");
  // Whole seconds since 1970 in UTC, whatever the zone: the .999 is cut off, not rounded up to
  // 1797031801.
  EXPECT_EQ(e.timestamp, 1797031800u);
  EXPECT_EQ(e.event_guid, "g1");
  EXPECT_EQ(e.event_id, "77");
  EXPECT_EQ(e.img, "aW1n");
  EXPECT_EQ(e.uid, "PLBELL00000000000001");
  EXPECT_EQ(e.name, "Front door");
  EXPECT_EQ(e.info, "aW5mbw==");
  EXPECT_TRUE(e.video_status);
  EXPECT_EQ(e.starttime, 9007199254740993u);
  EXPECT_EQ(e.endtime, 18446744073709551u);
  EXPECT_FLOAT_EQ(e.width, 1280);
  EXPECT_FLOAT_EQ(e.height, 720.5);
  EXPECT_EQ(e.type, devices::DeviceEventType::Sound);
  EXPECT_FALSE(e.isDownload);
}

// A member of the wrong JSON kind takes its default even when its text could be read as a number:
// "123" gives 0, and type "4" gives Ring, not the type numbered 4.
TEST(EventRecord, MembersOfAnotherKindCountAsAbsent) {
  const auto event =
      convertEventRecord(record(R"({"time":"2026-12-12T08:00:00.000Z","uid":"PLGONE00000000000009",
                 "starttime":"123","endtime":null,"video_status":"yes","type":"4",
                 "width":"9","img":5})"),
                         QTimeZone::utc(), noDevice);
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)->name, "PLGONE00000000000009");  // not in the registry: the uid
  EXPECT_EQ((*event)->starttime, 0u);
  EXPECT_EQ((*event)->endtime, 0u);
  EXPECT_FALSE((*event)->video_status);
  EXPECT_EQ((*event)->type, devices::DeviceEventType::Ring);
  EXPECT_EQ((*event)->width, 0);
  EXPECT_TRUE((*event)->img.isEmpty());
  // Time is the member a record cannot do without: missing, or a number in place of text, it
  // leaves no record at all.
  EXPECT_FALSE(convertEventRecord(record(R"({"uid":"A1"})"), QTimeZone::utc(), noDevice));
  EXPECT_FALSE(convertEventRecord(record(R"({"time":7})"), QTimeZone::utc(), noDevice));
}

TEST(EventRecord, TheTypeIsTheNumbersWholePartHeldToSixtyFourBits) {
  constexpr int64_t kTop = 9223372036854774784;  // the largest double below 2^63
  // Fractions are cut toward zero, so 3.7 gives 3. 5.7e49 is far outside int64, where a plain cast
  // would be undefined; it is held to 2^63 - 1024 = 9223372036854774784, and the negative one to
  // the same size with a minus, not to the lowest int64.
  const std::pair<const char*, int64_t> cases[] = {
      {"3", 3},         {"9007199254740993", 9007199254740993},
      {"3.7", 3},       {"-2", -2},
      {"5.7e49", kTop}, {"-5.7e49", -kTop},
  };
  for (const auto& [type, expected] : cases) {
    const QByteArray json =
        QByteArray(R"({"time":"2026-12-12T08:00:00.000Z","type":)") + type + "}";
    const auto event = convertEventRecord(record(json.constData()), QTimeZone::utc(), noDevice);
    ASSERT_TRUE(event) << type;
    EXPECT_EQ(static_cast<int64_t>((*event)->type), expected) << type;
  }
}

// Berlin leaves summer time at 01:00 UTC on this day: 00:30 UTC is 02:30 at +02:00, and 01:30 UTC
// is 02:30 again at +01:00. The hour text cannot tell the two apart, but the timestamps can.
TEST(EventRecord, TheRepeatedAutumnHourGivesTwoTimestamps) {
  const QTimeZone berlin("Europe/Berlin");
  const auto first =
      convertEventRecord(record(R"({"time":"2026-10-25T00:30:00.000Z"})"), berlin, noDevice);
  const auto second =
      convertEventRecord(record(R"({"time":"2026-10-25T01:30:00.000Z"})"), berlin, noDevice);
  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first)->time_hour, "02:30:00");
  EXPECT_EQ((*second)->time_hour, "02:30:00");
  EXPECT_EQ((*second)->timestamp - (*first)->timestamp, 3600u);
}

TEST(EventRecord, ClipNamesCarryTheDeviceAndRefuseUnsafeUids) {
  DeviceEventModel event;
  event.timestamp = 1797067210;
  // A name is "<timestamp>_<uid>". Path characters, a space, digits alone or an empty uid give
  // nullopt, so a caller must handle having no name.
  const std::pair<const char*, std::optional<QString>> cases[] = {
      {"PLBELL00000000000001", QString("1797067210_PLBELL00000000000001")},
      {"PLCAM000000000000001", QString("1797067210_PLCAM000000000000001")},
      {"../etc/passwd", std::nullopt},
      {"PL BELL", std::nullopt},
      {"12345", std::nullopt},  // would read as a live recording's "<seconds>_<n>"
      {"", std::nullopt},
  };
  for (const auto& [uid, name] : cases) {
    event.uid = uid;
    EXPECT_EQ(event.clipName(), name) << uid;
  }
}

// An alarm is a device record: a log line through either type names the alarm with its device.
TEST(DeviceAlarm, DescribesTheAlarmWithItsDevice) {
  DeviceAlarmModel alarm;
  alarm.img = "https://pictures.example/door.jpg";
  alarm.name = "Front door";
  alarm.uuid = "PLBELL00000000000001";
  alarm.type = -2;
  alarm.url = "https://clips.example/1797067210.mp4";
  alarm.time = "2026-12-12T08:59:00.000Z";
  // The base reference makes this depend on virtual dispatch: a description merely hidden in the
  // alarm type would not be reached from here.
  const devices::DeviceModel& device = alarm;
  EXPECT_EQ(device.description(),
            "img:https://pictures.example/door.jpg\n, name:Front door\n, "
            "time:2026-12-12T08:59:00.000Z\n, type:-2\n, "
            "url:https://clips.example/1797067210.mp4\n, uuid:PLBELL00000000000001\n");
}

// Texts from the cloud and the devices go into the text forms as they are: a "%1" in one is not a
// place for the next field.
TEST(EventTextForms, PercentSignsInEveryFieldStayAsTheyCame) {
  // With chained QString::arg calls, a "%1" inside an already inserted img would be taken as the
  // place for the next field. The samples cover plain, doubled and localized (%L1) markers and a
  // percent sign with no number after it.
  for (const QString percent : {"50%1 off", "%2%3", "%L1", "%%4", "100%"}) {
    SCOPED_TRACE(percent.toStdString());
    DeviceEventModel event;
    event.img = percent + "img";
    event.time_hour = percent + "hour";
    event.name = percent + "name";
    event.type = devices::DeviceEventType::LowBattery;
    EXPECT_EQ(event.description(), "\nimg:" + event.img + "\ntype:4\ntime_hour:" + event.time_hour +
                                       "\nname:" + event.name + "\n");
    DeviceAlarmModel alarm;
    alarm.img = percent + "img";
    alarm.name = percent + "name";
    alarm.time = percent + "time";
    alarm.type = 7;
    alarm.url = percent + "url";
    alarm.uuid = percent + "uuid";
    EXPECT_EQ(alarm.description(), "img:" + alarm.img + "\n, name:" + alarm.name +
                                       "\n, time:" + alarm.time + "\n, type:7\n, url:" + alarm.url +
                                       "\n, uuid:" + alarm.uuid + "\n");
  }
}

// Pages of records for the paging tests: `count` events of one device, ids from `firstId`,
// one minute apart going back from 09:00 UTC on `day`.
QByteArray page(int firstId, int count, const char* day = "2026-12-12") {
  QJsonArray rows;
  // The minute depends on the id alone: id 0 is 08:59, and page(100, 3) gives 08:19, 08:18 and
  // 08:17. An id sent on two pages therefore has the same time on both, but ids 60 apart share a
  // minute, so times fall steadily only within a run such as 0 to 59.
  for (int i = 0; i < count; ++i) {
    const int minute = (firstId + i) % 60;
    rows.append(QJsonObject{
        {"id", QString::number(firstId + i)},
        {"uid", "PLBELL00000000000001"},
        {"time", QString("%1T08:%2:00.000Z").arg(day).arg(59 - minute, 2, 10, QChar('0'))}});
  }
  return QJsonDocument(rows).toJson();
}

int count(const EventListModel& list) { return int(list.allEvents().size()); }

TEST(EventPaging, PullUpsAskThePageAfterTheLastThatBroughtEvents) {
  EventListModel list(noDevice);
  const auto utc = QTimeZone::utc();
  // On an empty list a pull-up asks page 0 again.
  auto up = list.nextPage();
  ASSERT_TRUE(up);
  EXPECT_EQ(up->page, 0);
  EXPECT_FALSE(list.nextPage()) << "no second pull-up while one is out";
  EXPECT_TRUE(list.mergeReply(*up, page(0, 20), utc));
  up = list.nextPage();
  EXPECT_EQ(up->page, 1);
  list.requestFailed(*up);  // a failed page is asked again
  up = list.nextPage();
  EXPECT_EQ(up->page, 1);
  list.mergeReply(*up, page(20, 20), utc);
  up = list.nextPage();
  EXPECT_EQ(up->page, 2);
  list.mergeReply(*up, page(0, 0), utc);  // an empty page: no advance
  EXPECT_EQ(list.nextPage()->page, 2);
  EXPECT_EQ(count(list), 40);
}

TEST(EventPaging, APullDownReplacesTheListAndDropsOlderReplies) {
  EventListModel list(noDevice);
  const auto utc = QTimeZone::utc();
  auto first = list.firstPage();
  list.mergeReply(first, page(0, 20), utc);
  const auto up = list.nextPage();
  const auto down = list.firstPage();  // a pull-down while page 1 is out
  EXPECT_FALSE(list.mergeReply(*up, page(20, 20), utc)) << "overtaken by the pull-down";
  // The 20 old rows are still there: asking for page 0 clears nothing, only its merged reply
  // replaces them.
  EXPECT_EQ(count(list), 20);
  EXPECT_TRUE(list.mergeReply(down, page(100, 3), utc));
  EXPECT_EQ(count(list), 3);
  EXPECT_EQ(list.page(), 0);
  // Not JSON: nothing changes, not even for page 0.
  const auto again = list.firstPage();
  EXPECT_FALSE(list.mergeReply(again, "<html>", utc));
  EXPECT_EQ(count(list), 3);
}

TEST(EventPaging, AnEventOnTwoPagesIsListedOnce) {
  EventListModel list(noDevice);
  const auto utc = QTimeZone::utc();
  list.mergeReply(list.firstPage(), page(0, 20), utc);
  // Two new events shifted the cloud's pages: page 1 starts with the last two of page 0.
  list.mergeReply(*list.nextPage(), page(18, 20), utc);
  // Ids 0 to 19 came first, then 18 to 37; 18 and 19 repeat, so 20 + 20 - 2 = 38 remain.
  EXPECT_EQ(count(list), 38);
}

TEST(EventPaging, GroupsByLocalDayNewestFirst) {
  EventListModel list(noDevice);
  QJsonArray rows;
  // Given out of order and without ids. At +05:30 they become 15:30 on the 11th, then 14:30, 05:00
  // and 13:30 on the 12th, so 23:30 UTC on the 11th moves to the later day. Sharing a uid and
  // having no id does not make them duplicates.
  for (const char* time : {"2026-12-11T10:00:00.000Z", "2026-12-12T09:00:00.000Z",
                           "2026-12-11T23:30:00.000Z", "2026-12-12T08:00:00.000Z"})
    rows.append(QJsonObject{{"time", time}, {"uid", "A1"}});
  list.mergeReply(list.firstPage(), QJsonDocument(rows).toJson(), QTimeZone("Asia/Kolkata"));
  const auto& days = list.dataSource();
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].time_Day, "2026-12-12");
  ASSERT_EQ(days[0].eventLists.size(), 3u);
  EXPECT_EQ(days[0].eventLists[0]->time_hour, "14:30:00");
  EXPECT_EQ(days[0].eventLists[1]->time_hour, "13:30:00");
  EXPECT_EQ(days[0].eventLists[2]->time_hour, "05:00:00");
  EXPECT_EQ(days[1].time_Day, "2026-12-11");
  EXPECT_EQ(list.eventAt(1, 0)->time_hour, "15:30:00");
  EXPECT_FALSE(list.eventAt(2, 0));
}

}  // namespace
}  // namespace events
