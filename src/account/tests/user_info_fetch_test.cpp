/*
 * Runs the user record fetch against the simulated cloud and checks which replies install a
 * record, what it then holds and when no request goes out. The fixture signs in by writing a cloud
 * account's values into the shared session. Tests call getUserInfo, wait on the cloud's request
 * log for the request and on the install counter for the reply, because the two happen at
 * different times.
 */
#include "account/user_info_fetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <mutex>
#include <string>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_fixture.h"
#include "platform/dlog.h"

namespace account {
namespace {

using platform::testing::waitUntil;
using testing::CloudTest;

class UserRecordFetch : public CloudTest {
 protected:
  void SetUp() override { signIn(devsim::CloudAccounts::kDemoUser); }

  // Sets the name, token and id of the shared session straight from the cloud's account, with no
  // sign-in request, and returns a copy of the account for comparison. The dereference needs
  // `name` to be a known user.
  devsim::CloudAccount signIn(const std::string& name) {
    const auto account = *world().accounts().userNamed(name);
    auto& session = UserLoginModel::shareManager();
    session.setUsername(QString::fromStdString(account.username));
    session.setToken(QString::fromStdString(account.token));
    session.setUser_id(account.id);
    return account;
  }

  size_t userRequests() {
    size_t n = 0;
    for (const auto& r : world().cloud().requests()) n += r.path == "/v1/api/user";
    return n;
  }

  // A dropped reply and an installed one both leave a request in the log; this counter tells them
  // apart.
  std::shared_ptr<UserInfoFetch> fetch = UserInfoFetch::create([this](const auto&) { ++installs; });
  int installs = 0;
};

// The reply's shape and what the record holds afterwards; a null record is one never installed.
TEST_F(UserRecordFetch, RecordTable) {
  const int64_t demoId = world().accounts().userNamed("demo")->id;
  struct Case {
    const char* name;
    devsim::UserReply shape;
    const char* type;  // a canned reply of this type instead of the cloud's
    const char* body;
    bool installed;
    int64_t id;
    QString username;
  };
  const Case cases[] = {
      {"one element", devsim::UserReply::Normal, nullptr, nullptr, true, demoId, "demo"},
      {"two elements: the last wins", devsim::UserReply::TwoElements, nullptr, nullptr, true,
       demoId, "demo"},
      {"empty array", devsim::UserReply::Empty, nullptr, nullptr, true, 0, QString()},
      {"id as text", devsim::UserReply::IdAsText, nullptr, nullptr, true, demoId, "demo"},
      {"\"17\"", {}, "text/html", R"([{"id":"17","username":"n"}])", true, 17, "n"},
      {"no id", {}, "text/html", R"([{"username":"n"}])", true, 0, "n"},
      {"64 bits",
       {},
       "text/html",
       R"([{"id":9223372036854775807}])",
       true,
       std::numeric_limits<int64_t>::max(),
       QString()},
      {"application/json", {}, "application/json", R"([{"id":5,"username":"n"}])", false, 0, {}},
      {"non-array", {}, "text/html", R"({"id":5,"username":"n"})", true, 0, QString()},
      // A member of the wrong type is skipped, so the earlier element's name stays.
      {"bad elements",
       {},
       "text/html",
       R"([5,{"id":6,"username":"n"},"x",{"id":7,"username":3}])",
       true,
       7,
       "n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world().accounts().setUserReply(c.shape);
    world().cloud().setFailure("GET", "/v1/api/user", c.type ? 200 : 0, c.body ? c.body : "",
                               c.type ? c.type : "");
    // Clearing the record makes a non-null one below proof that this row's reply installed it.
    fetch->setUserInfoModel(nullptr);
    const size_t before = userRequests();
    const int installsBefore = installs;
    fetch->getUserInfo();
    ASSERT_TRUE(waitUntil([&] { return userRequests() == before + 1; }));
    // The client may still be reading the reply when a later request has settled.
    if (c.installed)
      ASSERT_TRUE(waitUntil([&] { return installs == installsBefore + 1; }));
    else
      platform::testing::quietFor(500);  // many times a reply's way over loopback
    EXPECT_EQ(installs, installsBefore + (c.installed ? 1 : 0));
    ASSERT_EQ(fetch->userInfoModel() != nullptr, c.installed);
    if (!c.installed) continue;
    EXPECT_EQ(fetch->userInfoModel()->user_id, c.id);
    EXPECT_EQ(fetch->userInfoModel()->username, c.username);
    // QString's == treats null and empty as equal, so whether the name was ever set needs its own
    // check.
    EXPECT_EQ(fetch->userInfoModel()->username.isNull(), c.username.isNull());
  }
}

TEST_F(UserRecordFetch, TheElementsWriteOneRecordAndAMissingKeyClears) {
  const auto record = UserInfoFetch::recordFromReply(
      R"([{"id":3,"username":"a","realm":"r","email":"e","phone":"p"},{"username":"b"}])");
  // The second element has no "id", so the 3 from the first goes back to 0, just as "a" gives way
  // to "b".
  EXPECT_EQ(record->user_id, 0);
  EXPECT_EQ(record->username, "b");
  EXPECT_TRUE(record->realm.isNull());
  EXPECT_TRUE(record->email.isNull());
  EXPECT_EQ(record->description(), "\nuser_id 0\nusername b\nrealm \nemail \nphone \n");
}

TEST_F(UserRecordFetch, SendsNothingWithoutUserNameOrToken) {
  UserLoginModel::shareManager().setToken(QString());
  fetch->getUserInfo();
  signIn("demo");
  UserLoginModel::shareManager().setUsername(QString());
  fetch->getUserInfo();
  // Empty texts count as present.
  UserLoginModel::shareManager().setUsername("");
  fetch->getUserInfo();
  ASSERT_TRUE(waitUntil([&] { return userRequests() == 1; }));
  ASSERT_TRUE(testing::clientSettled());
  // Counted again once the client has settled, so a late request from either of the first two
  // calls would show up as 2 or more.
  EXPECT_EQ(userRequests(), 1u);
}

TEST_F(UserRecordFetch, AReplyFromBeforeASignInAsSomeoneElseIsDropped) {
  std::atomic<bool> dropped{false};
  platform::setLogSink([&](const std::string& line) {
    if (line.find("earlier session") != std::string::npos) dropped = true;
  });
  world().cloud().setDelay("GET", "/v1/api/user", 400);
  fetch->getUserInfo();
  // The first request must have reached the cloud, carrying demo's token, before the session
  // changes; its delayed reply then comes back to pal's session.
  ASSERT_TRUE(waitUntil([&] { return userRequests() == 1; }));
  const auto pal = signIn("pal");
  world().cloud().setDelay("GET", "/v1/api/user", 0);
  fetch->getUserInfo();
  // Waiting for both events makes the order of the two replies irrelevant; the single install is
  // pal's record.
  ASSERT_TRUE(waitUntil([&] { return dropped.load() && installs == 1; }));
  // The sink captures `dropped` by reference, so it is taken out before the local goes away.
  platform::setLogSink({});
  EXPECT_EQ(fetch->userInfoModel()->username, "pal");
  EXPECT_EQ(fetch->userInfoModel()->user_id, pal.id);
}

}  // namespace
}  // namespace account
