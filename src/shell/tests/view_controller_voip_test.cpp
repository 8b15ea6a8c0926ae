/*
 * Drives the device list's call handling through answers on a fake call screen, in the in-app call
 * view and in the background, and checks which record the list holds, what screen comes up and
 * whether rotation is allowed. The tests use real call managers connected to a recording subclass
 * of the call handling. A plain view controller takes the live screen's place, so an opened live
 * view shows as a pointer comparison on the navigation stack. Much of the work is queued on main,
 * so checks wait for a condition or drain the queue first.
 */
#include "shell/view_controller_voip.h"

#include <gtest/gtest.h>

#include <functional>

#include "account/user_login_model.h"
#include "call_test_support.h"
#include "cloud_accounts.h"
#include "devices/global_device_models_manager.h"
#include "devices/view_controller.h"
#include "live/call_view.h"
#include "local_world.h"
#include "platform/application.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/testing/wait.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "shell/call_kit_manager.h"
#include "shell/call_manager.h"

namespace {

using call_test::doorbellPush;
using devices::DeviceModelPtr;
using platform::testing::drainMainQueue;
using platform::testing::waitUntil;

// SetUp waits until the registry holds this uid, so a push naming it resolves to a registered
// record rather than a new one.
constexpr const char* kDoorbell = "PLLANDEV000000000001";

// A plain screen in the live screen's place, keeping the records it was given.
struct StandInLive : devices::LiveScreenEntry {
  std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
  std::vector<DeviceModelPtr> shown;
  // Hands out the same screen each time, so tests can compare it by pointer with the top of the
  // navigation stack.
  std::shared_ptr<ui::ViewController> liveVC() override { return screen; }
  bool isLiveVC(const ui::ViewController* s) const override { return s == screen.get(); }
  void setDevModel(const DeviceModelPtr& model) override { shown.push_back(model); }
};

// The call handling with what it asks of the live screen written down.
class RecordingVoIP : public shell::ViewControllerVoIP {
 public:
  using ViewControllerVoIP::ViewControllerVoIP;
  std::vector<std::string> liveCalls;
  std::vector<DeviceModelPtr> answered;
  // Whether each answer on the call screen came on main.
  std::vector<bool> callScreenAnswersOnMain;
  bool frameFitted = false;

  // The signal handler gets here through the virtual call, so the thread is noted before the real
  // handling runs unchanged.
  void incomingAnswered(const QVariantMap& payload, const QUuid& callUuid) override {
    callScreenAnswersOnMain.push_back(platform::MainQueue::isMain());
    ViewControllerVoIP::incomingAnswered(payload, callUuid);
  }

 protected:
  void answerNewIncoming(devices::ViewController&, const DeviceModelPtr& model) override {
    liveCalls.push_back("answerNewIncoming");
    answered.push_back(model);
  }
  // The text depends on whether the call view is already up, which exposes the order of turning
  // upright and ringing.
  void rotationPortrait(devices::ViewController&) override {
    liveCalls.push_back(live::CallView::instance()->isOnScreen() ? "portrait under the call view"
                                                                 : "portrait");
  }
  bool isUpdateFrameOnce(devices::ViewController&) override { return frameFitted; }
};

// The device list signed in as the demo user, as the Devices tab of three, with the call
// managers on a fake call screen and fake notifications.
class CallAnswering : public ::testing::Test {
 protected:
  void SetUp() override {
    account::UserLoginModel::shareManager().setToken(QString::fromStdString(
        world->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
    devices::DeviceListEntries entries;
    entries.live = live;
    entries.calls = voip;
    list = std::make_shared<devices::ViewController>(std::move(entries));
    tabs->setViewControllers(
        {std::make_shared<ui::NavigationController>(list),
         std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>()),
         std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>())});
    window.setRootViewController(tabs);
    window.makeKeyAndVisible();
    // Tests start only once the first refresh has ended and the doorbell is registered; earlier,
    // getDeviceModel would build an unregistered record and the identity checks would fail.
    ASSERT_TRUE(waitUntil([&] {
      return list->isViewLoaded() && !list->refreshHeader()->isRefreshing() &&
             registered(kDoorbell);
    }));
  }
  // The application, call view and login model are shared by the whole process, so what a test
  // changed there is put back. The queue is drained while the fixture's members still exist, since
  // queued work may use them.
  void TearDown() override {
    platform::Application::shared().setIsLive(false);
    platform::Application::shared().setAllowRotation(false);
    live::CallView::hidden();
    EXPECT_TRUE(drainMainQueue());
    account::UserLoginModel::shareManager().setToken({});
  }
  static DeviceModelPtr registered(const QString& uid) {
    return devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(uid);
  }
  bool liveShown() {
    return waitUntil(
        [&] { return list->navigationController()->topViewController() == live->screen.get(); });
  }
  // For a screen that should not have opened: runs what is queued on main and then looks once,
  // where polling would have to last until its timeout.
  bool liveOnStack() {
    return drainMainQueue() &&
           list->navigationController()->topViewController() == live->screen.get();
  }
  // Rings a call on the call screen and answers it there.
  QUuid answerOnCallScreen(const QVariantMap& push) {
    const QUuid uuid = QUuid::fromString(push.value("guid").toString());
    systemCalls->handleIncomingCall(push);
    EXPECT_TRUE(waitUntil([&] { return systemCalls->uuid() == uuid; }));
    screen->userAnswer(uuid);
    EXPECT_TRUE(waitUntil([&] { return systemCalls->answeredUuid() == uuid; }));
    // Lets queued parts of the answer run, so callers can check the list straight away.
    EXPECT_TRUE(drainMainQueue());
    return uuid;
  }

  call_test::ShortTicks ticks;
  devsim::LocalWorld world;
  std::shared_ptr<platform::FakeCallScreen> screen = std::make_shared<platform::FakeCallScreen>();
  std::shared_ptr<call_test::HeldClock> clock = std::make_shared<call_test::HeldClock>();
  std::shared_ptr<shell::CallKitManager> systemCalls = shell::CallKitManager::create(screen);
  std::shared_ptr<platform::FakeUserNotifications> notifications =
      std::make_shared<platform::FakeUserNotifications>();
  // Read through `this` by the lambdas below each time they are called, so a test can change it
  // midway.
  bool background = false;
  std::shared_ptr<shell::CallManager> inAppCalls =
      shell::CallManager::create(notifications, [this] { return background; });
  std::shared_ptr<StandInLive> live = std::make_shared<StandInLive>();
  // Uses the managers and clock declared above it; members are initialised in declaration order,
  // so it has to stay below them.
  std::shared_ptr<RecordingVoIP> voip =
      std::make_shared<RecordingVoIP>(shell::ViewControllerVoIP::Services{
          systemCalls, inAppCalls, clock, [this] { return background; }});
  std::shared_ptr<devices::ViewController> list;
  std::shared_ptr<ui::TabBarController> tabs = std::make_shared<ui::TabBarController>();
  ui::Window window;
};

// An answer in the background only stores the record on the list. Becoming active then starts the
// delay, and the live view is pushed with that stored record when it runs out.
TEST_F(CallAnswering, ACallAnsweredInTheBackgroundOpensAQuarterSecondAfterTheAppBecomesActive) {
  background = true;
  const QUuid uuid = answerOnCallScreen(doorbellPush(QUuid::createUuid(), "Porch", kDoorbell));
  EXPECT_FALSE(liveOnStack()) << "nothing opens in the background";
  const DeviceModelPtr record = registered(kDoorbell);
  EXPECT_EQ(list->devModel(), record) << "the registry's own record";
  EXPECT_EQ(record->isCall, 1);
  EXPECT_EQ(record->callKitUUID, uuid);
  EXPECT_EQ(record->img, "https://127.0.0.1:6443/images/press.jpg");

  background = false;
  platform::NotificationCenter::defaultCenter().post(
      platform::Application::kDidBecomeActiveNotification);
  // With a delay of 250 ms the clock stops at 249, where nothing may open yet; the last
  // millisecond below reaches 250 and pushes the live view.
  clock->advance(shell::ViewControllerVoIP::kForegroundDelayMs - 1);
  EXPECT_FALSE(liveOnStack());
  clock->advance(1);
  ASSERT_TRUE(liveShown());
  ASSERT_FALSE(live->shown.empty());
  EXPECT_EQ(live->shown.back(), record);
  EXPECT_EQ(live->shown.back()->callKitUUID, uuid);
}

TEST_F(CallAnswering, AnUnknownDeviceGetsANewRecordAndARecordKeepsWhatThePushLacks) {
  const QUuid uuid =
      answerOnCallScreen(doorbellPush(QUuid::createUuid(), "Visitor bell", "PLUNKNOWN00000000001"));
  ASSERT_TRUE(liveShown());
  const DeviceModelPtr record = live->shown.back();
  EXPECT_EQ(record->uuid, "PLUNKNOWN00000000001");
  EXPECT_EQ(record->name, "Visitor bell");
  EXPECT_EQ(record->callKitUUID, uuid);
  EXPECT_EQ(registered("PLUNKNOWN00000000001"), nullptr) << "not added to the registry";

  const DeviceModelPtr doorbell = registered(kDoorbell);
  const QString name = doorbell->name;
  const QString kind = doorbell->device;
  // The null QVariant leaves the push without a name, and its device entry is taken out; of the
  // three copied fields only the image is left to overwrite.
  QVariantMap bare = doorbellPush(QUuid::createUuid(), QVariant(), kDoorbell);
  bare.remove("device");
  EXPECT_EQ(voip->getDeviceModel(bare), doorbell);
  EXPECT_EQ(doorbell->name, name);
  EXPECT_EQ(doorbell->device, kind);
  EXPECT_EQ(doorbell->img, "https://127.0.0.1:6443/images/press.jpg");
  // An empty name would make the comparison above pass without proving that anything was kept.
  EXPECT_FALSE(name.isEmpty());
}

TEST_F(CallAnswering, AnAnswerOnTheCallScreensQueueReachesTheListOnceAndOnMain) {
  const DeviceModelPtr before = list->devModel();
  const QUuid uuid = QUuid::createUuid();
  systemCalls->handleIncomingCall(doorbellPush(uuid, "Porch", kDoorbell));
  ASSERT_TRUE(waitUntil([&] { return systemCalls->uuid() == uuid; }));
  EXPECT_EQ(list->devModel(), before) << "nothing before the answer";
  screen->userAnswer(uuid);  // delivered on the call screen's own queue
  ASSERT_TRUE(liveShown());
  // One entry proves a single delivery; its value true proves that it came on main.
  EXPECT_EQ(voip->callScreenAnswersOnMain, std::vector<bool>{true});
  EXPECT_EQ(list->devModel(), registered(kDoorbell));
  EXPECT_EQ(registered(kDoorbell)->isCall, 1);
  EXPECT_EQ(registered(kDoorbell)->callKitUUID, uuid);
}

// Runs with a live view marked as running, so the in-app answer goes to answerNewIncoming while
// the call screen's answer still goes to showLiveView.
TEST_F(CallAnswering, EachOutcomeOfACallReachesTheListOnceAndNotAlsoOnTheNotificationBus) {
  // The names these outcomes once went out under as well, beside the call handling.
  int onBus = 0;
  for (const char* name : {"INCOMING_ANSWER", "INCOMING_ANSWER_CUSTOM", "INCOMING_UNANSWER_CUSTOM"})
    platform::NotificationCenter::defaultCenter().addObserver(
        &onBus, name, [&onBus](const platform::Notification&) { ++onBus; });
  call_test::CallSignals outcomes(*systemCalls, *inAppCalls);
  platform::Application::shared().setIsLive(true);
  struct Case {
    const char* outcome;
    std::function<void()> act;
    const char* signal;
  };
  const Case cases[] = {
      {"answered on the call screen",
       [&] { answerOnCallScreen(doorbellPush(QUuid::createUuid(), "Porch", kDoorbell)); },
       call_test::CallSignals::kAnswer},
      {"answered in the call view",
       [&] {
         inAppCalls->handleIncomingCall(doorbellPush(QUuid::createUuid(), "Porch", kDoorbell));
         inAppCalls->clickAnswerButton();
       },
       call_test::CallSignals::kAnswerCustom},
      {"declined in the call view",
       [&] {
         inAppCalls->handleIncomingCall(doorbellPush(QUuid::createUuid(), "Porch", kDoorbell));
         inAppCalls->clickEndCallButton();
       },
       call_test::CallSignals::kUnanswerCustom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    onBus = 0;
    outcomes.clear();
    c.act();
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(outcomes.count(c.signal), 1);
    EXPECT_EQ(onBus, 0);
  }
  // Totals over the three cases: only the first went through incomingAnswered, and only the second
  // asked the live screen to switch. The decline just asks isUpdateFrameOnce, which records
  // nothing.
  EXPECT_EQ(voip->callScreenAnswersOnMain.size(), 1u);
  EXPECT_EQ(voip->liveCalls, std::vector<std::string>{"answerNewIncoming"});
  platform::NotificationCenter::defaultCenter().removeObserver(&onBus);
}

TEST_F(CallAnswering, AnInAppAnswerSwitchesARunningLiveViewOrOpensOneFromTheDevicesTab) {
  // During a live view: the running live view takes the doorbell.
  platform::Application::shared().setIsLive(true);
  inAppCalls->handleIncomingCall(doorbellPush(QUuid::createUuid(), "Porch", kDoorbell));
  inAppCalls->clickAnswerButton();
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(voip->liveCalls, std::vector<std::string>{"answerNewIncoming"});
  EXPECT_EQ(voip->answered.back(), registered(kDoorbell));
  EXPECT_EQ(list->devModel(), registered(kDoorbell));
  // The in-app path sets no call marks of its own, so this stays at the 0 that getDeviceModel
  // wrote.
  EXPECT_EQ(registered(kDoorbell)->isCall, 0);
  EXPECT_FALSE(liveOnStack());

  // On another tab with a screen presented: back to the Devices tab, the live view pushed.
  platform::Application::shared().setIsLive(false);
  tabs->setSelectedIndex(2);
  tabs->presentViewController(std::make_shared<ui::ViewController>(), false);
  inAppCalls->handleIncomingCall(doorbellPush(QUuid::createUuid(), "Porch", kDoorbell));
  inAppCalls->clickAnswerButton();
  ASSERT_TRUE(liveShown());
  EXPECT_EQ(tabs->selectedIndex(), 0);
  ASSERT_TRUE(waitUntil([&] { return !tabs->presentedViewController(); }));
  // Still the one from the first half: this answer opened the screen through showLiveView rather
  // than switching it.
  EXPECT_EQ(voip->answered.size(), 1u);
}

TEST_F(CallAnswering, APushDuringALiveViewTurnsItUprightFirstAndADeclineAllowsRotationOnceFitted) {
  platform::Application::shared().setIsLive(true);
  for (const bool fitted : {false, true}) {
    voip->frameFitted = fitted;
    // Switched on first, so that the false checked below has to come from the push.
    platform::Application::shared().setAllowRotation(true);
    voip->liveCalls.clear();
    inAppCalls->handleIncomingCallDuringLive(doorbellPush(QUuid::createUuid(), "Porch", kDoorbell));
    ASSERT_TRUE(waitUntil([&] { return live::CallView::instance()->isOnScreen(); }));
    // Had the call view gone up first, the entry would read "portrait under the call view".
    EXPECT_EQ(voip->liveCalls, std::vector<std::string>{"portrait"});
    EXPECT_FALSE(platform::Application::shared().allowRotation());
    live::CallView::instance()->clickCancle();
    ASSERT_TRUE(drainMainQueue());
    // The decline copies isUpdateFrameOnce into the rotation flag: false on the first pass, true
    // on the second.
    EXPECT_EQ(platform::Application::shared().allowRotation(), fitted);
  }

  // A call left to time out posts nothing: rotation stays off.
  voip->frameFitted = true;
  // The last pass left rotation on and a decline would now turn it on again, so a final false
  // shows that the push turned it off and no decline followed.
  inAppCalls->handleIncomingCallDuringLive(doorbellPush(QUuid::createUuid(), "Porch", kDoorbell));
  // The call has to be seen first: before the queued push is handled, callDic is empty too, and
  // the second wait would pass at once.
  ASSERT_TRUE(waitUntil([&] { return inAppCalls->callDic().has_value(); }));
  ASSERT_TRUE(waitUntil([&] { return !inAppCalls->callDic().has_value(); }));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_FALSE(platform::Application::shared().allowRotation());
}

}  // namespace
