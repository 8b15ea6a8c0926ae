// Two users of one process, one after the other, each on an app of their own launch: B reads
// A's card with the scanner and the tab bar takes it to a new add-friend screen; A's push
// channel brings B's request and later a third user's while the list shows; A accepts B.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "account/user_info_fetch.h"
#include "account/user_login_model.h"
#include "app/tab_stand_ins.h"
#include "cloud_accounts.h"
#include "cloud_friends.h"
#include "cloud_push_tokens.h"
#include "friends/friend_add_view_controller.h"
#include "friends/friend_list_rows.h"
#include "friends/friend_manager_view_controller.h"
#include "friends/my_qr_code_view.h"
#include "friends/my_qr_code_view_controller.h"
#include "local_world.h"
#include "onboarding/qr_code_view_controller.h"
#include "platform/config.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "push_server.h"
#include "shell/app_delegate.h"
#include "shell/root_tab_bar_controller.h"
#include "shell/user_bind_push_info.h"
#include "shell/web_socket_push_service.h"
#include "shell_stage.h"
#include "ui_foundation/my_alert_view.h"

namespace {

using platform::testing::drainMainQueue;
using platform::testing::waitUntil;

using shell_testing::Plain;

class FriendsThroughTheShell : public shell_testing::ShellStage {
 protected:
  void SetUp() override {
    ShellStage::SetUp();
    forgetPushTokens();
  }
  void TearDown() override {
    quit();
    auto& session = account::UserLoginModel::shareManager();
    session.setToken({});
    session.setUsername({});
    session.setUser_id(0);
    for (const char* key : {account::kUsernameKey, account::kUserTokenKey, account::kUserIdKey})
      defaults().remove(key);
    forgetPushTokens();
    ShellStage::TearDown();
  }
  static void forgetPushTokens() {
    for (const char* key :
         {UserBindPushInfo::kVoipTokenKey, UserBindPushInfo::kRemoteTokenKey,
          WebSocketPushService::kVoipTokenKey, WebSocketPushService::kRemoteTokenKey})
      defaults().remove(key);
  }

  devsim::CloudAccount addUser(const std::string& name) {
    devsim::CloudAccount account;
    account.username = name;
    account.email = name + "@porchlight.test";
    account.password = "porchlight9";
    return world_->accounts().add(account);
  }
  // Starts the app with `user`'s stored session. Only A's phone runs a push channel: one
  // install has one pair of tokens, and they are A's.
  void launchAs(const devsim::CloudAccount& user, bool withPush) {
    quit();
    auto& session = account::UserLoginModel::shareManager();
    session.setUsername(QString::fromStdString(user.username));
    session.setToken(QString::fromStdString(user.token));
    session.setUser_id(user.id);
    session.saveToDefaults(account::LoginKind::Account);
    AppDelegate::Services services;
    if (withPush) {
      services.push = std::make_shared<WebSocketPushService>(
          QUrl(QString::fromStdString(platform::Config::get().pushUrl)),
          std::make_shared<MainQueueClock>(), network);
    }
    services.screens.deviceList = [] { return std::make_shared<Plain>(); };
    services.network = network;
    services.screens = withStandIns(std::move(services.screens));
    app = std::make_shared<AppDelegate>(std::move(services));
    app->didFinishLaunchingWithOptions({});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window()));
  }
  void quit() {
    app.reset();
    ASSERT_TRUE(drainMainQueue());
  }

  RootTabBarController& tabs() { return *app->rootViewController(); }
  ui::NavigationController& me() { return *tabs().myNVC(); }
  template <class Screen>
  std::shared_ptr<Screen> waitForTop(ui::NavigationController& nav) {
    std::shared_ptr<Screen> found;
    EXPECT_TRUE(waitUntil([&] {
      const auto& stack = nav.viewControllers();
      found = stack.empty() ? nullptr : std::dynamic_pointer_cast<Screen>(stack.back());
      return found && found->isViewLoaded() && found->isVisible();
    }));
    return found;
  }
  // The friend list from the Me tab's root.
  std::shared_ptr<friends::FriendManagerViewController> openFriendList() {
    tabs().setSelectedIndex(RootTabBarController::kMeTab);
    dynamic_cast<MeRoot*>(me().viewControllers().front().get())->goToFriendManagerViewController();
    auto list = waitForTop<friends::FriendManagerViewController>(me());
    EXPECT_TRUE(list && waitUntil([&] { return !list->isRefreshing(); }));
    return list;
  }
  static std::vector<std::string> rows(const friends::FriendManagerViewController& list) {
    std::vector<std::string> out;
    for (const auto& row : list.dataSource())
      out.push_back(row.friUserName.toStdString() + ":" + "rsf"[int(friends::kindOf(row))]);
    return out;
  }
  ui::AlertController* alert() {
    return dynamic_cast<ui::AlertController*>(tabs().presentedViewController());
  }

  devsim::LocalWorld world_;
  std::shared_ptr<AppDelegate> app;
};

// What the camera sees: the card in the middle of a grey picture twice the scanner's size, so
// that the card lies inside the scanner's square.
QImage cameraFrame(const QImage& card, QSize scanner) {
  QImage frame(scanner * 2, QImage::Format_RGB32);
  frame.fill(QColor(90, 90, 90));
  QPainter p(&frame);
  p.drawImage((frame.width() - card.width()) / 2, (frame.height() - card.height()) / 2, card);
  return frame;
}

TEST_F(FriendsThroughTheShell, ScanPushAcceptAndBothListsShowEachOther) {
  world_->friends().clear();
  const auto a = addUser("alice");
  const auto b = addUser("bert");
  const auto c = addUser("cleo");

  // A: the push channel binds A's tokens; the card shows A's fetched record and is saved as a
  // picture file.
  ASSERT_NO_FATAL_FAILURE(launchAs(a, true));
  ASSERT_TRUE(waitUntil([&] {
    return !world_->pushTokens().bindingOf("alice").remote.empty() &&
           world_->pushServer().connectedClients() == 1;
  }));
  std::shared_ptr<account::UserInfoModel> record;
  auto fetch = account::UserInfoFetch::create([&](const auto& installed) { record = installed; });
  fetch->getUserInfo();
  ASSERT_TRUE(waitUntil([&] { return record != nullptr; }));
  ASSERT_EQ(record->username, "alice");
  auto card = std::make_shared<friends::MyQRCodeViewController>();
  card->setInfoModel(record);
  tabs().setSelectedIndex(RootTabBarController::kMeTab);
  me().pushViewController(card, false);
  ASSERT_TRUE(waitForTop<friends::MyQRCodeViewController>(me()));
  QTemporaryDir dir;
  const QString file = dir.filePath("alice.png");
  ASSERT_TRUE(card->qrCodeView()->grab().save(file));
  card.reset();

  // B: Me → friends → add friend → scanner, which sees the card; the tab bar's scan road puts
  // a new add-friend screen for A on the Me tab.
  ASSERT_NO_FATAL_FAILURE(launchAs(b, false));
  openFriendList()->clickAddFriendButton();
  waitForTop<friends::FriendAddViewController>(me())->clickScanButton();
  auto scanner = waitForTop<onboarding::QRCodeViewController>(me());
  ASSERT_TRUE(scanner);
  scanner->scanFrame(cameraFrame(QImage(file), scanner->size()));
  ASSERT_TRUE(scanner->resultTaken());
  scanner.reset();
  auto add = waitForTop<friends::FriendAddViewController>(me());
  ASSERT_TRUE(add);
  EXPECT_EQ(me().viewControllers().size(), 3u);
  EXPECT_EQ(add->searchText(), "alice");
  ASSERT_TRUE(
      waitUntil([&] { return !add->header()->isRefreshing() && !add->dataSource().empty(); }));
  ASSERT_EQ(add->dataSource().size(), 1u);
  ASSERT_EQ(add->dataSource().front().friUserName, "alice");
  const QString asked =
      platform::Strings::get("FriendManagerViewLanguage14").replace("%@", "alice");
  for (const char* request : {"first", "again"}) {
    SCOPED_TRACE(request);
    add->myAlertView()->hide();
    ASSERT_TRUE(waitUntil([&] { return !add->myAlertView()->isShowing(); }));
    add->didClickAddButtonWithIndex(0);
    ASSERT_TRUE(waitUntil([&] {
      return add->myAlertView()->isShowing() && add->myAlertView()->tipsLabel()->text() == asked;
    }));
  }
  ASSERT_EQ(world_->friends().requests().size(), 1u);
  add.reset();

  // A: the request waited on the push service and arrives as the channel comes up; its alert
  // opens the friend list.
  ASSERT_NO_FATAL_FAILURE(launchAs(a, true));
  ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
  EXPECT_EQ(alert()->message(), "bert wants to be your friend");
  alert()->buttonAt(1)->click();
  auto list = waitForTop<friends::FriendManagerViewController>(me());
  ASSERT_TRUE(list);
  ASSERT_TRUE(waitUntil([&] { return !list->isRefreshing() && !list->dataSource().empty(); }));
  EXPECT_EQ(rows(*list), (std::vector<std::string>{"bert:r"}));

  // C asks while the list shows: the push refreshes it.
  EXPECT_EQ(world_->friends().request(c.id, a.id), "success");
  ASSERT_TRUE(waitUntil([&] { return rows(*list).size() == 2 && !list->isRefreshing(); }));
  EXPECT_EQ(rows(*list), (std::vector<std::string>{"bert:r", "cleo:r"}));
  EXPECT_EQ(alert(), nullptr);
  list->didClickAddButtonWithIndex(0);
  list->clickAgreeButton();
  ASSERT_TRUE(waitUntil([&] {
    return rows(*list) == std::vector<std::string>{"cleo:r", "bert:f"} && !list->isRefreshing();
  }));
  list->clickEidtButton();
  list->didClickDeleteButtonWithIndex(0);
  ASSERT_TRUE(waitUntil(
      [&] { return rows(*list) == std::vector<std::string>{"bert:f"} && !list->isRefreshing(); }));
  list.reset();

  // B: A among friends, no request left.
  ASSERT_NO_FATAL_FAILURE(launchAs(b, false));
  list = openFriendList();
  ASSERT_TRUE(list);
  EXPECT_EQ(rows(*list), (std::vector<std::string>{"alice:f"}));
  EXPECT_TRUE(world_->friends().requests().empty());
}

}  // namespace
