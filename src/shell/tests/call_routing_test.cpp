/*
 * These tests launch the application delegate with both call managers and check which of them a
 * VoIP push reaches. The choice depends on the system version, on whether a live view is open and
 * on the application state, so each case sets these before it delivers the push. The result is
 * read from the system call manager, the call view and the in-app manager's signals. The managers
 * and fakes belong to the fixture and outlast a launch, so each pass ends its call before the next
 * begins.
 */
#include <gtest/gtest.h>

#include "app/tab_stand_ins.h"
#include "call_test_support.h"
#include "live/call_view.h"
#include "platform/application.h"
#include "platform/ui/view_controller.h"
#include "shell/app_delegate.h"
#include "shell/call_kit_manager.h"
#include "shell/call_manager.h"
#include "shell_stage.h"

namespace {

using call_test::doorbellPush;
using platform::Application;
using platform::testing::drainMainQueue;
using platform::testing::waitUntil;
namespace names = platform::notifications;

using shell_testing::Plain;

// The application delegate launched with both call managers, on a fake call screen and fake
// notifications.
class CallRouting : public shell_testing::ShellStage {
 protected:
  void SetUp() override {
    ShellStage::SetUp();
    setState(Application::State::Active);
  }
  // The delegate goes first so that it does not react to the resets after it. The live flag and
  // the state belong to the shared application and would otherwise leak into the next test.
  void TearDown() override {
    app.reset();
    live::CallView::hidden();
    Application::shared().setIsLive(false);
    setState(Application::State::Active);
    ShellStage::TearDown();
  }
  // May be called repeatedly in one test: a new delegate replaces the old one and is given the
  // same managers, fakes and time source.
  void launch(QString version = "10.0") {
    AppDelegate::Services services;
    services.push = push;
    services.notifications = notifications;
    services.systemCalls = systemCalls;
    services.inAppCalls = inAppCalls;
    services.screens.deviceList = [] { return std::make_shared<Plain>(); };
    services.network = network;
    services.systemVersion = std::move(version);
    services.now = [this] { return now; };
    services.startCrashReporter = [] {};
    services.screens = withStandIns(std::move(services.screens));
    app = std::make_shared<AppDelegate>(std::move(services));
    ASSERT_TRUE(app->didFinishLaunchingWithOptions({}));
  }
  void setState(Application::State state) {
    Application::shared().setApplicationState(state);
    notifications->setInForeground(state != Application::State::Background);
  }
  bool callViewShows() { return drainMainQueue() && live::CallView::instance()->isOnScreen(); }

  call_test::ShortTicks ticks;
  std::shared_ptr<FakePushService> push = std::make_shared<FakePushService>();
  std::shared_ptr<platform::FakeUserNotifications> notifications =
      std::make_shared<platform::FakeUserNotifications>();
  std::shared_ptr<platform::FakeCallScreen> screen = std::make_shared<platform::FakeCallScreen>();
  // Made without a test clock, unlike in the manager's own tests, so its delays are not under this
  // fixture's control.
  std::shared_ptr<shell::CallKitManager> systemCalls = shell::CallKitManager::create(screen);
  int64_t now = 1'765'500'000;
  // Reads the same `now` as the delegate, so moving it ages a ringing call for both alike.
  std::shared_ptr<shell::CallManager> inAppCalls =
      shell::CallManager::create(notifications, {}, [this] { return now; });
  std::shared_ptr<AppDelegate> app;
};

TEST_F(CallRouting, AVoipPushRingsOnTheCallScreenInTheCallViewDuringALiveViewOrBelowVersion10) {
  struct Case {
    const char* version;
    bool live;
    Application::State state;
    const char* rings;
  };
  // The second and third cases differ in the state alone: an open live view keeps the push off the
  // call screen just while the application is active. The last case has neither live view nor
  // background, so its version decides.
  for (const Case& c : {Case{"10.0", false, Application::State::Active, "call screen"},
                        Case{"10.0", true, Application::State::Background, "call screen"},
                        Case{"10.0", true, Application::State::Active, "during live"},
                        Case{"9.3", false, Application::State::Active, "call view"}}) {
    SCOPED_TRACE(std::string(c.version) + (c.live ? " live " : " ") + c.rings);
    launch(c.version);
    Application::shared().setIsLive(c.live);
    setState(c.state);
    // Made anew in each pass, so its lists start empty and the counts below concern one push.
    call_test::CallSignals handling(*inAppCalls);
    const QUuid uuid = QUuid::createUuid();
    push->deliverPush(PushKind::Voip, doorbellPush(uuid));
    const std::string rings = c.rings;
    if (rings == "call screen") {
      EXPECT_TRUE(waitUntil([&] { return systemCalls->uuid() == uuid; }));
      // Ends the ringing call, so the next pass does not find it still current.
      systemCalls->reportUnanswered(uuid);
    } else {
      EXPECT_FALSE(systemCalls->isIdle() && systemCalls->uuid() == uuid);
    }
    EXPECT_EQ(handling.count(call_test::CallSignals::kPushWhenInLive),
              rings == "during live" ? 1 : 0);
    // Comparing the whole list also shows that ringing, on the call screen or in the call view,
    // posts nothing from the in-app manager.
    EXPECT_EQ(handling.infos, rings == "during live" ? std::vector<QVariantMap>{doorbellPush(uuid)}
                                                     : std::vector<QVariantMap>{});
    EXPECT_EQ(callViewShows(), rings == "call view");
    // Clears the call that the call view case leaves pending. In the other cases nothing is
    // pending and the click has no effect. It comes after the checks because a decline posts a
    // signal.
    inAppCalls->clickEndCallButton();
    ASSERT_TRUE(drainMainQueue());
  }
}

TEST_F(CallRouting, ATappedRingingNotificationRingsAgainWithin30SecondsAndResigningDeclines) {
  launch("9.3");
  // The limit is inclusive: at 30 seconds the tap rings the call again, at 31 it is too late.
  for (const int later : {30, 31}) {
    SCOPED_TRACE(later);
    // In the background the push becomes a banner, which is what the tap needs. The state returns
    // to active before the click, so the call can show in the view.
    setState(Application::State::Background);
    push->deliverPush(PushKind::Voip, doorbellPush(QUuid::createUuid()));
    ASSERT_FALSE(notifications->banners().empty());
    const auto ringing = notifications->banners().back();
    EXPECT_EQ(ringing.body, "call Comming");
    now += later;
    setState(Application::State::Active);
    int* dropped = watch(names::didReceiveLocalNotification);
    notifications->click(ringing.handle);
    EXPECT_EQ(callViewShows(), later == 30);
    // A late tap does not ring. It is passed on as a received local notification instead, counted
    // once here, and leaves no call pending.
    EXPECT_EQ(*dropped, later == 30 ? 0 : 1);
    EXPECT_EQ(inAppCalls->callDic().has_value(), later == 30);
    inAppCalls->clickEndCallButton();
    ASSERT_TRUE(drainMainQueue());
  }

  // The call view rings; the app resigning active declines it.
  push->deliverPush(PushKind::Voip, doorbellPush(QUuid::createUuid()));
  ASSERT_TRUE(callViewShows());
  // Connected after the push, so it records just what resigning causes.
  call_test::CallSignals declined(*inAppCalls);
  platform::NotificationCenter::defaultCenter().post(Application::kWillResignActiveNotification);
  // Read without draining the queue first, so the decline has to happen while the notification is
  // being posted.
  EXPECT_EQ(declined.names, std::vector<std::string>{call_test::CallSignals::kUnanswerCustom});
  EXPECT_FALSE(callViewShows());
  EXPECT_FALSE(inAppCalls->callDic());
}

}  // namespace
