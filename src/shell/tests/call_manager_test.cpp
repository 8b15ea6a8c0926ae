/*
 * These tests drive CallManager, which rings a push in the in-app call view while the application
 * is in the foreground and through a local notification while it is in the background. Pushes go
 * in through handleIncomingCall, and the outcome is read from the shared call view, the fake
 * notifications and the recorded signals. One call is pending at a time, held in callDic until it
 * is answered, declined or timed out. Shortened ticks let the ring time run out for real, and view
 * changes are read after the main queue has been drained.
 */
#include "shell/call_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <numeric>

#include "call_test_support.h"
#include "live/call_view.h"
#include "platform/application.h"
#include "platform/dlog.h"
#include "platform/testing/wait.h"
#include "platform/ui/window.h"

namespace call_manager_test {

using call_test::doorbellPush;
using platform::LocalNotification;
using platform::testing::drainMainQueue;
using platform::testing::waitUntil;
using shell::CallManager;
using Signals = call_test::CallSignals;

// Collects the notices handed to the app itself. In the foreground the fake delivers here instead
// of putting up a banner.
class Delegate : public platform::UserNotificationsDelegate {
 public:
  void didReceiveLocalNotification(const LocalNotification& n) override { received.push_back(n); }
  std::vector<LocalNotification> received;
};

class CallManagerTest : public ::testing::Test {
 protected:
  CallManagerTest() {
    window.makeKeyAndVisible();
    notifications->setDelegate(delegate);
  }
  ~CallManagerTest() override {
    // The application state and the call view are shared by the whole process, so both are put
    // back for the next test, and work still queued runs while the fixture's members exist.
    setBackground(false);
    live::CallView::hidden();
    EXPECT_TRUE(drainMainQueue());
  }

  // The application's state, which the notifications follow.
  void setBackground(bool background) {
    platform::Application::shared().setApplicationState(
        background ? platform::Application::State::Background
                   : platform::Application::State::Active);
    notifications->setInForeground(!background);
  }
  live::CallView* view() { return live::CallView::instance(); }
  // The view is updated through the main queue, so the queue is drained first. The title alone
  // would not do, since it could remain from an earlier call whose view has been hidden.
  bool viewShows(const QString& title) {
    return drainMainQueue() && view()->isOnScreen() && view()->title() == title;
  }
  std::vector<platform::FakeUserNotifications::Banner> ringingBanners() const {
    std::vector<platform::FakeUserNotifications::Banner> ringing;
    for (const auto& b : notifications->banners()) {
      // The body must match the manager's own spelling exactly. The notice left by a time-out has
      // the body \"cancelCall\" and so is not counted as ringing.
      if (b.body == "call Comming") ringing.push_back(b);
    }
    return ringing;
  }
  // Waits for the ring time-out.
  bool timedOut() {
    // The pending call is dropped when its 30 ticks are used up, roughly 600 ms at 20 ms a tick.
    return waitUntil([&] { return !manager->callDic(); }) && drainMainQueue();
  }

  // First among the members, so the short tick is set before the manager exists and the normal one
  // returns after the manager is gone.
  call_test::ShortTicks ticks;
  ui::Window window;
  std::shared_ptr<platform::FakeUserNotifications> notifications =
      std::make_shared<platform::FakeUserNotifications>();
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
  int64_t now = 1765500000;
  std::shared_ptr<CallManager> manager =
      CallManager::create(notifications, {}, [this] { return now; });
  call_test::CallSignals posted{*manager};
  const QUuid a = QUuid::createUuid();
  const QUuid b = QUuid::createUuid();
};

TEST_F(CallManagerTest, InTheForegroundADifferentCallReplacesThePendingOneAndTheSameOneRingsAnew) {
  manager->handleIncomingCall(doorbellPush(a));
  ASSERT_TRUE(viewShows("Front door"));
  QVariantMap second = doorbellPush(b, "Back door");
  second["other"] = "https://127.0.0.1:6443/images/second.jpg";
  manager->handleIncomingCall(second);
  ASSERT_TRUE(viewShows("Back door"));
  EXPECT_EQ(view()->imageUrlStr(), "https://127.0.0.1:6443/images/second.jpg");
  EXPECT_EQ(posted.names, std::vector<std::string>{Signals::kUnanswerCustom});
  EXPECT_EQ(manager->callDic()->value("guid"), b.toString(QUuid::WithoutBraces));

  // A push without a guid is always another call; one whose snapshot is no web address shows
  // no picture.
  QVariantMap noGuid = doorbellPush(b, "Gate");
  noGuid.remove("guid");
  noGuid["other"] = "file:///etc/passwd";
  manager->handleIncomingCall(noGuid);
  ASSERT_TRUE(viewShows("Gate"));
  EXPECT_EQ(view()->imageUrlStr(), "");
  EXPECT_EQ(posted.count(Signals::kUnanswerCustom), 2);

  // The same call again: no decline, and the ring time starts over, as the ticks it logs show.
  manager->handleIncomingCall(doorbellPush(a));
  ASSERT_TRUE(viewShows("Front door"));
  // Drops whatever replacing the previous call posted, so the empty list checked at the end speaks
  // for the repeat and the time-out alone.
  posted.clear();
  std::mutex linesMutex;
  std::vector<int> left;
  // The sink picks the ring's countdown out of the log and skips other lines. The mutex guards the
  // list because lines may be logged on another thread than the one reading it.
  platform::setLogSink([&](const std::string& line) {
    int n = 0;
    if (std::sscanf(line.c_str(), "call rings, %d left", &n) != 1) return;
    std::lock_guard lock(linesMutex);
    left.push_back(n);
  });
  auto ticksLeft = [&] {
    std::lock_guard lock(linesMutex);
    return left;
  };
  // Waits until a good part of the first ring time is gone. A repeat that failed to restart the
  // countdown would then leave far fewer than 30 ticks to come.
  ASSERT_TRUE(waitUntil([&] { return !ticksLeft().empty() && ticksLeft().back() <= 20; }));
  manager->handleIncomingCall(doorbellPush(a));
  ASSERT_TRUE(timedOut());
  platform::setLogSink(nullptr);
  const std::vector<int> seen = ticksLeft();
  // Finds the last 29 logged, which is where the second ring time starts. base() of a reverse
  // iterator points one past its element, hence the - 1. For 29, 28 ... 20, 29, 28 ... 0 this
  // gives index 10.
  const auto restart = std::find(seen.rbegin(), seen.rend(), 29).base() - 1;
  ASSERT_GT(restart - seen.begin(), 1) << "the first ring time was under way";
  std::vector<int> full(30);
  // Filling from the back with 0 upwards gives 29, 28 ... 0, the order in which the ticks are
  // logged.
  std::iota(full.rbegin(), full.rend(), 0);
  EXPECT_EQ(std::vector<int>(restart, seen.end()), full) << "a whole ring time after the second";
  EXPECT_TRUE(posted.names.empty()) << "neither the same call nor a time-out declines";
  EXPECT_FALSE(view()->isOnScreen());
  ASSERT_EQ(delegate->received.size(), 1u) << "in the foreground the app gets the notice";
  EXPECT_EQ(delegate->received[0].alertBody, "cancelCall");
  EXPECT_EQ(delegate->received[0].userInfo,
            (QVariantMap{{"action", "cancelCall"}, {"incomingDate", qint64(now)}}));
  EXPECT_TRUE(notifications->banners().empty());
}

TEST_F(CallManagerTest, InTheBackgroundOneRingingNotificationIsUpAndATimeOutLeavesTheNotice) {
  setBackground(true);
  manager->handleIncomingCall(doorbellPush(a));
  manager->handleIncomingCall(doorbellPush(a));
  ASSERT_EQ(ringingBanners().size(), 1u) << "a call rung again replaces its notification";
  EXPECT_EQ(ringingBanners()[0].title, "Front door");
  EXPECT_EQ(ringingBanners()[0].soundName, "ring.caf");
  EXPECT_EQ(manager->callLocalNoit(), ringingBanners()[0].handle);

  manager->handleIncomingCall(doorbellPush(b, "Back door"));
  ASSERT_EQ(ringingBanners().size(), 1u);
  EXPECT_EQ(ringingBanners()[0].title, "Back door");
  // This differs from the foreground, where replacing a pending call posts kUnanswerCustom.
  EXPECT_TRUE(posted.names.empty()) << "in the background a different call is not declined";
  ASSERT_TRUE(drainMainQueue());
  EXPECT_FALSE(view()->isOnScreen());

  ASSERT_TRUE(timedOut());
  EXPECT_TRUE(ringingBanners().empty());
  // The ringing banner is taken down and one silent notice stays, titled after the last call that
  // rang. The handle returns to 0 because no ringing notification is left.
  ASSERT_EQ(notifications->banners().size(), 1u);
  EXPECT_EQ(notifications->banners()[0].title, "Back door");
  EXPECT_EQ(notifications->banners()[0].body, "cancelCall");
  EXPECT_EQ(notifications->banners()[0].soundName, "");
  EXPECT_EQ(manager->callLocalNoit(), 0u);
  EXPECT_TRUE(posted.names.empty());
}

TEST_F(CallManagerTest, AnsweringPostsThePayloadAndDecliningPostsNothingElse) {
  manager->handleIncomingCall(doorbellPush(a));
  ASSERT_TRUE(viewShows("Front door"));
  view()->clickConfirm();
  ASSERT_TRUE(drainMainQueue());
  ASSERT_EQ(posted.names, std::vector<std::string>{Signals::kAnswerCustom});
  // doorbellPush builds equal maps from equal arguments, so this compares the whole payload with
  // the one pushed.
  EXPECT_EQ(posted.infos[0], doorbellPush(a));
  EXPECT_FALSE(manager->callDic());
  EXPECT_FALSE(view()->isOnScreen());

  manager->handleIncomingCall(doorbellPush(b));
  ASSERT_TRUE(viewShows("Front door"));
  view()->clickCancle();
  // The view's cancel has already used up the call, so neither button may post again; the exact
  // list below would show a second decline or a late answer.
  manager->clickEndCallButton();  // nothing pending any more
  manager->clickAnswerButton();
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(posted.names,
            (std::vector<std::string>{Signals::kAnswerCustom, Signals::kUnanswerCustom}));
  // The countdown is looked up by the manager's address. It has to stop with the decline, or it
  // would run on with no call pending.
  EXPECT_FALSE(GCDTimer::isCounting(manager.get()));
}

}  // namespace call_manager_test
