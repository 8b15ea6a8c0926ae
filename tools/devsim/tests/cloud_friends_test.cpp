/*
 * Checks the simulated cloud's friend lists, and that a friend request is stored and pushed once.
 * call() sends a request as a named account, the demo user by default, to a world made new for
 * each test.
 */
#include "cloud_friends.h"

#include <gtest/gtest.h>

#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "cloud_push_tokens.h"
#include "cloud_request.h"
#include "local_world.h"
#include "push_server.h"

namespace devsim {
namespace {

using testing::send;

class CloudFriendsTest : public ::testing::Test {
 protected:
  testing::Reply call(const char* method, const std::string& path, const QByteArray& body = {},
                      const std::string& user = CloudAccounts::kDemoUser) {
    return send(method, QString::fromStdString(world->cloudBaseUrl() + path), body,
                {{"Token", QByteArray::fromStdString(world->accounts().userNamed(user)->token)},
                 {"content-type", "application/json"}});
  }
  LocalWorld world;
};

TEST_F(CloudFriendsTest, SeededRowsCarryIdsBeyond32Bits) {
  const auto received = call("GET", "add/friend/share");
  EXPECT_EQ(received.contentType, "text/html");
  // This id is just above 2,147,483,647, the signed 32-bit limit, and the 4294967297 below would
  // be cut to 1 in 32 bits. Searching the raw text checks the digits as sent.
  EXPECT_NE(received.body.indexOf(R"("id":2147483653)"), -1);
  EXPECT_NE(received.body.indexOf(R"("friendname":"pal")"), -1);
  EXPECT_NE(call("GET", "device/share/friend").body.indexOf(R"("id":4294967297)"), -1);
  EXPECT_NE(call("GET", "add/share/friend").body.indexOf(R"("friendname":"neighbour")"), -1);
  EXPECT_EQ(call("GET", "selecte/share/friend?name=").body, "[]");
}

TEST_F(CloudFriendsTest, ARequestIsStoredOnceAndPushedToTheUserAsked) {
  const int64_t pal = world->accounts().userNamed(CloudDevices::kPalUser)->id;
  // Pal registers a push token first, so that the request has somewhere to be pushed.
  call("POST", "user/message/token", R"({"push_token":"pal-remote","dev":1})",
       CloudDevices::kPalUser);
  const QByteArray ask =
      QByteArray(R"({"uid":"1","suid":")") + QByteArray::number(qint64(pal)) + R"(","status":0})";
  // Drops the seeded requests, so the count at the end covers only those made here.
  world->friends().clear();
  EXPECT_NE(call("POST", "add/share/friend", ask).body.indexOf("success"), -1);
  EXPECT_EQ(world->pushServer().pending(), 1u);
  EXPECT_NE(call("POST", "add/share/friend", ask).body.indexOf("suid exist"), -1);
  // The refused repeat adds no second push.
  EXPECT_EQ(world->pushServer().pending(), 1u);
  // The control route "devsim ctl friend-request" uses: pal asks the demo user back.
  const auto control =
      send("POST", QString::fromStdString("https://" + world->options().cloudHost + ":" +
                                          std::to_string(world->cloud().port()) +
                                          "/devsim/friend-request/pal/demo"));
  EXPECT_NE(control.body.indexOf("success"), -1);
  // Demo to pal and pal to demo are two requests; the repeat was not stored.
  EXPECT_EQ(world->friends().requests().size(), 2u);
}

}  // namespace
}  // namespace devsim
