// The share records, the window and permission texts, the request bodies and URLs, and what
// each reply means, held to the texts and bytes on their own.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "account/my_http_manneger.h"
#include "platform/testing/strings.h"
#include "sharing/share_device_info_model.h"
#include "sharing/share_permission.h"
#include "sharing/share_requests.h"
#include "sharing/share_set_model.h"

namespace sharing {
namespace {

using platform::testing::t;

// Bodies are compared parsed, so key order and spacing do not matter but types do: "480" and 480
// differ. Text that is no JSON object gives an empty object, so a mistyped literal in a test shows
// up as missing keys.
QJsonObject object(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

TEST(ShareSetModel, MemberTestComparesIntegerValues) {
  struct Case {
    QStringList members;
    QString asked;
    bool found;
  };
  // Both sides are read as whole numbers: leading zeros, a leading space and trailing letters drop
  // out, and text without a number reads as 0, so two such words match each other. 4294967301 is
  // 2^32 + 5; cut to 32 bits it would read as 5, which is why it must not match "5".
  const Case cases[] = {
      {{"12"}, "0012", true},
      {{"0012"}, "12", true},
      {{"12ab"}, "12", true},
      {{"abc"}, "xyz", true},  // both read as 0
      {{"12", "34"}, "34", true},
      {{"12"}, "13", false},
      {{}, "12", false},
      {{"4294967301"}, "4294967301", true},
      {{"4294967301"}, "5", false},
      {{" 7"}, "7", true},
  };
  for (const Case& c : cases) {
    ShareSetModel model;
    model.friUidArr = c.members;
    EXPECT_EQ(model.checkSuidIsExistWithFri_uid(c.asked), c.found)
        << c.members.join(',').toStdString() << " / " << c.asked.toStdString();
  }
}

// Permission words are compared as text, unlike the member ids above: a different case or a
// trailing space is a different word. A fresh record has empty lists and answers no without being
// filled first.
TEST(ShareSetModel, WordTestIsExactAndFreshRecordsAnswerNo) {
  ShareSetModel model;
  EXPECT_FALSE(model.checkPerIsExistWithPer("See_video"));
  EXPECT_FALSE(model.checkSuidIsExistWithFri_uid("1"));
  EXPECT_TRUE(model.perArr.isEmpty());
  EXPECT_TRUE(model.friUidArr.isEmpty());
  model.perArr = {"See_video"};
  EXPECT_TRUE(model.checkPerIsExistWithPer("See_video"));
  EXPECT_FALSE(model.checkPerIsExistWithPer("see_video"));
  EXPECT_FALSE(model.checkPerIsExistWithPer("See_video "));
}

// Values are converted to the field's own type whichever way they come: the number 1234 becomes
// the text "1234" and the text "480" becomes the number 480. The record's "id" lands in dev_id,
// and an unknown key such as "color" is passed over.
TEST(ShareSetModel, ReadsItsFieldsAndTheRecordIdFromAnObject) {
  const auto model = ShareSetModel::initWithDictionary(
      object(R"({"id": 17, "duid": "PLBELL", "suid": 1234, "starttime": "480",
                 "endtime": 1200, "group_name": "Anna", "color": "red"})"));
  EXPECT_EQ(model.dev_id, 17);
  EXPECT_EQ(model.duid, "PLBELL");
  EXPECT_EQ(model.suid, "1234");
  EXPECT_EQ(model.starttime, 480);
  EXPECT_EQ(model.endtime, 1200);
  EXPECT_EQ(model.group_name, "Anna");
  // The description leaves out suid and group_name although both are set, and prints an empty
  // member list as "()".
  EXPECT_EQ(model.description(),
            "\ndev_id = 17\nduid = PLBELL\nstarttime = 480\nendtime = 1200\nfriUidArr = ()\n");
}

TEST(ShareDeviceInfoModel, ReadsRowsWhateverFormTheirValuesCome) {
  struct Case {
    const char* row;
    QString suid;
    int64_t starttime;
    QString per;
  };
  // The id stays text, so "0042" keeps its zeros, while the start time "540" turns into a number.
  // A null and a missing key give the same result, empty text or 0, and a nested object under an
  // unknown key does not disturb the other fields.
  const Case cases[] = {
      {R"({"suid": 1234, "starttime": 1320, "per": "See_video,Alarm_push"})", "1234", 1320,
       "See_video,Alarm_push"},
      {R"({"suid": "0042", "starttime": "540"})", "0042", 540, ""},
      {R"({"suid": 4294967301, "starttime": 0})", "4294967301", 0, ""},
      {R"({"suid": null, "starttime": null, "per": null})", "", 0, ""},
      {R"({"id": 9, "remark": {"a": 1}, "suid": "7"})", "7", 0, ""},
  };
  for (const Case& c : cases) {
    const auto row = ShareDeviceInfoModel::initWithDictionary(object(c.row));
    EXPECT_EQ(row.suid, c.suid) << c.row;
    EXPECT_EQ(row.starttime, c.starttime) << c.row;
    EXPECT_EQ(row.per, c.per) << c.row;
  }
  // group_name and realm differ here on purpose of the check: each must come from its own key. The
  // end of 360 lies below the start of 1320 and is kept as it came.
  const auto full = ShareDeviceInfoModel::initWithDictionary(object(
      R"({"group_name": "Anna,Ben", "duid": "PLBELL", "friendname": "anna", "per": "See_video",
          "realm": "Anna", "suid": "1002", "starttime": 1320, "endtime": 360, "id": 5})"));
  EXPECT_EQ(full.group_name, "Anna,Ben");
  EXPECT_EQ(full.duid, "PLBELL");
  EXPECT_EQ(full.friendname, "anna");
  EXPECT_EQ(full.realm, "Anna");
  EXPECT_EQ(full.endtime, 360);
}

TEST(ShareTexts, WindowAndPermissionTexts) {
  const QString mark = "(" + t("ShareSettingViewLanguage8") + ")";
  struct Case {
    int64_t start, end;
    QString text;
  };
  // Times are minutes since midnight: 1320 / 60 gives 22:00 and 360 / 60 gives 06:00. The mark is
  // added when the end is not later than the start, so equal times such as 600 and 600 get it too.
  // 1440 stays 24:00 instead of wrapping to 00:00, and so a window from 0 to 1440 goes unmarked.
  const Case windows[] = {
      {0, 0, "00:00-00:00" + mark}, {1320, 360, "22:00-06:00" + mark}, {540, 1020, "09:00-17:00"},
      {480, 1200, "08:00-20:00"},   {600, 600, "10:00-10:00" + mark},  {0, 1440, "00:00-24:00"},
      {0, 1439, "00:00-23:59"},
  };
  for (const Case& c : windows) EXPECT_EQ(windowText(c.start, c.end), c.text) << c.start;
  EXPECT_EQ(minuteText(1440), "24:00");

  EXPECT_EQ(SharePermission::textOf({}), "");
  EXPECT_EQ(SharePermission::textOf({"See_video"}), t("See_video"));
  EXPECT_EQ(SharePermission::textOf({"See_video", "Alarm_push"}),
            t("See_video") + ", " + t("Alarm_push"));
  // A word without a translation is shown as it is, so a permission unknown to the app still
  // appears in the text.
  EXPECT_EQ(SharePermission::textOf({"Alarm_push", "Odd_word"}), t("Alarm_push") + ", Odd_word");
  // The order counts as well as the words, since the lists are compared element by element.
  EXPECT_EQ(SharePermission::all(),
            (QStringList{"See_video", "Replay_theater", "Video_intercom", "Alarm_push"}));
}

TEST(ShareRequests, BodiesHoldExactlyTheirKeysAndTypes) {
  ShareSetModel model;
  model.duid = "PLBELL00000000000001";
  model.friUidArr = {"1002", "4294967301"};
  model.group_name = "Anna,Ben";
  model.starttime = 1320;
  model.endtime = 360;
  model.perArr = {"See_video", "Alarm_push"};
  const QByteArray body = ShareRequests::shareGroupBody(model);
  // Checked on the raw bytes, because the indentation is lost once the body is parsed.
  EXPECT_TRUE(body.contains("\n    \"")) << "pretty-printed";
  // The member ids and both times travel as text, while status is a number. Whole objects are
  // compared, so an extra key fails as surely as a missing one.
  EXPECT_EQ(object(body), object(R"({"duid": "PLBELL00000000000001",
                                     "suids": ["1002", "4294967301"], "group_name": "Anna,Ben",
                                     "starttime": "1320", "endtime": "360",
                                     "per": ["See_video", "Alarm_push"], "status": 0})"));

  // The body takes the name unescaped; percent escapes belong to the URLs only.
  EXPECT_EQ(object(ShareRequests::renameBody("李 & co")), object(R"({"group_name": "李 & co"})"));

  // Unlike the share body, the transfer sends the id as a number. The value lies above 32 bits, so
  // a narrowing on the way would change it.
  const QByteArray transfer = ShareRequests::transferBody("PLBELL00000000000001", 4294967301);
  const QJsonObject sent = object(transfer);
  EXPECT_EQ(sent.size(), 3);
  EXPECT_TRUE(sent["suid"].isDouble());
  EXPECT_EQ(sent["suid"].toInteger(), 4294967301);
  EXPECT_TRUE(sent["status"].isDouble());
  EXPECT_EQ(sent["status"].toInteger(), 0);
  EXPECT_EQ(sent["duid"].toString(), "PLBELL00000000000001");
  // Reading the number back cannot show how it was written: 4.294967301e+09 would parse to the
  // same value. The raw text pins the plain digits.
  EXPECT_TRUE(transfer.contains("\"suid\": 4294967301"));
}

TEST(ShareRequests, NamesAreEscapedSegmentBySegment) {
  struct Case {
    QString name;
    QString escaped;
    bool segment = true;  // false: no path may hold it, a query may
  };
  // A percent sign is itself escaped, so "50%41" becomes "50%2541" and one decoding gives the name
  // back. A slash becomes %2F and keeps "x/y" within one segment. Dots are left as they are by
  // escaping, so "." and ".." would still be read as path steps, and an empty name would leave no
  // segment at all; these three get no path. "..." is an ordinary name.
  const Case cases[] = {
      {"Anna,Ben", "Anna,Ben"}, {"Anna Ben", "Anna%20Ben"}, {"A&B", "A%26B"},
      {"x/y", "x%2Fy"},         {"a#b", "a%23b"},           {"50%41", "50%2541"},
      {"李", "%E6%9D%8E"},      {"q?=1", "q%3F%3D1"},       {"a+b", "a%2Bb"},
      {"../x", "..%2Fx"},       {"%2E%2E", "%252E%252E"},   {"...", "..."},
      {"..", "..", false},      {".", ".", false},          {"", "", false},
  };
  const QString base = account::CloudAPIBaseURL();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(ShareRequests::escape(c.name), c.escaped);
    // Checked for each case, the three refused as paths included: in a query, dots have no special
    // meaning.
    EXPECT_EQ(ShareRequests::groupRowsUrl(c.name), base + "/device/share/group?group=" + c.escaped);
    if (c.segment) {
      EXPECT_EQ(ShareRequests::changeUrl(c.name), base + "/device/share/group/" + c.escaped);
    } else {
      // Change, rename and delete share the refusal, so a caller must handle an empty optional
      // before sending.
      EXPECT_EQ(ShareRequests::changeUrl(c.name), std::nullopt);
      EXPECT_EQ(ShareRequests::renameUrl(c.name), std::nullopt);
      EXPECT_EQ(ShareRequests::deleteUrl(c.name), std::nullopt);
    }
  }
  EXPECT_EQ(ShareRequests::renameUrl("A B"), base + "/device/share/app/A%20B");
  EXPECT_EQ(ShareRequests::deleteUrl("A B"), base + "/device/delete/group/share/A%20B");
  EXPECT_EQ(ShareRequests::deviceRowsUrl("PL 1"), base + "/device/share/device?uid=PL%201");
}

// The status is 200 for each reply made here, so the cases differ only in type and body, and what
// the reply means has to come from those.
account::CloudReply reply(const char* mime, const char* body) {
  account::HttpUrlResponse response;
  response.statusCode = 200;
  response.mimeType = mime;
  return {QByteArray(body), response, std::nullopt};
}

// No body and no response, just the error: what a caller gets when the exchange itself failed. The
// kind of failure defaults to no connection.
account::CloudReply transportError(
    account::HttpFailure failure = account::HttpFailure::NoConnection) {
  return {std::nullopt, std::nullopt, account::HttpError{99, "connection refused", failure}};
}

TEST(ShareReplies, SaveRepliesBecomeTipsAndWaysBack) {
  struct Case {
    account::CloudReply reply;
    const char* change;
    bool changeAuto, changeBack;
    const char* create;
    bool createAuto, createBack;
  };
  // The same reply is read twice, once for changing a share and once for creating one. A failed
  // change leaves its tip standing, while a failed create mostly lets it hide by itself; success
  // JSON under text/html is a failure for both and hides for neither. Only a transport error keeps
  // the user on the page, for there was no answer from the cloud.
  const Case cases[] = {
      {reply("application/json", R"({"message":"success"})"), "ShareSettingViewLanguage9", true,
       true, "ShareSettingViewLanguage11", true, true},
      {reply("application/json", R"({"message":"Sharing upper limit"})"),
       "ShareSettingViewLanguage13", true, true, "ShareSettingViewLanguage13", true, true},
      {reply("application/json", R"({"message":"not friend"})"), "ShareSettingViewLanguage10",
       false, true, "ShareSettingViewLanguage12", true, true},
      {reply("application/json", R"({"message":"invalid token"})"), "ShareSettingViewLanguage10",
       false, true, "ShareSettingViewLanguage12", true, true},
      {reply("application/json", "not json"), "ShareSettingViewLanguage10", false, true,
       "ShareSettingViewLanguage12", true, true},
      {reply("text/html", R"({"message":"success"})"), "ShareSettingViewLanguage10", false, true,
       "ShareSettingViewLanguage12", false, true},
      {transportError(), "ShareSettingViewLanguage10", true, false, "ShareSettingViewLanguage12",
       true, false},
  };
  for (const Case& c : cases) {
    const SaveTip change = changeTip(c.reply);
    EXPECT_EQ(change.key, c.change) << c.change;
    EXPECT_EQ(change.autoHidden, c.changeAuto) << c.change;
    EXPECT_EQ(change.goesBack, c.changeBack) << c.change;
    const SaveTip create = createTip(c.reply);
    EXPECT_EQ(create.key, c.create) << c.create;
    EXPECT_EQ(create.autoHidden, c.createAuto) << c.create;
    EXPECT_EQ(create.goesBack, c.createBack) << c.create;
  }
}

TEST(ShareReplies, TransferRepliesBecomeTipsAndTheFinishValue) {
  struct Case {
    account::CloudReply reply;
    bool shown;
    QString text;
    bool success;
  };
  // A failure says why under "The hand-over failed"; the cloud's own word stands alone.
  const auto failed = [](const QString& reason) {
    return t("TransferViewLanguage5") + "\n" + reason;
  };
  // The cloud's push token message is replaced by a translated one whose %@ takes the friend's
  // name. Other messages, "invalid token" for one, are shown unchanged and without the heading. An
  // object without a message and an array both count as a bad reply, while a reply of the wrong
  // type shows nothing.
  const Case cases[] = {
      {reply("application/json", R"({"message":"success"})"), true, t("TransferViewLanguage4"),
       true},
      {reply("application/json", R"({"message":"Friend push token failure"})"), true,
       failed(t("TransferViewLanguage7").replace("%@", "anna")), false},
      {reply("application/json", R"({"message":"Sharing upper limit"})"), true,
       "Sharing upper limit", false},
      {reply("application/json", R"({"message":"invalid token"})"), true, "invalid token", false},
      {reply("application/json", R"({"code":1})"), true, failed(t("CloudErrorBadReply")), false},
      {reply("application/json", R"(["success"])"), true, failed(t("CloudErrorBadReply")), false},
      {reply("text/html", R"({"message":"success"})"), false, "", false},
      {transportError(), true, failed(t("CloudErrorNoConnection")), false},
      {transportError(account::HttpFailure::NoAnswer), true, failed(t("CloudErrorNoAnswer")),
       false},
      {transportError(account::HttpFailure::NotTrusted), true, failed(t("CloudErrorNotTrusted")),
       false},
  };
  for (const Case& c : cases) {
    const TransferOutcome outcome = transferOutcome(c.reply, "anna");
    // Shown and success are separate answers: most failures are shown, and the wrong type is
    // neither shown nor a success.
    EXPECT_EQ(outcome.shown, c.shown) << c.text.toStdString();
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(outcome.success, c.success) << c.text.toStdString();
  }
}

}  // namespace
}  // namespace sharing
