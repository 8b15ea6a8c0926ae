/*
 * Checks over HTTP how the simulated cloud answers requests for device tokens and for the friends
 * a device is shared with. The fixture builds the URL and the Token header for a named account,
 * and the tests compare content type and JSON fields with the seeded accounts and devices. Each
 * test gets a world of its own, so a reply switch or delay set in one does not reach the next.
 */
#include "cloud_devices.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cloud_request.h"
#include "local_world.h"

namespace devsim {
namespace {

using testing::PendingRequest;
using testing::Reply;

constexpr const char* kCamera = "PLCAM000000000000001";
constexpr const char* kNeighbourCamera = "PLCAM000000000000002";

class CloudDevicesTest : public ::testing::Test {
 protected:
  // Taken from the world's options, so the tests follow whatever uid the world was set up with.
  std::string doorbell() { return world->options().lanDeviceUid; }
  // Reads the account's token at the time of the call. The name must belong to an existing
  // account, as the result is dereferenced unchecked.
  std::map<QByteArray, QByteArray> as(const std::string& user) {
    return {{"Token", QByteArray::fromStdString(world->accounts().userNamed(user)->token)}};
  }
  QString url(const std::string& path) {
    return QString::fromStdString(world->cloudBaseUrl() + path);
  }
  QString tokenUrl(const std::string& uid) { return url("user/device/all/" + uid + "/token"); }
  Reply token(const std::string& user, const std::string& uid) {
    return testing::send("GET", tokenUrl(uid), {}, as(user));
  }
  // A body that is not a JSON object comes out as an empty object, so the field checks then fail
  // with a readable difference.
  static QJsonObject object(const Reply& reply) {
    return QJsonDocument::fromJson(reply.body).object();
  }

  LocalWorld world;
};

TEST_F(CloudDevicesTest, TokenReplyTellsOwnFromSharedDevices) {
  // The user's own device has asc "0", one shared by somebody else "other". The last row expects
  // empty asc and per because a missing key reads as an empty string.
  struct Case {
    const char* user;
    std::string uid;
    const char* message;
    const char* asc;
    const char* per;
  } cases[] = {
      {CloudAccounts::kDemoUser, doorbell(), "success", "0",
       "See_video,Video_intercom,Replay_theater,Alarm_push"},
      {CloudAccounts::kDemoUser, kNeighbourCamera, "success", "other",
       "See_video,Replay_theater,Alarm_push"},
      {CloudAccounts::kDemoUser, CloudDevices::kSharedLock, "success", "other",
       "See_video,Alarm_push"},
      {CloudDevices::kFriendUser, doorbell(), "success", "other", "See_video,Video_intercom"},
      {CloudDevices::kNeighbourUser, doorbell(), "device not found", "", ""},
  };
  for (const auto& c : cases) {
    const Reply reply = token(c.user, c.uid);
    EXPECT_EQ(reply.contentType, "application/json") << c.user;
    const QJsonObject body = object(reply);
    EXPECT_EQ(body.value("message").toString(), c.message) << c.user;
    EXPECT_EQ(body.value("asc").toString(), c.asc) << c.user;
    EXPECT_EQ(body.value("per").toString(), c.per) << c.user;
    // Only a granted request has a token to compare; it must be the one the device itself holds.
    if (std::string(c.message) == "success") {
      EXPECT_EQ(body.value("token").toString().toStdString(),
                world->devices().find(c.uid)->token());
    }
  }
}

TEST_F(CloudDevicesTest, OddTokenRepliesBySwitch) {
  // The three flags say whether the body parses as JSON and whether it has the keys "message" and
  // "token". WrongMime changes the content type alone, so all three stay true.
  struct Case {
    TokenReply kind;
    const char* mime;
    bool json;
    bool message;
    bool token;
  } cases[] = {
      {TokenReply::WrongMime, "text/html", true, true, true},
      {TokenReply::NotJson, "application/json", false, false, false},
      {TokenReply::NoToken, "application/json", true, true, false},
      {TokenReply::NoMessage, "application/json", true, false, true},
      {TokenReply::Refused, "application/json", true, true, false},
  };
  for (const auto& c : cases) {
    // Replaces the kind set by the pass before; nothing resets it in between.
    world->cloudDevices().setTokenReply(doorbell(), c.kind);
    const Reply reply = token(CloudAccounts::kDemoUser, doorbell());
    const int kind = static_cast<int>(c.kind);
    EXPECT_EQ(reply.contentType, c.mime) << kind;
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(reply.body, &error);
    // For the NotJson row the parse fails and the document is empty, so both contains() checks
    // below see false.
    EXPECT_EQ(error.error == QJsonParseError::NoError, c.json) << kind;
    EXPECT_EQ(document.object().contains("message"), c.message) << kind;
    EXPECT_EQ(document.object().contains("token"), c.token) << kind;
    EXPECT_EQ(object(token(CloudAccounts::kDemoUser, kCamera)).value("message"), "success")
        << "other devices answer as ever";
  }
  // Relies on Refused being the last row: its switch is still set after the loop.
  EXPECT_EQ(object(token(CloudAccounts::kDemoUser, doorbell())).value("message"), "no permission");
}

// A token reply held back for one device leaves another device's reply to overtake it.
TEST_F(CloudDevicesTest, DelayedTokenReplyIsOvertaken) {
  world->cloudDevices().setTokenDelay(doorbell(), 1500);
  // Sent first and held for 1500 ms, while the second request is already under way.
  PendingRequest slow("GET", tokenUrl(doorbell()), {}, as(CloudAccounts::kDemoUser));
  PendingRequest fast("GET", tokenUrl(kCamera), {}, as(CloudAccounts::kDemoUser));
  ASSERT_TRUE(platform::testing::waitUntil([&] { return fast.finished(); }));
  // Holds as long as the fast reply arrives within those 1500 ms.
  EXPECT_FALSE(slow.finished());
  // The reply was only delayed: it still arrives, and it is a normal success.
  EXPECT_EQ(object(slow.wait()).value("message"), "success");
}

TEST_F(CloudDevicesTest, ShareDeviceListsTheFriendsOfAnOwnDevice) {
  // Checks the content type on each call, so the empty lists below are also shown to come as
  // text/html, although the body is JSON.
  const auto rows = [&](const std::string& user, const std::string& uid) {
    const Reply reply = testing::send("GET", url("device/share/device?uid=" + uid), {}, as(user));
    EXPECT_EQ(reply.contentType, "text/html") << user << " " << uid;
    return QJsonDocument::fromJson(reply.body).array();
  };
  const QJsonArray shared = rows(CloudAccounts::kDemoUser, doorbell());
  // Has to be fatal, since the lines below index both rows. The order counts too: the friend is
  // row 0 and the pal row 1.
  ASSERT_EQ(shared.size(), 2);
  EXPECT_EQ(shared[1].toObject().value("friendname"), CloudDevices::kPalUser);
  const auto friendAccount = world->accounts().userNamed(CloudDevices::kFriendUser);
  const QJsonObject row = shared[0].toObject();
  EXPECT_EQ(row.value("friendname"), CloudDevices::kFriendUser);
  EXPECT_EQ(row.value("realm"), "Frieda Friend");
  // suid is the friend's account id written as a string, whereas the row's own id is a number.
  EXPECT_EQ(row.value("suid").toString(), QString::number(friendAccount->id));
  EXPECT_EQ(row.value("mail"), "friend@porchlight.test");
  EXPECT_EQ(row.value("phone"), "13700000000");
  // toInteger() gives 0 for a missing or non-numeric value, so this also proves that the id is
  // there.
  EXPECT_GT(row.value("id").toInteger(), 0);

  EXPECT_TRUE(rows(CloudAccounts::kDemoUser, kCamera).isEmpty()) << "shared with nobody";
  EXPECT_TRUE(rows(CloudAccounts::kDemoUser, CloudDevices::kSecondDoorbell).isEmpty())
      << "shared with nobody";
  EXPECT_TRUE(rows(CloudAccounts::kDemoUser, kNeighbourCamera).isEmpty()) << "not the user's";
  // A friend may use the doorbell, yet gets an empty list and no error, just like a device shared
  // with nobody.
  EXPECT_TRUE(rows(CloudDevices::kFriendUser, doorbell()).isEmpty()) << "only the owner asks";

  // Without a Token header the answer changes in kind: a JSON object under application/json in
  // place of the array.
  const Reply anonymous = testing::send("GET", url("device/share/device?uid=" + doorbell()));
  EXPECT_EQ(anonymous.contentType, "application/json");
  EXPECT_EQ(object(anonymous).value("message"), "invalid token");
}

}  // namespace
}  // namespace devsim
