#include "shell/root_tab_bar_controller.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "account/app_messages.h"
#include "account/login_view_controller.h"
#include "account/my_http_manneger.h"
#include "app/tab_stand_ins.h"
#include "cloud_accounts.h"
#include "devices/view_controller.h"
#include "friends/friend_add_view_controller.h"
#include "friends/friend_manager_view_controller.h"
#include "live/qv_alert_view.h"
#include "local_world.h"
#include "platform/application.h"
#include "platform/main_queue.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/tab_bar.h"
#include "shell/square_view_controller.h"
#include "shell_stage.h"

namespace {

using account::LoginKind;
using account::LoginViewController;
using account::UserLoginModel;
using platform::testing::drainMainQueue;
using platform::testing::quietFor;
using platform::testing::waitUntil;
namespace names = platform::notifications;

using shell_testing::Plain;

// Window and controller stay null until a test calls load(). The base clears the login kind, the
// Wi-Fi memo and the launch options, but not the username, password or token keys, so a test that
// depends on those must write them itself.
class RootTabs : public shell_testing::ShellStage {
 protected:
  // The window shares ownership of the controller as its root, so both pointers must go for the
  // controller to die. The base then drains the main queue, and work the controller left there
  // runs without it.
  void TearDown() override {
    window.reset();
    tabs.reset();
    ShellStage::TearDown();
  }
  // Hands the controller the fixture's own network source, so network->set() in a test reaches the
  // controller's monitor. The wait for exposure means a test begins with the tabs on screen; if it
  // fails, the test is marked failed but still goes on.
  RootTabBarController& load(TabScreens screens = plainDeviceList()) {
    window = std::make_unique<ui::Window>();
    tabs = std::make_shared<RootTabBarController>(withStandIns(std::move(screens)), network);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *tabs;
  }
  // A Plain at the Devices root can be told from the sign-in screen by dynamic_cast, and it brings
  // no requests of its own. ForcedLogout passes the real device list instead.
  static TabScreens plainDeviceList() {
    TabScreens screens;
    screens.deviceList = [] { return std::make_shared<Plain>(); };
    return screens;
  }
  // Gives null when the top screen is of another type, so callers assert the result before they
  // use it.
  template <class Screen>
  static Screen* top(ui::NavigationController* nav) {
    return dynamic_cast<Screen*>(nav->topViewController());
  }
  // Null both when nothing is presented and when the modal is something other than an alert, so
  // asserting it checks the kind as well.
  ui::AlertController* alert() const {
    return dynamic_cast<ui::AlertController*>(tabs->presentedViewController());
  }
  // Type 200 marks a friend request. The aps part is any QVariant, so that a test can also send
  // one that is not a dictionary.
  static QVariantMap friendRequest(const QVariant& aps) { return {{"type", 200}, {"aps", aps}}; }
  // The assertion returns from this helper alone: a queue that does not drain fails the test, but
  // the caller carries on with its next line.
  void settle() { ASSERT_TRUE(drainMainQueue()); }

  std::unique_ptr<ui::Window> window;
  std::shared_ptr<RootTabBarController> tabs;
};

// The cases store the same username, password, tokens and user id and differ in the login kind
// alone. That shows the kind picks the Devices root, while the session values come back even for a
// signed-out user.
TEST_F(RootTabs, TheDevicesRootFollowsTheStoredLoginKindAndTheSessionIsRestoredAsStored) {
  struct Case {
    const char* name;
    std::optional<LoginKind> stored;
    bool deviceList;
  };
  const Case cases[] = {{"first launch", std::nullopt, false},
                        {"signed out", LoginKind::SignedOut, false},
                        {"account", LoginKind::Account, true},
                        {"WeChat or Facebook", LoginKind::ThirdParty, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The kind from the previous case is still stored, and "first launch" means that the key is
    // absent, not that it is zero.
    defaults().remove(account::kIsLoginTypeKey);
    if (c.stored) signedIn(*c.stored);
    defaults().setString(account::kUsernameKey, "ann");
    defaults().setString(account::kPasswordKey, "pw");
    defaults().setString(account::kUserTokenKey, "tok-1");
    defaults().setString(account::kReflashKeyKey, "rk");
    defaults().setInteger(account::kUserIdKey, 42);
    load();
    ASSERT_EQ(tabs->viewControllers().size(), 3u);
    auto* root = tabs->deviceNVC()->viewControllers().front().get();
    if (c.deviceList) {
      EXPECT_TRUE(dynamic_cast<Plain*>(root));
      EXPECT_EQ(tabs->deviceVC(), root);
    } else {
      auto* signIn = dynamic_cast<LoginViewController*>(root);
      ASSERT_TRUE(signIn);
      // State 0 belongs to the sign-in as the tab's own root; the logout tests expect 1 for the
      // one presented over the tabs.
      EXPECT_EQ(signIn->popUpState(), 0u);
      EXPECT_EQ(tabs->deviceVC(), nullptr);
    }
    EXPECT_TRUE(dynamic_cast<SquareViewController*>(
        dynamic_cast<ui::NavigationController*>(tabs->viewControllers()[1].get())
            ->topViewController()));
    EXPECT_TRUE(dynamic_cast<MeRoot*>(tabs->myNVC()->topViewController()));
    const auto& session = UserLoginModel::shareManager();
    EXPECT_EQ(session.username(), "ann");
    EXPECT_EQ(session.password(), "pw");
    EXPECT_EQ(session.token(), "tok-1");
    EXPECT_EQ(session.reflash_key(), "rk");
    EXPECT_EQ(session.user_id(), 42);
    // The banner's window is made, and hidden again as the tabs appear.
    ASSERT_TRUE(live::QvAlertView::instance());
    EXPECT_FALSE(live::QvAlertView::instance()->isVisible());
    // The old controller and its queued work must be gone before the next case rewrites the
    // defaults and loads, or they could act on that case's state.
    window.reset();
    tabs.reset();
    settle();
  }
}

TEST_F(RootTabs, TabTitlesAndNavigationBarsHaveTheAppsLook) {
  // The appearance is shared by all navigation bars and outlives a test, so it is emptied first;
  // what is read below then comes from this load().
  ui::NavigationBar::setAppearance({});
  load();
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    const auto& title = tabs->tabBar()->titleTextAttributes(selected);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font.pixelSize(), 12);
    EXPECT_EQ(title->font.weight(), QFont::Normal);
    EXPECT_EQ(title->color, selected ? QColor(24, 152, 213) : QColor(128, 128, 128));
  }
  const auto& bars = ui::NavigationBar::appearance();
  EXPECT_EQ(bars.backgroundImage, ui::Image::named("navBar_back"));
  // The comparison above would also hold for two null images, so this line proves that the picture
  // was found.
  EXPECT_FALSE(bars.backgroundImage.isNull());
  EXPECT_FALSE(bars.showsShadow);
  EXPECT_EQ(bars.titleColor, QColor(Qt::white));
}

// One controller goes through all steps in order, each starting from the tab the last one left.
// Signed out, taps on 1, 2 and 0 are refused. Once a session is stored, tap 0 is still refused
// while Devices is selected, 1 is allowed, 0 is allowed coming from 1, a second 0 is refused, and
// 2 is allowed. The screen pushed over the sign-in stays on top throughout.
TEST_F(RootTabs, SignedOutTheSignInCoversTheTabsUntilASessionExistsAndDevicesKeepsItsRoad) {
  load();
  // The sign-in screen hides the tab bar as it comes up.
  EXPECT_TRUE(tabs->isTabBarHidden());
  auto pushed = std::make_shared<Plain>();  // a registration screen over the sign-in
  tabs->deviceNVC()->pushViewController(pushed, false);
  struct Step {
    bool signedIn;
    int tap;
    bool allowed;
    int selected;
  };
  const Step steps[] = {
      {false, 1, false, 0}, {false, 2, false, 0}, {false, 0, false, 0}, {true, 0, false, 0},
      {true, 1, true, 1},   {true, 0, true, 0},   {true, 0, false, 0},  {true, 2, true, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message()
                 << (step.signedIn ? "signed in" : "signed out") << ", tap " << step.tap);
    if (step.signedIn) signedIn(LoginKind::Account);
    // Hidden afresh for every step, because an allowed tap shows the bar: after tap 0 from tab 1
    // it is visible, and the refused second tap 0 must be seen to leave it hidden.
    tabs->setTabBarHidden(true);
    tabs->tapTab(step.tap);
    EXPECT_EQ(tabs->selectedIndex(), step.selected);
    EXPECT_EQ(tabs->deviceNVC()->topViewController(), pushed.get());
    // Every selection that goes through shows the tab bar again.
    EXPECT_EQ(tabs->isTabBarHidden(), !step.allowed);
  }
}

// Here the session is stored before load(), so the Devices root is the device list and not the
// sign-in, and the repeated tap refused above goes through. The selected index is 0 either way,
// which leaves the tab bar as the evidence.
TEST_F(RootTabs, SignedInTheDevicesTabCanBeTappedAgain) {
  signedIn(LoginKind::Account);
  load();
  auto pushed = std::make_shared<Plain>();
  tabs->deviceNVC()->pushViewController(pushed, false);
  tabs->setTabBarHidden(true);
  tabs->tapTab(0);
  EXPECT_FALSE(tabs->isTabBarHidden());  // the selection went through
}

TEST_F(RootTabs, LogoutFromMeMarksSignedOutAndSelectsDevicesUnderTheSignInScreen) {
  signedIn(LoginKind::Account);
  // A session token that must survive: logging out changes the stored kind and leaves this key
  // alone.
  defaults().setString(account::kUserTokenKey, "kept");
  load();
  tabs->setSelectedIndex(RootTabBarController::kMeTab);
  tabs->userLogout();
  EXPECT_EQ(UserLoginModel::storedLoginKind(), LoginKind::SignedOut);
  EXPECT_EQ(defaults().string(account::kUserTokenKey), "kept");
  auto* presented = dynamic_cast<ui::NavigationController*>(tabs->presentedViewController());
  ASSERT_TRUE(presented);
  auto* signIn = top<LoginViewController>(presented);
  ASSERT_TRUE(signIn);
  EXPECT_EQ(signIn->popUpState(), 1u);
  // The stored kind and the presented sign-in are there as soon as userLogout() returns; the
  // change of tab may come later, so it is waited for.
  ASSERT_TRUE(
      waitUntil([&] { return tabs->selectedIndex() == RootTabBarController::kDevicesTab; }));
  // The Devices tab's root stays the device list.
  EXPECT_TRUE(dynamic_cast<Plain*>(tabs->deviceNVC()->topViewController()));
}

// Covers the link from the button to the controller. click() runs its handlers before it returns,
// so the result is checked without a wait.
TEST_F(RootTabs, TheMeTabsLogoutButtonReachesTheTabBar) {
  signedIn(LoginKind::Account);
  load();
  tabs->setSelectedIndex(RootTabBarController::kMeTab);
  auto* me = dynamic_cast<MeTabStandIn*>(tabs->myNVC()->topViewController());
  ASSERT_TRUE(me);
  me->logoutButton()->click();
  EXPECT_EQ(UserLoginModel::storedLoginKind(), LoginKind::SignedOut);
  EXPECT_TRUE(tabs->presentedViewController());
}

// With the friend list in front, the request becomes one reload post and no alert; on another
// screen it becomes an alert; under a modal it becomes neither. The type counts as 200 whether
// sent as number or text, an aps that is no dictionary gives an empty message, and types 100 and 0
// do nothing here.
TEST_F(RootTabs, AFriendRequestReloadsTheFriendListOrAsksWithThePushsText) {
  struct Case {
    const char* name;
    QVariantMap payload;
    bool friendListInFront;
    bool modalUp;
    int reloads;
    bool alert;
    QString message;
  };
  const QVariantMap aps{{"alert", "Bob wants to be your friend"}};
  const Case cases[] = {
      {"friend list in front", friendRequest(aps), true, false, 1, false, {}},
      {"another screen", friendRequest(aps), false, false, 0, true, "Bob wants to be your friend"},
      {"type as text",
       {{"type", "200"}, {"aps", aps}},
       false,
       false,
       0,
       true,
       "Bob wants to be your friend"},
      {"aps no dictionary", friendRequest("Bob"), false, false, 0, true, ""},
      {"a modal is up", friendRequest(aps), false, true, 0, false, {}},
      {"a hand-over", {{"type", 100}, {"aps", aps}}, false, false, 0, false, {}},
      {"an alarm", {{"type", 0}, {"aps", aps}}, true, false, 0, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load();
    // The counter is owned by the fixture, so this pointer stays valid until the test ends, even
    // after the observer is removed.
    int* reloads = watch(names::wasBeRequireAddFriend);
    if (c.friendListInFront) {
      tabs->setSelectedIndex(RootTabBarController::kMeTab);
      dynamic_cast<MeRoot*>(tabs->myNVC()->topViewController())->goToFriendManagerViewController();
      settle();
    }
    if (c.modalUp) tabs->presentViewController(std::make_shared<Plain>(), false);
    // Null in most cases, the Plain modal in one. Comparing with it afterwards covers both
    // "nothing came up" and "the modal was left in place".
    auto* before = tabs->presentedViewController();
    platform::NotificationCenter::defaultCenter().post(names::didReceiveRemoteNotification, nullptr,
                                                       c.payload);
    EXPECT_EQ(*reloads, c.reloads);
    if (c.alert) {
      ASSERT_TRUE(alert());
      EXPECT_EQ(alert()->title(), "");
      EXPECT_EQ(alert()->message(), c.message);
      // The order matters to the tests below, which click by index: 0 closes the request, 1 opens
      // the friend list.
      ASSERT_EQ(alert()->actions().size(), 2u);
      EXPECT_EQ(alert()->actions()[0].title, platform::Strings::get("BaseVCLanguage1"));
      EXPECT_EQ(alert()->actions()[1].title, platform::Strings::get("BaseVCLanguage2"));
    } else {
      EXPECT_EQ(tabs->presentedViewController(), before);
    }
    // Removes the fixture's watch, so that observers do not pile up from case to case.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    window.reset();
    tabs.reset();
    settle();
  }
}

// The result depends on the tab the user comes from. From Devices, a Me stack of root and other
// screen is shown as it was left, "MO", with no friend list added. On Me itself the screen above
// the root gives way: "MO" becomes "MF", and "MFO" becomes "MF" with one friend list, not two.
TEST_F(RootTabs, ViewOpensTheFriendListOnTheMeTabByEachRoad) {
  enum class Stack { Root, RootAndOther, RootFriendsOther };
  struct Case {
    const char* name;
    int selected;
    Stack stack;
    // The Me tab's stack afterwards: 'M' root, 'F' friend list, 'O' another screen.
    const char* after;
  };
  const Case cases[] = {
      {"from Devices, Me at its root", 0, Stack::Root, "MF"},
      {"from Devices, a screen above the Me root", 0, Stack::RootAndOther, "MO"},
      {"on Me at its root", 2, Stack::Root, "MF"},
      {"on Me with a screen above the root", 2, Stack::RootAndOther, "MF"},
      {"on Me with a friend list below", 2, Stack::RootFriendsOther, "MF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load();
    auto* me = tabs->myNVC();
    if (c.stack == Stack::RootFriendsOther)
      me->pushViewController(std::make_shared<friends::FriendManagerViewController>(), false);
    if (c.stack != Stack::Root) me->pushViewController(std::make_shared<Plain>(), false);
    tabs->setSelectedIndex(c.selected);
    // Lets the pushes and the tab change finish, so the request meets the stack that the case
    // describes.
    settle();
    platform::NotificationCenter::defaultCenter().post(
        names::didReceiveRemoteNotification, nullptr,
        friendRequest(QVariantMap{{"alert", "Bob wants to be your friend"}}));
    ASSERT_TRUE(alert());
    alert()->buttonAt(1)->click();
    ASSERT_TRUE(waitUntil([&] { return !tabs->presentedViewController(); }));
    // In the two RootAndOther cases the stack already has two screens before the click, so this
    // wait passes at once. The drain after it is what gives a queued change of the stack time to
    // happen before it is read.
    ASSERT_TRUE(waitUntil([&] { return me->viewControllers().size() == strlen(c.after); }));
    settle();
    EXPECT_EQ(tabs->selectedIndex(), RootTabBarController::kMeTab);
    QString stack;
    for (const auto& screen : me->viewControllers())
      stack += dynamic_cast<MeRoot*>(screen.get())       ? 'M'
               : dynamic_cast<FriendList*>(screen.get()) ? 'F'
                                                         : 'O';
    EXPECT_EQ(stack, c.after);
    window.reset();
    tabs.reset();
    settle();
  }
}

// Button 0 must leave both the selected tab and the Me stack as they were, with just the root on
// it.
TEST_F(RootTabs, LaterOnlyClosesTheFriendRequest) {
  load();
  platform::NotificationCenter::defaultCenter().post(names::didReceiveRemoteNotification, nullptr,
                                                     friendRequest(QVariantMap{{"alert", "x"}}));
  ASSERT_TRUE(alert());
  alert()->buttonAt(0)->click();
  ASSERT_TRUE(waitUntil([&] { return !tabs->presentedViewController(); }));
  EXPECT_EQ(tabs->selectedIndex(), RootTabBarController::kDevicesTab);
  EXPECT_EQ(tabs->myNVC()->viewControllers().size(), 1u);
}

// Builds the text a user's code carries: the object as JSON, then Base64. Base64 is plain ASCII,
// so fromLatin1 loses nothing.
QString userCode(const QJsonObject& code) {
  return QString::fromLatin1(QJsonDocument(code).toJson(QJsonDocument::Indented).toBase64());
}

// Field "1" must be 1000 for the code to open anything; "a" inside field "2" becomes the search
// text. If field "2" is no object, the add screen still opens, with an empty search. Text that
// does not decode to a JSON object changes neither tab nor stack.
TEST_F(RootTabs, AScannedUserCodeLeadsFromMeThroughTheFriendListToAddingThatUser) {
  struct Case {
    const char* name;
    QString text;
    bool opens;
    QString search;
  };
  const QJsonObject carol{{"a", "carol"}, {"i", 7}};
  const Case cases[] = {
      {"a user's code", userCode({{"1", 1000}, {"2", carol}}), true, "carol"},
      {"user field no object", userCode({{"1", 1000}, {"2", "carol"}}), true, ""},
      {"another kind of code", userCode({{"1", 999}, {"2", carol}}), false, {}},
      {"JSON but no object", QString::fromLatin1(QByteArray("[1000]").toBase64()), false, {}},
      {"not Base64 JSON", "https://example.org/x", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load();
    // Gives the Me stack a screen that must go when a code opens and stay when it does not.
    tabs->myNVC()->pushViewController(std::make_shared<Plain>(), false);
    platform::NotificationCenter::defaultCenter().post(names::scanQRCodeResult, nullptr,
                                                       {{names::scanQRCodeResultKey, c.text}});
    if (c.opens) {
      EXPECT_EQ(tabs->selectedIndex(), RootTabBarController::kMeTab);
      const auto& stack = tabs->myNVC()->viewControllers();
      // Root, friend list and add screen. Had the Plain pushed above stayed, there would be four.
      ASSERT_EQ(stack.size(), 3u);
      EXPECT_TRUE(dynamic_cast<MeRoot*>(stack[0].get()));
      EXPECT_TRUE(dynamic_cast<FriendList*>(stack[1].get()));
      auto* adding = dynamic_cast<friends::FriendAddViewController*>(stack[2].get());
      ASSERT_TRUE(adding);
      EXPECT_EQ(adding->searchText(), c.search);
    } else {
      EXPECT_EQ(tabs->selectedIndex(), RootTabBarController::kDevicesTab);
      EXPECT_EQ(tabs->myNVC()->viewControllers().size(), 2u);
    }
    window.reset();
    tabs.reset();
    settle();
  }
}

// A name that begins with the device word is not remembered, with or without a suffix, and neither
// is an empty one, so "Office" stays. The same word further on in a name does not count, and that
// name replaces the memo.
TEST_F(RootTabs, TheMemoKeepsTheLastHomeWifiAndNeverADevicesHotspot) {
  struct Case {
    const char* name;
    QString wifi;
    QString kept;
  };
  const Case cases[] = {{"a device's hotspot", "Bellkora-1A2B", "Office"},
                        {"a home network", "Home-5G", "Home-5G"},
                        {"the word alone", "Bellkora", "Office"},
                        {"the word later in the name", "My-Bellkora", "My-Bellkora"},
                        {"no Wi-Fi", "", "Office"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for every case, since "Home-5G" from the second would otherwise be what the
    // third finds. The Wi-Fi name is also set before load(), because loading runs the memo.
    defaults().setString(RootTabBarController::kLastWifiNameKey, "Office");
    wifi->setName(c.wifi);
    load();
    EXPECT_EQ(defaults().string(RootTabBarController::kLastWifiNameKey), c.kept);
    window.reset();
    tabs.reset();
    settle();
  }
}

// No Wi-Fi name is set at load(), so the memo starts empty. After that, each trigger gets its own
// network name, which shows which event wrote it.
TEST_F(RootTabs, TheMemoRunsOnBecomingActiveAndOnItsOwnMonitorReachingWifi) {
  using R = platform::NetworkInformation::Reachability;
  using M = platform::NetworkInformation::TransportMedium;
  load();
  const auto lastWifi = [] { return defaults().string(RootTabBarController::kLastWifiNameKey); };
  // Another monitor's news on another source is not this controller's.
  auto otherSource = std::make_shared<platform::FakeNetworkInformation>();
  auto other = platform::Reachability::reachabilityForLocalWiFi(otherSource);
  other->startNotifier([](platform::NetworkStatus) {});
  // Set before the other source reports Wi-Fi: if the controller listened to that source, it would
  // store this name and the check below would fail.
  wifi->setName("Home-5G");
  otherSource->set(R::Online, M::WiFi);
  EXPECT_EQ(lastWifi(), "");
  // Its own monitor: mobile data is only logged, Wi-Fi runs the memo.
  network->set(R::Online, M::Cellular);
  EXPECT_EQ(lastWifi(), "");
  network->set(R::Online, M::WiFi);
  EXPECT_EQ(lastWifi(), "Home-5G");
  // The network does not change from here on, so a memo of "Cafe" can come only from the app
  // becoming active.
  wifi->setName("Cafe");
  platform::NotificationCenter::defaultCenter().post(
      platform::Application::kDidBecomeActiveNotification);
  EXPECT_EQ(lastWifi(), "Cafe");
}

// getCurrentVC() is static and is given no controller, so the tabs must be loaded first. Without a
// modal it gives the top of the selected tab's stack.
TEST_F(RootTabs, TheCurrentScreenIsTheTopOfAModalOverTheTabs) {
  load();
  tabs->setSelectedIndex(RootTabBarController::kMeTab);
  EXPECT_TRUE(dynamic_cast<MeRoot*>(RootTabBarController::getCurrentVC()));
  auto modal = std::make_shared<Plain>();
  auto modalNav = std::make_shared<ui::NavigationController>(std::make_shared<Plain>());
  // With a second screen on the modal's stack, the answer can be told apart from both the
  // navigation controller and its root.
  modalNav->pushViewController(modal, false);
  tabs->presentViewController(modalNav, false);
  EXPECT_EQ(RootTabBarController::getCurrentVC(), modal.get());
}

// Signed in against the simulated cloud, with the real device list at the Devices root.
class ForcedLogout : public RootTabs {
 protected:
  // The base goes first because it removes the stored login kind, which saveToDefaults() then
  // writes. The token is one the simulated cloud issued, so requests are accepted until a test
  // turns that off.
  void SetUp() override {
    RootTabs::SetUp();
    account::AppMessages::setPresenter([this](const QString& text) { messages.push_back(text); });
    UserLoginModel::shareManager().setToken(QString::fromStdString(
        world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
    UserLoginModel::shareManager().saveToDefaults(LoginKind::Account);
  }
  // The presenter captures this fixture, so it is taken away before the base drains the main queue
  // and the fixture is destroyed.
  void TearDown() override {
    account::AppMessages::setPresenter({});
    RootTabs::TearDown();
  }
  // As a member, the cloud is running before SetUp() asks it for a token and still there while
  // TearDown() drains the queue.
  devsim::LocalWorld world_;
  std::vector<QString> messages;
};

// Two replies refuse the same token, yet the outcome must be that of one logout: one sign-in, one
// message, Devices selected and the original device list alone on its stack.
TEST_F(ForcedLogout, TwoInvalidTokenRepliesBringOneSignInOverTheDeviceListAlone) {
  TabScreens screens;
  screens.deviceList = [] { return std::make_shared<devices::ViewController>(); };
  load(screens);
  auto* list = dynamic_cast<devices::ViewController*>(tabs->deviceVC());
  ASSERT_TRUE(list);
  tabs->deviceNVC()->pushViewController(std::make_shared<Plain>(), false);  // the live view
  tabs->deviceNVC()->pushViewController(std::make_shared<Plain>(), false);  // its settings
  // Starting on Me makes the move to Devices visible; it is the default tab, so the last checks
  // would otherwise prove nothing.
  tabs->setSelectedIndex(RootTabBarController::kMeTab);
  world_->accounts().setRejectTokens(true);
  int replies = 0;
  for (int i = 0; i < 2; ++i) {
    account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
        account::CloudAPIBaseURL() + "/user", UserLoginModel::shareManager().token(),
        [&](const auto&, const auto&, const auto&) {
          // The count is raised on the main queue and not in the reply itself, so one thread alone
          // touches the integer that the wait below reads.
          platform::MainQueue::async([&] { ++replies; });
        });
  }
  ASSERT_TRUE(waitUntil([&] { return replies == 2; }));
  // Counts down from three screens to the root; the drain that follows gives a second sign-in the
  // chance to appear before the checks.
  ASSERT_TRUE(waitUntil([&] { return tabs->deviceNVC()->viewControllers().size() == 1; }));
  settle();
  auto* presented = dynamic_cast<ui::NavigationController*>(tabs->presentedViewController());
  ASSERT_TRUE(presented);
  auto* signIn = top<LoginViewController>(presented);
  ASSERT_TRUE(signIn);
  EXPECT_EQ(signIn->popUpState(), 1u);
  // A second sign-in could come up on top of the first, so the first must present nothing.
  EXPECT_EQ(presented->presentedViewController(), nullptr);
  EXPECT_EQ(tabs->selectedIndex(), RootTabBarController::kDevicesTab);
  EXPECT_EQ(tabs->deviceNVC()->topViewController(), list);
  EXPECT_EQ(UserLoginModel::storedLoginKind(), LoginKind::SignedOut);
  EXPECT_EQ(messages, std::vector<QString>{platform::Strings::get("LoginViewLanguage9")});
}

// SetUp() saved the session, and clearing the model's token leaves the saved copy in place. A
// filled list therefore shows that load() restored the token in time for the list's request.
TEST_F(ForcedLogout, AStoredSessionsDeviceListIsFetchedAsTheTabsLoad) {
  UserLoginModel::shareManager().setToken({});  // a new launch: the session only in the defaults
  TabScreens screens;
  screens.deviceList = [] { return std::make_shared<devices::ViewController>(); };
  load(screens);
  auto* list = dynamic_cast<devices::ViewController*>(tabs->deviceVC());
  ASSERT_TRUE(list);
  EXPECT_TRUE(waitUntil([&] { return !list->dataSource().empty(); }));
}

}  // namespace
