#include "shell/user_bind_push_info.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "local_world.h"
#include "platform/testing/wait.h"
#include "platform/user_defaults.h"

namespace {

using platform::testing::quietFor;
using platform::testing::waitUntil;

class PushTokenUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    account::UserLoginModel::shareManager().setToken(QString::fromStdString(
        world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
    defaults().setString(UserBindPushInfo::kVoipTokenKey, "0a1b2c");
    defaults().setString(UserBindPushInfo::kRemoteTokenKey, "3d4e5f");
  }
  void TearDown() override {
    defaults().remove(UserBindPushInfo::kVoipTokenKey);
    defaults().remove(UserBindPushInfo::kRemoteTokenKey);
    account::UserLoginModel::shareManager().setToken({});
  }
  static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

  // The uploads the cloud took, as (path kind, body).
  std::vector<std::pair<std::string, QJsonObject>> uploads() {
    std::vector<std::pair<std::string, QJsonObject>> out;
    for (const auto& upload : world_->cloudDevices().pushTokenUploads()) {
      const auto colon = upload.find(':');
      out.emplace_back(
          upload.substr(0, colon),
          QJsonDocument::fromJson(QByteArray::fromStdString(upload.substr(colon + 1))).object());
    }
    return out;
  }

  devsim::LocalWorld world_;
};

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

TEST_F(PushTokenUpload, AMissingTokenSendsNothingForItsKindOnly) {
  defaults().remove(UserBindPushInfo::kVoipTokenKey);
  UserBindPushInfo::bindVoipPush();
  UserBindPushInfo::bindRemotePush();
  ASSERT_TRUE(waitUntil([&] { return !uploads().empty(); }, 20000));
  quietFor(300);  // an upload sent beside the first would reach the cloud well within this
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(uploads()[0].first, "message");
}

}  // namespace
