#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <map>

#include "account/app_messages.h"
#include "account/login_view_controller.h"
#include "app/tab_stand_ins.h"
#include "cloud_accounts.h"
#include "cloud_push_tokens.h"
#include "devices/view_controller.h"
#include "local_world.h"
#include "platform/config.h"
#include "push_server.h"
#include "push_uploads.h"
#include "shell/app_delegate.h"
#include "shell/root_tab_bar_controller.h"
#include "shell/user_bind_push_info.h"
#include "shell/web_socket_push_service.h"
#include "shell_stage.h"

namespace {

using account::LoginKind;
using platform::testing::drainMainQueue;
using platform::testing::quietFor;
using platform::testing::waitUntil;

using shell_testing::PushTokenUpload;

std::shared_ptr<ui::ViewController> deviceList() {
  devices::DeviceListEntries entries;
  entries.push = std::make_shared<PushTokenUpload>();
  return std::make_shared<devices::ViewController>(std::move(entries));
}

// The app against the simulated world: the real push channel, the real device list.
class PushBinding : public shell_testing::ShellStage {
 protected:
  void SetUp() override {
    ShellStage::SetUp();
    for (const char* key : kTokenKeys) defaults().remove(key);
    account::LoginViewController::setDeviceListFactory(deviceList);
  }
  void TearDown() override {
    app.reset();
    account::LoginViewController::setDeviceListFactory({});
    for (const char* key : kTokenKeys) defaults().remove(key);
    ShellStage::TearDown();
  }
  void launch() {
    AppDelegate::Services services;
    services.push = std::make_shared<WebSocketPushService>(
        QUrl(QString::fromStdString(platform::Config::get().pushUrl)),
        std::make_shared<MainQueueClock>(), network);
    services.screens.deviceList = deviceList;
    services.network = network;
    services.screens = withStandIns(std::move(services.screens));
    app = std::make_shared<AppDelegate>(std::move(services));
    app->didFinishLaunchingWithOptions({});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window()));
  }
  std::vector<std::pair<std::string, QJsonObject>> uploads() {
    return shell_testing::pushUploads(world_->pushTokens());
  }
  devsim::CloudPushTokens::Binding binding() {
    return world_->pushTokens().bindingOf(devsim::CloudAccounts::kDemoUser);
  }
  // Types the demo user's name and password into the Devices tab's sign-in screen and signs
  // in; the device list it brings binds both tokens.
  void signInOnTheDevicesTab() {
    auto* signIn = dynamic_cast<account::LoginViewController*>(
        app->rootViewController()->deviceNVC()->topViewController());
    ASSERT_TRUE(signIn);
    signIn->userIDTF()->textField()->setText(devsim::CloudAccounts::kDemoUser);
    // Leaving the user name fills in its remembered password (none here), as a user moves on.
    signIn->pwTF()->textField()->setFocus();
    ASSERT_TRUE(drainMainQueue());
    signIn->pwTF()->textField()->setText(devsim::CloudAccounts::kDemoPassword);
    std::vector<QString> tips;  // a refused sign-in says why
    account::AppMessages::setPresenter([&](const QString& text) { tips.push_back(text); });
    signIn->loginButton()->click();
    ASSERT_TRUE(waitUntil([&] { return uploads().size() == 2; }))
        << "tips: " << (tips.empty() ? QString() : tips.front()).toStdString();
  }
  static QString stored(const char* key) { return defaults().string(key); }
  bool channelUp() {
    return waitUntil([&] {
      return !stored(UserBindPushInfo::kVoipTokenKey).isEmpty() &&
             !stored(UserBindPushInfo::kRemoteTokenKey).isEmpty() &&
             world_->pushServer().connectedClients() == 1;
    });
  }

  static constexpr const char* kTokenKeys[] = {
      UserBindPushInfo::kVoipTokenKey, UserBindPushInfo::kRemoteTokenKey,
      WebSocketPushService::kVoipTokenKey, WebSocketPushService::kRemoteTokenKey};
  devsim::LocalWorld world_;
  std::shared_ptr<AppDelegate> app;
};

TEST_F(PushBinding, SignedOutNothingIsBoundSigningInBindsBothLoggingOutStaysUnbound) {
  // First start: the tokens are made and stored, and nobody is signed in to bind them to.
  launch();
  ASSERT_TRUE(channelUp());
  const QString voip = stored(UserBindPushInfo::kVoipTokenKey);
  const QString remote = stored(UserBindPushInfo::kRemoteTokenKey);
  EXPECT_EQ(voip.size(), 64);
  EXPECT_EQ(remote.size(), 64);
  EXPECT_NE(voip, remote);
  quietFor(300);  // an upload would reach the cloud on loopback well within this
  EXPECT_TRUE(uploads().empty());

  // Signing in on the Devices tab brings the device list, which binds both.
  ASSERT_NO_FATAL_FAILURE(signInOnTheDevicesTab());
  auto* tabs = app->rootViewController();
  const QString language = UserBindPushInfo::getPreferredLanguage();
  const QString bundle = UserBindPushInfo::bundleIdentifier();
  // The two requests run side by side, so the cloud may take either first.
  std::map<std::string, std::string> bodies;
  for (const auto& [kind, body] : uploads())
    bodies[kind] = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
  const auto expected = [&](const QString& token, const QString& bundleId) {
    return QJsonDocument(QJsonObject{{"push_token", token},
                                     {"language", language},
                                     {"dev", 1},
                                     {"bundleid", bundleId}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
  };
  EXPECT_EQ(bodies["voip"], expected(voip, bundle + ".voip"));
  EXPECT_EQ(bodies["message"], expected(remote, bundle));
  EXPECT_EQ(binding().voip, voip.toStdString());
  EXPECT_EQ(binding().remote, remote.toStdString());

  // The Me tab's logout withdraws both; a restart with the same stored session binds nothing.
  tabs->setSelectedIndex(RootTabBarController::kMeTab);
  auto* me = dynamic_cast<MeTabStandIn*>(tabs->myNVC()->topViewController());
  ASSERT_TRUE(me);
  me->logoutButton()->click();
  EXPECT_EQ(account::UserLoginModel::storedLoginKind(), LoginKind::SignedOut);
  ASSERT_TRUE(waitUntil([&] { return binding().voip.empty() && binding().remote.empty(); }));
  app.reset();
  ASSERT_TRUE(drainMainQueue());
  launch();
  ASSERT_TRUE(channelUp());
  EXPECT_EQ(stored(UserBindPushInfo::kVoipTokenKey), voip);  // made once per install
  quietFor(300);                                             // as above
  EXPECT_EQ(uploads().size(), 2u);
  EXPECT_TRUE(binding().voip.empty());
  EXPECT_TRUE(binding().remote.empty());
}

TEST_F(PushBinding, ARemotePushOfTheSignedInUserIsPostedOnceWithItsPayloadIntact) {
  launch();
  ASSERT_TRUE(channelUp());
  ASSERT_NO_FATAL_FAILURE(signInOnTheDevicesTab());
  QVariantMap posted;
  int* posts = watch("didReceiveRemoteNotification", &posted);
  const QByteArray payload =
      R"({"type":0,"uid":"DEMO0DOORBELL0000001","aps":{"name":"Front door","alert":"Motion",)"
      R"("sound":"default"},"info":"e30="})";
  ASSERT_TRUE(world_->push(devsim::CloudAccounts::kDemoUser, "remote", payload.toStdString()));
  ASSERT_TRUE(waitUntil([&] { return *posts == 1; }));
  EXPECT_EQ(QJsonDocument::fromVariant(posted), QJsonDocument::fromJson(payload));
  quietFor(300);  // a second delivery would arrive on loopback well within this
  EXPECT_EQ(*posts, 1);
}

}  // namespace
