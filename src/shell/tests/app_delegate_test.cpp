/*
 * Drives a real AppDelegate through launch, tokens, pushes, local notifications, opened URLs and
 * rotation, with recording fakes in place of the services around it. The fixture's launch() hands
 * those fakes over in AppDelegate::Services and runs didFinishLaunchingWithOptions; a test then
 * feeds in an event, through a fake or by calling the delegate, and reads what the recorders kept.
 * The WeChat and Facebook recorders, the live flag and the application state are shared by the
 * whole process, so SetUp and TearDown both set them. The log test stands apart from the fixture,
 * because it redirects the output of the process it runs in.
 */
#include "shell/app_delegate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "account/app_messages.h"
#include "account/facebook_sdk.h"
#include "account/login_view_controller.h"
#include "account/we_chat_api.h"
#include "account/we_chat_api_manneger.h"
#include "app/tab_stand_ins.h"
#include "platform/application.h"
#include "platform/notification_names.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/ui/label.h"
#include "shell/root_tab_bar_controller.h"
#include "shell/user_bind_push_info.h"
#include "shell_stage.h"
#include "ui_foundation/tips_alert_view.h"

namespace {

using platform::Application;
using platform::testing::drainMainQueue;
using platform::testing::waitUntil;
namespace names = platform::notifications;

using shell_testing::Plain;

// The call managers as the delegate sees them: what rang where.
class RecordedCalls : public InAppCallHandler {
 public:
  // One class plays both the system call screen and the in-app handler, as two instances. Ordinary
  // rings and rings during live view go to separate lists, so a test can tell which of the three
  // routes a push took.
  void handleIncomingCall(const QVariantMap& payload) override { rang.push_back(payload); }
  // The pending call is plain state: a test sets it directly, the delegate reads and changes it
  // through these two, and nullopt means that no call is waiting.
  std::optional<QVariantMap> callDic() const override { return call; }
  void setCallDic(std::optional<QVariantMap> c) override { call = std::move(c); }
  void clickEndCallButton() override { ++ended; }
  void handleIncomingCallDuringLive(const QVariantMap& payload) override {
    duringLive.push_back(payload);
  }

  std::vector<QVariantMap> rang;
  std::vector<QVariantMap> duringLive;
  std::optional<QVariantMap> call;
  int ended = 0;
};

// Keeps the app ids and URLs it is given and claims to handle every URL, so a true result from the
// delegate's URL methods can come from here. The callback object of the latest URL stays in "to",
// which is null until one arrives.
class RecordedWeChat : public account::WeChatApi {
 public:
  bool registerApp(const QString& appId) override {
    registered.push_back(appId);
    return true;
  }
  bool isWXAppInstalled() const override { return false; }
  bool sendAuthReq(const QString&, const QString&) override { return false; }
  bool handleOpenURL(const QUrl& url, account::WXApiDelegate* delegate) override {
    opened.push_back(url);
    to = delegate;
    return true;
  }
  std::vector<QString> registered;
  std::vector<QUrl> opened;
  account::WXApiDelegate* to = nullptr;
};

// Records launches and opened URLs only. Logins and graph requests are dropped without calling
// their handlers, so code waiting for either answer would wait forever.
class RecordedFacebook : public account::FacebookSdk {
 public:
  bool didFinishLaunchingWithOptions(const QVariantMap& options) override {
    launches.push_back(options);
    return true;
  }
  void logOut() override {}
  void logInWithReadPermissions(const QStringList&, QWidget*, LoginHandler) override {}
  std::optional<account::FBSDKAccessToken> currentAccessToken() const override { return {}; }
  void startGraphRequest(const QString&, GraphHandler) override {}
  bool handleOpenURL(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<QUrl> opened;
  std::vector<QVariantMap> launches;
};

// The shared stage for the delegate tests. Nothing is launched in SetUp: each test calls launch()
// itself, once it has arranged the account, the options or the notifications it needs.
class Delegate : public shell_testing::ShellStage {
 protected:
  void SetUp() override {
    ShellStage::SetUp();
    account::WeChatApi::setShared(weChat);
    account::FacebookSdk::setShared(facebook);
    Application::shared().setIsLive(false);
    Application::shared().setApplicationState(Application::State::Active);
  }
  void TearDown() override {
    // The delegate goes first, while the shared WeChat and Facebook recorders it was launched with
    // are still installed.
    app.reset();
    account::WeChatApi::setShared(nullptr);
    account::FacebookSdk::setShared(nullptr);
    Application::shared().setIsLive(false);
    Application::shared().setApplicationState(Application::State::Active);
    ShellStage::TearDown();
  }
  // Builds the delegate from the fixture's fakes and launches it. The new delegate is constructed
  // before the assignment to app releases an old one, so a test that launches twice calls
  // app.reset() in between; otherwise both would be alive at once.
  AppDelegate& launch(QVariantMap options = {}, QString version = "10.0") {
    AppDelegate::Services services;
    services.push = push;
    services.notifications = notifications;
    services.systemCalls = systemCalls;
    services.inAppCalls = inAppCalls;
    services.screens.deviceList = [] { return std::make_shared<Plain>(); };
    services.network = network;
    services.systemVersion = std::move(version);
    // Captures the fixture rather than a copy of the number, so a test that changes "now" after
    // the launch moves the delegate's clock too.
    services.now = [this] { return now; };
    services.startCrashReporter = [this] { ++crashReporterStarts; };
    services.screens = withStandIns(std::move(services.screens));
    app = std::make_shared<AppDelegate>(std::move(services));
    EXPECT_TRUE(app->didFinishLaunchingWithOptions(options));
    return *app;
  }

  std::shared_ptr<FakePushService> push = std::make_shared<FakePushService>();
  std::shared_ptr<platform::FakeUserNotifications> notifications =
      std::make_shared<platform::FakeUserNotifications>();
  std::shared_ptr<RecordedCalls> systemCalls = std::make_shared<RecordedCalls>();
  std::shared_ptr<RecordedCalls> inAppCalls = std::make_shared<RecordedCalls>();
  std::shared_ptr<RecordedWeChat> weChat = std::make_shared<RecordedWeChat>();
  std::shared_ptr<RecordedFacebook> facebook = std::make_shared<RecordedFacebook>();
  // A fixed time in seconds, so that the age of a call can be tested exactly on either side of its
  // limit.
  int64_t now = 1'700'000'000;
  int crashReporterStarts = 0;
  std::shared_ptr<AppDelegate> app;
};

// Checks what must be in place as soon as launch returns, then waits for the launch screen to go,
// and last looks at the registrations made on the way.
TEST_F(Delegate, LaunchBuildsTheTabsUnderAFadingLaunchScreenAndRegistersEverything) {
  launch();
  ASSERT_TRUE(app->window());
  EXPECT_EQ(ui::Window::keyWindow(), app->window());
  EXPECT_EQ(app->window()->rootViewController(), app->rootViewController());
  EXPECT_TRUE(app->rootViewController()->isViewLoaded());
  // The launch screen covers the tabs with the app's name, then fades away.
  QWidget* launchView = app->launchView();
  ASSERT_TRUE(launchView);
  EXPECT_TRUE(app->window()->hasOverlay(launchView));
  const auto labels = launchView->findChildren<ui::Label*>();
  ASSERT_FALSE(labels.isEmpty());
  // The name is expected in the last label found, so a label added after it in the launch screen
  // would break this check.
  EXPECT_EQ(labels.last()->text(), platform::Strings::get("AppName"));
  // The fade takes time, so the test polls. From here on the raw launchView pointer may dangle and
  // must not be used again.
  ASSERT_TRUE(waitUntil([&] { return !app->launchView(); }));
  EXPECT_TRUE(app->window()->overlays().isEmpty());

  EXPECT_EQ(crashReporterStarts, 1);
  EXPECT_EQ(weChat->registered, std::vector<QString>{account::BrowserWeChatApi::kAppId});
  // A launch without options still reaches Facebook, once and with an empty map.
  EXPECT_EQ(facebook->launches, std::vector<QVariantMap>{QVariantMap()});
  EXPECT_TRUE(push->started());
}

// The first launch stores the payload under kLaunchOptionsKey and the second, which has no push,
// must remove it. If it stayed, a later ordinary start would look as if it had been opened from
// that old push.
TEST_F(Delegate, TheLaunchPushIsKeptForThisLaunchOnly) {
  const QVariantMap payload{{"type", 5}, {"uid", "DEV-1"}, {"aps", QVariantMap{{"alert", "a"}}}};
  const QVariantMap options{{AppDelegate::kLaunchOptionsRemoteNotificationKey, payload}};
  launch(options);
  EXPECT_EQ(defaults().dictionary(AppDelegate::kLaunchOptionsKey), payload);
  EXPECT_EQ(facebook->launches, std::vector<QVariantMap>{options}) << "Facebook hears of it too";
  app.reset();
  // Lets work that the first delegate left on the main queue run out before the second one starts.
  ASSERT_TRUE(drainMainQueue());
  launch();
  EXPECT_FALSE(defaults().contains(AppDelegate::kLaunchOptionsKey));
}

// Each bad row fails at a different step: "[6]" decodes and parses but is an array, "type=6"
// decodes but is not JSON, and the bare object text is not Base64 at all. Every failure gives an
// empty map, never options with an empty push inside.
TEST_F(Delegate, TheLaunchPushOptionReadsBase64OfAJsonObjectOnly) {
  const QByteArray object = R"({"type":6,"uid":"DEV-2"})";
  struct Case {
    const char* name;
    QString text;
    QVariantMap push;
  };
  const Case cases[] = {
      {"an object", QString::fromLatin1(object.toBase64()), {{"type", 6}, {"uid", "DEV-2"}}},
      {"an array", QString::fromLatin1(QByteArray("[6]").toBase64()), {}},
      {"not JSON", QString::fromLatin1(QByteArray("type=6").toBase64()), {}},
      {"not Base64", "{\"type\":6}", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QVariantMap options = AppDelegate::launchOptionsWithPush(c.text);
    if (c.push.isEmpty()) {
      EXPECT_TRUE(options.isEmpty());
    } else {
      // Compared as JSON documents, so the numeric type that the parser picks for "type" does not
      // matter.
      EXPECT_EQ(QJsonDocument::fromVariant(
                    options.value(AppDelegate::kLaunchOptionsRemoteNotificationKey)),
                QJsonDocument::fromVariant(c.push));
    }
  }
}

// Runs signed out, so the tokens have to be stored without an account. The first two bytes, 00 and
// AB, must read "00ab": this catches a lost leading zero and capital letters. With two digits a
// byte, 32 bytes make 64 characters.
TEST_F(Delegate, TokensAreStoredAsLowercaseHexBeforeTheirUpload) {
  signedIn(account::LoginKind::SignedOut);
  launch();
  QByteArray voip(32, '\x11');
  voip[0] = '\x00';
  voip[1] = '\xAB';
  push->deliverToken(PushKind::Voip, voip);
  push->deliverToken(PushKind::Remote, QByteArray(32, '\xFE'));
  const QString stored = defaults().string(UserBindPushInfo::kVoipTokenKey);
  EXPECT_EQ(stored.size(), 64);
  EXPECT_TRUE(stored.startsWith("00ab1111"));
  EXPECT_EQ(defaults().string(UserBindPushInfo::kRemoteTokenKey), QString("fe").repeated(32));
}

// The live view takes the ring only when it is showing and the application is active, whatever the
// system version. In every other case the version decides: 10.0 and 10.3.1 ring on the system's
// call screen, 9.3 in the app. So live, in the background and on 9.3 ends at InApp, while the same
// on 10.0 ends at SystemScreen. Inactive counts as not in front.
TEST_F(Delegate, AVoipPushRingsInTheLiveViewOnlyWhileItIsInFrontAndActive) {
  using State = Application::State;
  enum class Rings { InLive, SystemScreen, InApp };
  struct Case {
    bool live;
    State state;
    const char* version;
    Rings rings;
  };
  const Case cases[] = {
      {true, State::Active, "10.0", Rings::InLive},
      {true, State::Active, "9.3", Rings::InLive},
      {true, State::Background, "10.0", Rings::SystemScreen},
      {true, State::Inactive, "10.0", Rings::SystemScreen},
      {true, State::Background, "9.3", Rings::InApp},
      {false, State::Active, "10.0", Rings::SystemScreen},
      {false, State::Active, "10.3.1", Rings::SystemScreen},
      {false, State::Active, "9.3", Rings::InApp},
      {false, State::Background, "9.3", Rings::InApp},
  };
  const QVariantMap payload{{"uid", "DEV-1"}, {"guid", "g-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "live " << c.live << " state " << int(c.state) << " " << c.version);
    systemCalls->rang.clear();
    inAppCalls->rang.clear();
    inAppCalls->duringLive.clear();
    // The version is handed over at construction, so each row needs a delegate of its own.
    launch({}, c.version);
    // Live and state are set after the launch and before the push, so they must be read when the
    // push arrives, not remembered from launch.
    Application::shared().setIsLive(c.live);
    Application::shared().setApplicationState(c.state);
    push->deliverPush(PushKind::Voip, payload);
    EXPECT_EQ(inAppCalls->duringLive, c.rings == Rings::InLive ? std::vector<QVariantMap>{payload}
                                                               : std::vector<QVariantMap>{});
    EXPECT_EQ(systemCalls->rang.size(), c.rings == Rings::SystemScreen ? 1u : 0u);
    EXPECT_EQ(inAppCalls->rang.size(), c.rings == Rings::InApp ? 1u : 0u);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    app.reset();
    ASSERT_TRUE(drainMainQueue());
  }
}

// Only the leading number counts: "10.3.1" stops at its second dot and gives 10.3. Text that does
// not start with a number gives 0 instead of failing.
TEST_F(Delegate, SystemVersionsReadAsTheirLeadingNumber) {
  const std::pair<const char*, double> cases[] = {{"9.3", 9.3}, {"10.0", 10.0}, {"10.3.1", 10.3},
                                                  {"11", 11},   {"", 0},        {"beta", 0}};
  for (const auto& [text, number] : cases)
    EXPECT_DOUBLE_EQ(AppDelegate::systemVersionNumber(text), number) << text;
}

// A "call" rings again only if a call is pending and its date is at most 30 seconds old; it then
// stays pending and nothing is posted. At 31 seconds, or with a date that cannot be read, the
// pending call is dropped and "localCallPush" is posted instead. "cancelCall" neither rings nor
// posts, and any other action posts but leaves the pending call alone.
TEST_F(Delegate, ACallsLocalNotificationRingsAgainUnlessStaleOrCancelled) {
  struct Case {
    const char* name;
    QVariantMap info;
    bool pending;
    bool ringsAgain;
    bool postsLocalPush;
    bool stillPending;
  };
  const QVariantMap call{{"uid", "DEV-1"}};
  const auto info = [&](const char* action, const QVariant& date) {
    QVariantMap out{{"action", action}};
    if (date.isValid()) out["incomingDate"] = date;
    return out;
  };
  // Stored as a 64-bit integer, the type of the clock. The row with the date as text checks that a
  // string of digits is accepted as well.
  const auto ago = [&](int s) { return QVariant::fromValue<qint64>(now - s); };
  const Case cases[] = {
      {"31 s, pending", info("call", ago(31)), true, false, true, false},
      {"31 s, none pending", info("call", ago(31)), false, false, true, false},
      {"30 s, pending", info("call", ago(30)), true, true, false, true},
      {"30 s, none pending", info("call", ago(30)), false, false, true, false},
      {"date as text, pending", info("call", QString::number(now - 5)), true, true, false, true},
      {"date of the wrong type", info("call", QVariantMap{{"t", 1}}), true, false, true, false},
      {"cancelCall", info("cancelCall", ago(31)), true, false, false, true},
      {"another action", info("ring", ago(1)), true, false, true, true},
      {"no action", QVariantMap{}, false, false, true, false},
  };
  launch();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    inAppCalls->rang.clear();
    inAppCalls->call = c.pending ? std::optional(call) : std::nullopt;
    QVariantMap posted;
    int* posts = watch(names::didReceiveLocalNotification, &posted);
    app->didReceiveLocalNotification(platform::LocalNotification{{}, {}, {}, c.info});
    EXPECT_EQ(inAppCalls->rang.size(), c.ringsAgain ? 1u : 0u);
    if (c.ringsAgain) {
      // What rings is the pending call's own payload, not the notification's info, which holds
      // just the action and the date.
      EXPECT_EQ(inAppCalls->rang.front(), call);
    }
    EXPECT_EQ(*posts, c.postsLocalPush ? 1 : 0);
    if (c.postsLocalPush) {
      EXPECT_EQ(posted, (QVariantMap{{"type", "localCallPush"}}));
    }
    EXPECT_EQ(inAppCalls->call.has_value(), c.stillPending);
    // Ends this row's watch. Left in place, it would still be called in the next row and write to
    // a "posted" that no longer exists.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
  }
}

// The number is set before the launch, as if a push had arrived while the app was not running.
// Clearing must not depend on the action: "cancelCall", which otherwise does nothing, and an empty
// action clear it as well.
TEST_F(Delegate, TheIconsNumberIsClearedAtLaunchAndByEveryLocalNotification) {
  const QVariantMap counted{{"type", 1}, {"aps", QVariantMap{{"message", "Motion"}, {"badge", 3}}}};
  notifications->setInForeground(false);
  notifications->showRemoteNotification(counted);
  ASSERT_EQ(notifications->applicationIconBadgeNumber(), 3);
  launch();
  EXPECT_EQ(notifications->applicationIconBadgeNumber(), 0);
  for (const char* action : {"call", "cancelCall", ""}) {
    SCOPED_TRACE(action);
    // Puts the 3 back on every pass; without it, the zero from the pass before would satisfy the
    // check.
    push->deliverPush(PushKind::Remote, counted);
    ASSERT_EQ(notifications->applicationIconBadgeNumber(), 3);
    app->didReceiveLocalNotification(platform::LocalNotification{{}, {}, {}, {{"action", action}}});
    EXPECT_EQ(notifications->applicationIconBadgeNumber(), 0);
  }
}

// No pending call is set here, and the in-app handler's end button is still pressed exactly once
// when the application is about to lose focus.
TEST_F(Delegate, ResigningActiveEndsARingingInAppCall) {
  launch();
  platform::NotificationCenter::defaultCenter().post(Application::kWillResignActiveNotification);
  EXPECT_EQ(inAppCalls->ended, 1);
}

// The notification is posted in both cases with the whole payload, nested "aps" included. The
// banner is the extra step for the background, with its title from the name in "aps" and its body
// from the alert.
TEST_F(Delegate, ARemotePushIsPostedIntactAndGetsABannerOnlyInTheBackground) {
  launch();
  QVariantMap posted;
  int* posts = watch(names::didReceiveRemoteNotification, &posted);
  const QVariantMap payload{{"type", 0},
                            {"uid", "DEV-1"},
                            {"aps", QVariantMap{{"name", "Front door"}, {"alert", "Motion"}}}};
  push->deliverPush(PushKind::Remote, payload);
  EXPECT_EQ(*posts, 1);
  EXPECT_EQ(posted, payload);
  EXPECT_TRUE(notifications->banners().empty());
  // Foreground here is the notification fake's own flag; the shared Application stays Active
  // throughout.
  notifications->setInForeground(false);
  push->deliverPush(PushKind::Remote, payload);
  EXPECT_EQ(*posts, 2);
  ASSERT_EQ(notifications->banners().size(), 1u);
  EXPECT_EQ(notifications->banners()[0].title, "Front door");
  EXPECT_EQ(notifications->banners()[0].body, "Motion");
}

// openURL looks for the lowercase word "facebook" anywhere in the URL, not at the scheme. So the
// "fb..." scheme goes to WeChat, as does "from=Facebook" with its capital, while a WeChat address
// ending in "from=facebook" goes to Facebook. handleOpenURL makes no such choice and passes all
// five to WeChat.
TEST_F(Delegate, OpenUrlsGoToFacebookWhenTheyMentionItAnywhereAndHandleOpenUrlOnlyToWeChat) {
  enum class To { WeChat, Facebook };
  struct Case {
    const char* url;
    To openUrl;
  };
  const Case cases[] = {
      {"porchlight://wechat/oauth?code=c1&state=s", To::WeChat},
      {"fb1024357987654321://authorize#access_token=t", To::WeChat},
      {"porchlight://facebook/authorize#access_token=t", To::Facebook},
      {"porchlight://wechat/oauth?code=c1&from=facebook", To::Facebook},
      {"porchlight://wechat/oauth?from=Facebook", To::WeChat},
  };
  launch();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    weChat->opened.clear();
    facebook->opened.clear();
    EXPECT_TRUE(app->openURL(QUrl(c.url)));
    EXPECT_EQ(facebook->opened.size(), c.openUrl == To::Facebook ? 1u : 0u);
    EXPECT_EQ(weChat->opened.size(), c.openUrl == To::WeChat ? 1u : 0u);
    if (c.openUrl == To::WeChat) {
      // WeChat's answer comes back through this object, so the URL must be passed along with the
      // shared manager and not with the delegate itself.
      EXPECT_EQ(weChat->to, &account::WeChatApiManneger::shareManager());
    }
    // Both lists are emptied again, so that the second half counts only what handleOpenURL sent.
    weChat->opened.clear();
    facebook->opened.clear();
    EXPECT_TRUE(app->handleOpenURL(QUrl(c.url)));
    EXPECT_TRUE(facebook->opened.empty());
    EXPECT_EQ(weChat->opened.size(), 1u);
  }
}

TEST_F(Delegate, AShortMessageFirstPutsTheKeyboardAway) {
  launch();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window()));
  // Qt gives keyboard focus only to a widget in the active window, so the window has to be exposed
  // and active before setFocus can work.
  QApplication::setActiveWindow(app->window());
  auto* signIn = dynamic_cast<account::LoginViewController*>(
      app->rootViewController()->deviceNVC()->topViewController());
  ASSERT_TRUE(signIn);
  QWidget* field = signIn->userIDTF()->textField();
  field->setFocus();
  // Makes sure the field really had the focus; otherwise the check after the message would pass
  // without anything having been put away.
  ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
  account::AppMessages::showMsg("Saved");
  EXPECT_FALSE(field->hasFocus());
  // The tip must also lie on top of everything else in the window, or the user would not see it.
  auto* tip = dynamic_cast<TipsAlertView*>(app->window()->topmostSubview());
  ASSERT_TRUE(tip);
  EXPECT_TRUE(tip->isShow());
}

// The answer is worked out from the flag on each call, so a change takes effect without a new
// launch.
TEST_F(Delegate, TheWindowTurnsOnlyWhileRotationIsAllowed) {
  launch();
  Application::shared().setAllowRotation(false);
  EXPECT_EQ(AppDelegate::supportedInterfaceOrientationsForWindow(), 2);
  Application::shared().setAllowRotation(true);
  EXPECT_EQ(AppDelegate::supportedInterfaceOrientationsForWindow(), 26);
  // The flag belongs to the shared Application and outlives this test, so it is put back.
  Application::shared().setAllowRotation(false);
}

// With nothing presented, the current screen is the top of the selected tab's stack. Once a modal
// is up, the search must go into it and through its navigation controller to the screen inside,
// without stopping at the container.
TEST_F(Delegate, TheCurrentScreenIsTheTopOfAModalOverTheTabs) {
  launch();
  auto* tabs = app->rootViewController();
  EXPECT_EQ(AppDelegate::getCurrentVC(), tabs->deviceNVC()->topViewController());
  auto modal = std::make_shared<Plain>();
  tabs->presentViewController(std::make_shared<ui::NavigationController>(modal), false);
  EXPECT_EQ(AppDelegate::getCurrentVC(), modal.get());
}

}  // namespace

namespace {

// A file left by an earlier run is written first, to prove that the redirect starts the log anew
// instead of appending. Both streams must end up in the same file.
TEST(LogRedirect, StandardOutputAndErrorGoToAFreshLogInDocuments) {
  QDir().mkpath(platform::Paths::documents());
  QFile old(QDir(platform::Paths::documents()).filePath("logTest.log"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("from an earlier run\n");
  // Closing writes the old text out to disk, so it is really there when the child opens the log.
  old.close();
  // In a child: the test program's own output must stay where it is.
  EXPECT_EXIT(
      {
        if (!AppDelegate::redirectNSlogToDocumentFolder()) std::_Exit(1);
        std::fputs("to standard output\n", stdout);
        std::fputs("to standard error\n", stderr);
        std::fflush(nullptr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // EXPECT_EXIT has waited for the child to end, and the child flushed its streams before _Exit,
  // which does not promise to do so. The log is therefore complete here.
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  const QByteArray log = old.readAll();
  EXPECT_TRUE(log.contains("to standard output\n"));
  EXPECT_TRUE(log.contains("to standard error\n"));
  EXPECT_FALSE(log.contains("earlier run"));
}

}  // namespace
