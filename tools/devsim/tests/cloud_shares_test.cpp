/*
 * Calls the cloud's share routes as the demo user and checks the message, body or content type
 * that comes back. Shares are seeded before each case, which is where the group "Anna" comes from.
 * User ids are looked up in the world's accounts and put into the JSON as text or as a number, a
 * difference the routes are strict about.
 */
#include "cloud_shares.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "cloud_request.h"
#include "local_world.h"

namespace devsim {
namespace {

using testing::send;

class CloudSharesTest : public ::testing::Test {
 protected:
  void SetUp() override { world->shares().seed(); }
  testing::Reply call(const char* method, const std::string& path, const QByteArray& body = {}) {
    return send(method, QString::fromStdString(world->cloudBaseUrl() + path), body,
                {{"Token", QByteArray::fromStdString(
                               world->accounts().userNamed(CloudAccounts::kDemoUser)->token)},
                 {"content-type", "application/json"}});
  }
  // A body that is no JSON object, or has no text under "message", gives an empty string, which
  // equals none of the expected words.
  QString word(const testing::Reply& reply) {
    return QJsonDocument::fromJson(reply.body).object()["message"].toString();
  }
  QByteArray id(const char* user) {
    return QByteArray::number(qint64(world->accounts().userNamed(user)->id));
  }
  LocalWorld world;
};

TEST_F(CloudSharesTest, SavesCheckTheBodyTheDeviceTheFriendsAndTheName) {
  const QByteArray ben = id(CloudShares::kBen);
  const QByteArray pal = id(CloudDevices::kPalUser);
  const QByteArray back = CloudDevices::kSecondDoorbell;
  // suids, start and status go in unquoted, so the caller decides their JSON type: R"("0")" makes
  // "starttime":"0", while "0" makes the number 0. An empty suids makes the list [].
  auto body = [&](const QByteArray& duid, const QByteArray& suids, const QByteArray& name,
                  const QByteArray& start = R"("0")", const QByteArray& status = "0") {
    return R"({"duid":")" + duid + R"(","suids":[)" + suids + R"(],"group_name":")" + name +
           R"(","starttime":)" + start + R"(,"endtime":"60","per":["See_video"],"status":)" +
           status + "}";
  };
  struct Case {
    QByteArray body;
    const char* word;
  };
  // The row that succeeds stands last because it saves the group "B", which the steps after the
  // loop look up and delete. The "Anna" row fails only because the seeded group already has that
  // name.
  const Case cases[] = {
      {body(back, "\"" + ben + "\"", "B", "0"), "parameter error"},  // a number, not text
      {body(back, ben, "B"), "parameter error"},                     // a number in suids
      {body(back, "\"" + ben + "\"", "B", R"("0")", "1"), "parameter error"},
      {R"({"duid":"x"})", "parameter error"},
      {body("PLCAM000000000000002", "\"" + ben + "\"", "B"), "device not found"},  // not own
      {body(back, "", "B"), "suids error"},
      {body(back, "\"" + pal + "\"", "B"), "not friend"},
      {body(back, "\"" + ben + "\"", "Anna"), "group_name exist"},
      {body(back, "\"" + ben + "\"", "B"), "success"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(word(call("POST", "device/app/share", c.body)), c.word) << c.body.toStdString();
  // Ben now shares the back door: the friend's list of shared devices shows it.
  const auto shares = world->cloudDevices().shares();
  // ben holds the id as decimal text, so it is turned back into a number to compare with userId.
  EXPECT_TRUE(std::any_of(shares.begin(), shares.end(), [&](const CloudShare& s) {
    return s.uid == CloudDevices::kSecondDoorbell && s.userId == ben.toLongLong();
  }));
  EXPECT_EQ(word(call("DELETE", "device/delete/group/share/B")), "success");
  // The first delete removed the group, so the same request now finds none.
  EXPECT_EQ(word(call("DELETE", "device/delete/group/share/B")), "group not found");
}

TEST_F(CloudSharesTest, ListsAndTheirSwitches) {
  const auto list = call("GET", "device/app/group/share");
  EXPECT_EQ(list.contentType, "text/html");
  EXPECT_NE(list.body.indexOf(R"("group_name":"Anna")"), -1);
  // Ids are text until the form is switched: an id of 5 reads "suid":"5" here and "suid":5 after
  // setSuidForm. The last check on the rows makes sure that no quoted id is left.
  EXPECT_NE(list.body.indexOf(R"("suid":")" + id(CloudShares::kAnna) + "\""), -1) << "text";
  world->shares().setSuidForm(SuidForm::Number);
  const QByteArray rows = call("GET", "device/share/group?group=Anna").body;
  EXPECT_NE(rows.indexOf(R"("suid":)" + id(CloudShares::kAnna)), -1) << "a number";
  EXPECT_EQ(rows.indexOf(R"("suid":")"), -1);
  // This route normally answers as text/html, so application/json is the wrong type here.
  world->shares().setListShape(CloudShares::kGroupListRoute, ShareListShape::WrongMime);
  EXPECT_EQ(call("GET", "device/app/group/share").contentType, "application/json");
  world->shares().setListShape(CloudShares::kGroupListRoute, ShareListShape::ExtraKeys);
  EXPECT_NE(call("GET", "device/app/group/share").body.indexOf(R"("remark":"extra")"), -1);
  // A group that doesn't exist gives an empty list, not an error message.
  EXPECT_EQ(call("GET", "device/share/group?group=Nobody").body, "[]");
  // A name holding "/" reaches its group as one segment.
  world->shares().add({world->accounts().userNamed(CloudAccounts::kDemoUser)->id,
                       "x/y",
                       CloudDevices::kSecondDoorbell,
                       {world->accounts().userNamed(CloudShares::kBen)->id},
                       {"See_video"},
                       0,
                       0});
  // The path must be split before %2F is decoded. Decoded first, "x/y" would become two segments
  // and no longer fit the one place for the name.
  EXPECT_EQ(word(call("PUT", "device/share/app/x%2Fy", R"({"group_name":"z"})")), "success");
  EXPECT_EQ(world->shares().groups().back().name, "z");
}

TEST_F(CloudSharesTest, AHandOverNeedsASharerAndTheirPushToken) {
  const QByteArray anna = id(CloudShares::kAnna);
  const QByteArray doorbell = QByteArray::fromStdString(world->options().lanDeviceUid);
  // A hand-over takes suid as a number, whereas saving a share takes its suids as text.
  EXPECT_EQ(word(call("POST", "device/app/transfer",
                      R"({"duid":")" + doorbell + R"(","suid":")" + anna + R"(","status":0})")),
            "parameter error")
      << "the id as text";
  // The number form is accepted now, so the answer comes from the next check: Ben has no seeded
  // share of this doorbell.
  EXPECT_EQ(word(call("POST", "device/app/transfer",
                      R"({"duid":")" + doorbell + R"(","suid":)" + id(CloudShares::kBen) +
                          R"(,"status":0})")),
            "no share");
  // Anna does share it, so the request gets as far as the push token, and nothing in this case has
  // uploaded one for her.
  EXPECT_EQ(word(call("POST", "device/app/transfer",
                      R"({"duid":")" + doorbell + R"(","suid":)" + anna + R"(,"status":0})")),
            "Friend push token failure");
}

}  // namespace
}  // namespace devsim
