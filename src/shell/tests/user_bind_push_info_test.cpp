/*
 * Runs the two bind calls of UserBindPushInfo against a simulated cloud and reads back the uploads
 * it took. A test starts signed in with both push tokens stored, may take one condition away,
 * binds, and then waits for uploads or for a quiet spell. The login model, the defaults and the
 * log sink belong to the whole process, so the fixture resets them after every test.
 */
#include "shell/user_bind_push_info.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <memory>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_push_tokens.h"
#include "local_world.h"
#include "platform/dlog.h"
#include "platform/testing/wait.h"
#include "platform/user_defaults.h"
#include "push_uploads.h"

namespace user_bind_push_info_test {

using platform::testing::quietFor;
using platform::testing::waitUntil;

class PushTokenUpload : public ::testing::Test {
 protected:
  // Puts in place the session token, the login kind and both push tokens. The tests below remove
  // one of these to see what stops.
  void SetUp() override {
    account::UserLoginModel::shareManager().setToken(QString::fromStdString(
        world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
    defaults().setInteger(account::kIsLoginTypeKey, int64_t(account::LoginKind::Account));
    defaults().setString(UserBindPushInfo::kVoipTokenKey, "0a1b2c");
    defaults().setString(UserBindPushInfo::kRemoteTokenKey, "3d4e5f");
  }
  // Runs even when a test stops at a failed assertion, so the log sink and the stored tokens do
  // not reach the next test.
  void TearDown() override {
    defaults().remove(UserBindPushInfo::kVoipTokenKey);
    defaults().remove(UserBindPushInfo::kRemoteTokenKey);
    defaults().remove(account::kIsLoginTypeKey);
    platform::setLogSink(nullptr);
    account::UserLoginModel::shareManager().setToken({});
  }
  static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

  // The uploads the cloud took, as (path kind, body).
  std::vector<std::pair<std::string, QJsonObject>> uploads() {
    // Parses the cloud's record anew on each call, so a wait has to call it again instead of
    // keeping an earlier result.
    return shell_testing::pushUploads(world_->pushTokens());
  }

  // Built anew for each test, so the list of uploads starts empty.
  devsim::LocalWorld world_;
};

// The second bind waits until the first upload has arrived, which fixes the order that sent[0] and
// sent[1] rely on.
TEST_F(PushTokenUpload, BothTokensGoUpVoipWithItsOwnBundleId) {
  UserBindPushInfo::bindVoipPush();
  ASSERT_TRUE(waitUntil([&] { return uploads().size() == 1; }, 20000));
  UserBindPushInfo::bindRemotePush();
  ASSERT_TRUE(waitUntil([&] { return uploads().size() == 2; }, 20000));
  const auto sent = uploads();
  EXPECT_EQ(sent[0].first, "voip");
  EXPECT_EQ(sent[0].second.value("push_token").toString(), "0a1b2c");
  EXPECT_EQ(sent[0].second.value("bundleid").toString(),
            UserBindPushInfo::bundleIdentifier() + ".voip");
  EXPECT_EQ(sent[0].second.value("dev").toInt(), 1);
  EXPECT_TRUE(sent[0].second.contains("language"));
  EXPECT_EQ(sent[1].first, "message");
  EXPECT_EQ(sent[1].second.value("push_token").toString(), "3d4e5f");
  EXPECT_EQ(sent[1].second.value("bundleid").toString(), UserBindPushInfo::bundleIdentifier());
}

// Both kinds are bound although one token is gone, so the arrival of the other shows that the
// cloud was reachable.
TEST_F(PushTokenUpload, AMissingTokenSendsNothingForItsKindOnly) {
  defaults().remove(UserBindPushInfo::kVoipTokenKey);
  UserBindPushInfo::bindVoipPush();
  UserBindPushInfo::bindRemotePush();
  ASSERT_TRUE(waitUntil([&] { return !uploads().empty(); }, 20000));
  quietFor(300);  // an upload sent beside the first would reach the cloud well within this
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(uploads()[0].first, "message");
}

// Both push tokens are still stored, so a missing one cannot be why nothing goes up.
TEST_F(PushTokenUpload, SignedOutNothingIsBoundAgainWhateverTheStoredSession) {
  // Logout zeroes only "isLoginType": the old session token is still stored.
  account::UserLoginModel::markSignedOut();
  UserBindPushInfo::bindVoipPush();
  UserBindPushInfo::bindRemotePush();
  quietFor(300);  // an upload would reach the cloud on loopback well within this
  EXPECT_TRUE(uploads().empty());
  EXPECT_TRUE(world_->pushTokens().bindingOf(devsim::CloudAccounts::kDemoUser).voip.empty());
}

TEST_F(PushTokenUpload, BindsTheUserAndNeverLogsTheTokens) {
  // Lines come from the reply's thread too.
  struct Seen {
    std::atomic<int> lines{0};
    std::atomic<int> withToken{0};
  };
  // The sink shares ownership of the counters, so a line logged late still finds them alive.
  auto seen = std::make_shared<Seen>();
  platform::setLogSink([seen](const std::string& line) {
    ++seen->lines;
    if (line.find("0a1b2c") != std::string::npos || line.find("3d4e5f") != std::string::npos)
      ++seen->withToken;
  });
  UserBindPushInfo::bindVoipPush();
  UserBindPushInfo::bindRemotePush();
  ASSERT_TRUE(waitUntil([&] { return uploads().size() == 2; }, 20000));
  const auto binding = world_->pushTokens().bindingOf(devsim::CloudAccounts::kDemoUser);
  EXPECT_EQ(binding.voip, "0a1b2c");
  EXPECT_EQ(binding.remote, "3d4e5f");
  // Without a single line logged, the check for tokens below would pass without proving anything.
  EXPECT_GT(seen->lines, 0);
  EXPECT_EQ(seen->withToken, 0);
}

}  // namespace user_bind_push_info_test
