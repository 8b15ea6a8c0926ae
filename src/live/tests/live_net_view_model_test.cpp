/*
 * Checks how the friends query for a device turns cloud replies into rows, an empty list or no
 * callback at all. Each test sets the route's answer, sends the query and reads the slot that the
 * callback fills. To show that a callback stays away, a second query is sent behind the first and
 * its reply awaited, which needs no fixed sleep. Those tests compare absolute request counts, so
 * the count has to start at zero.
 */
#include "live/live_net_view_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "live_cloud_fixture.h"
#include "platform/main_queue.h"
#include "platform/testing/wait.h"

namespace live {
namespace {

using platform::testing::waitUntil;

constexpr const char* kRoute = "/v1/api/device/share/device";
constexpr const char* kUid = "PLCAM000000000000001";

class ShareFriends : public testing::LiveCloudTest {
 protected:
  struct Seen {
    std::vector<devices::FriInfoModel> friends;
    bool onMain = false;
  };

  // Asks for `uid`'s friends; the callback's arrival lands in the returned slot.
  std::shared_ptr<std::optional<Seen>> ask(const QString& uid) {
    // The callback shares ownership of the slot, so a reply that comes after the wait gave up
    // still writes to live memory. An empty optional means no callback, which is different from a
    // callback with no friends.
    auto seen = std::make_shared<std::optional<Seen>>();
    LiveNetViewModel::getShareDeviceInfoWithDeviceUid(
        uid, [seen](const std::vector<devices::FriInfoModel>& friends) {
          *seen = Seen{friends, platform::MainQueue::isMain()};
        });
    return seen;
  }

  Seen askAndWait(const QString& uid) {
    const auto seen = ask(uid);
    EXPECT_TRUE(waitUntil([&] { return seen->has_value(); }));
    // A timeout gives no friends and onMain false, so where a test expects an empty list, its
    // onMain check is what notices a missing callback.
    return seen->value_or(Seen{});
  }

  // Answers the uid "SENTINEL" with an empty list and every other uid with `response`.
  void answerWith(devsim::HttpResponse response) {
    world().cloud().route("GET", kRoute, [response](const devsim::HttpRequest& r) {
      if (r.query.at("uid") == "SENTINEL") return devsim::HttpResponse::html("[]");
      return response;
    });
  }

  // A request sent once the cloud has seen the `earlier` ones under test: its callback comes
  // after theirs would have, since replies on one host are handled in the order they come.
  void waitForSentinel(long earlier) {
    // The count excludes the sentinel: 1 when the query under test was sent, 0 when it should not
    // have been.
    EXPECT_TRUE(waitUntil([&] { return seen("GET", kRoute) == earlier; }));
    askAndWait("SENTINEL");
  }
};

TEST_F(ShareFriends, RowsBecomeFriendsInTheirOrder) {
  answerWith(devsim::HttpResponse::html(
      R"([{"friendname":"anna","realm":"Anna Berg","id":"7","suid":12,"mail":"a@example.org",)"
      R"("phone":"+4930","extra":true},"not a row",{"friendname":"ben","id":8,"suid":"13"}])"));
  const Seen seen = askAndWait(kUid);
  EXPECT_TRUE(seen.onMain);
  // Three elements give two friends: the bare string is dropped and the row after it still counts.
  // Types are converted both ways: the id "7" becomes the number 7, and the numeric suid 12
  // becomes the text "12".
  ASSERT_EQ(seen.friends.size(), 2u);
  const devices::FriInfoModel& anna = seen.friends[0];
  EXPECT_EQ(anna.friUserName, "anna");
  EXPECT_EQ(anna.friRealName, "Anna Berg");
  EXPECT_EQ(anna.fri_id, 7);
  EXPECT_EQ(anna.friUID, "12");
  EXPECT_EQ(anna.friMail, "a@example.org");
  EXPECT_EQ(anna.friPhone, "+4930");
  EXPECT_EQ(seen.friends[1].friUserName, "ben");
  EXPECT_EQ(seen.friends[1].fri_id, 8);
  for (const auto& f : seen.friends) {
    EXPECT_TRUE(f.isFriend);
    EXPECT_FALSE(f.isSelected);
    EXPECT_FALSE(f.isReqAdd);
  }
  const auto requests = world().cloud().requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().query.at("uid"), kUid);
  EXPECT_FALSE(requests.back().header("token").empty());
}

TEST_F(ShareFriends, RepliesWithoutRowsGiveAnEmptyList) {
  const struct {
    const char* name;
    devsim::HttpResponse reply;
  } cases[] = {
      {"empty array", devsim::HttpResponse::html("[]")},
      {"error object", devsim::HttpResponse::json(R"({"message":"invalid token"})")},
      {"list that is no JSON", devsim::HttpResponse::html("<html></html>")},
      {"list that is an object", devsim::HttpResponse::html(R"({"friendname":"anna"})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answerWith(c.reply);
    const Seen seen = askAndWait(kUid);
    EXPECT_TRUE(seen.onMain);
    EXPECT_TRUE(seen.friends.empty());
  }
}

TEST_F(ShareFriends, ATransportErrorGivesAnEmptyList) {
  pointCloudAtAClosedPort();
  const Seen seen = askAndWait(kUid);
  EXPECT_TRUE(seen.onMain);
  EXPECT_TRUE(seen.friends.empty());
}

TEST_F(ShareFriends, AnUnknownMediaTypeGivesNoCallback) {
  answerWith(devsim::HttpResponse(200, "text/plain", "[]"));
  const auto answer = ask(kUid);
  waitForSentinel(1);
  EXPECT_EQ(seen("GET", kRoute), 2);
  EXPECT_FALSE(answer->has_value());
}

TEST_F(ShareFriends, SignedOutNothingIsSentAndNoCallbackComes) {
  answerWith(devsim::HttpResponse::html(R"([{"friendname":"anna"}])"));
  signOut();
  const auto answer = ask(kUid);
  // The sentinel can only be sent when signed in. Had the signed-out query gone out too, the final
  // count would be 2 instead of 1.
  signIn();
  waitForSentinel(0);
  EXPECT_EQ(seen("GET", kRoute), 1);
  EXPECT_FALSE(answer->has_value());
}

}  // namespace
}  // namespace live
