/*
 * These tests drive CallKitManager against a fake call screen and a clock that stands still until
 * the test moves it. A push goes in through handleIncomingCall, the fake screen records the
 * reports and rings that follow, the user's taps are played on that screen, and the signals that
 * come back collect in `posted`. Much of this finishes later on the main queue, so the tests wait
 * for a condition or drain the queue before they check. A push that follows an answered call rings
 * after kRequeueMs on the held clock, which the test has to advance.
 */
#include "shell/call_kit_manager.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "account/code_countdown.h"
#include "call_test_support.h"
#include "platform/main_queue.h"
#include "platform/testing/wait.h"

namespace {

using call_test::doorbellPush;
using platform::CallEndedReason;
using platform::testing::drainMainQueue;
using platform::testing::waitUntil;
using shell::CallKitManager;
using Signals = call_test::CallSignals;

class CallKitManagerTest : public ::testing::Test {
 protected:
  bool contains(const std::vector<QUuid>& list, const QUuid& uuid) {
    return std::find(list.begin(), list.end(), uuid) != list.end();
  }
  // Waits until `uuid` rings and the task list is idle again.
  bool rings(const QUuid& uuid) {
    return waitUntil([&] {
      return contains(screen->ringing(), uuid) && manager->uuid() == uuid && manager->isIdle();
    });
  }
  // An idle task list can still leave posted work on the main queue, so the queue is drained
  // before the caller checks anything.
  bool idle() {
    return waitUntil([&] { return manager->isIdle(); }) && drainMainQueue();
  }
  // Whether the answer reached the call: the test reads what it posted next.
  [[nodiscard]] bool answer(const QUuid& uuid) {
    // The audio activation is posted after the answer signal, so once it is counted, kAnswer and
    // its payload are in the list too.
    screen->userAnswer(uuid);
    return waitUntil([&] { return posted.count(Signals::kAudioActivate); });
  }
  // Matches the reason as well as the uuid, so a call that ended for another reason counts as 0.
  // It returns a count rather than a bool so that a test can tell one report from two.
  int unansweredReportsOf(const QUuid& uuid) {
    const auto ended = screen->endedReports();
    return static_cast<int>(std::count_if(ended.begin(), ended.end(), [&](const auto& e) {
      return e.uuid == uuid && e.reason == CallEndedReason::Unanswered;
    }));
  }

  std::shared_ptr<platform::FakeCallScreen> screen = std::make_shared<platform::FakeCallScreen>();
  std::shared_ptr<call_test::HeldClock> clock = std::make_shared<call_test::HeldClock>();
  std::shared_ptr<CallKitManager> manager = CallKitManager::create(screen, clock);
  // Declared after the manager it connects to, so it is built once the manager exists and is
  // destroyed before it.
  Signals posted{*manager};
  const QUuid a = QUuid::createUuid();
  const QUuid b = QUuid::createUuid();
};

TEST_F(CallKitManagerTest, OfTwoPushesAFewMillisecondsApartTheFirstEndsUnansweredTheSecondRings) {
  manager->handleIncomingCall(doorbellPush(a));
  // The clock is not advanced in this test, so b ringing also shows that replacing an unanswered
  // call does not wait for the held clock.
  platform::MainQueue::after(5, [&] { manager->handleIncomingCall(doorbellPush(b, "Back door")); });
  ASSERT_TRUE(rings(b));
  EXPECT_EQ(screen->reports().size(), 2u) << "one report at a time, the second after the first";
  EXPECT_EQ(unansweredReportsOf(a), 1);
  EXPECT_EQ(screen->ringing(), std::vector<QUuid>{b});
  EXPECT_EQ(manager->callDic().value("guid"), b.toString(QUuid::WithoutBraces));
  EXPECT_TRUE(posted.names.empty());
}

TEST_F(CallKitManagerTest, ANewPushEndsTheAnsweredCallOnceAndRingsAQuarterSecondLater) {
  // Both passes share one manager, screen and clock. The timers count from the clock's current
  // time, so the time moved in the first pass does not shorten the wait in the second.
  for (const bool endedBefore : {false, true}) {
    SCOPED_TRACE(endedBefore ? "after the answered call ended" : "during the answered call");
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    manager->handleIncomingCall(doorbellPush(first));
    ASSERT_TRUE(rings(first));
    ASSERT_TRUE(answer(first));
    EXPECT_EQ(posted.names.front(), Signals::kAnswer);
    EXPECT_EQ(posted.answeredUuids.front(), first);
    EXPECT_EQ(posted.infos.front().value("uid"), "PLDOORBELL0000000001");
    EXPECT_TRUE(manager->isCallStart());
    if (endedBefore) {
      screen->userEnd(first);
      ASSERT_TRUE(waitUntil([&] { return posted.count(Signals::kConversationEnd); }));
      ASSERT_TRUE(drainMainQueue());
    }
    // In the pass where the user has already hung up, this drops the end posted for that, so the
    // single end counted below belongs to the new push.
    posted.clear();

    manager->handleIncomingCall(doorbellPush(second));
    ASSERT_TRUE(idle());
    EXPECT_EQ(screen->endTransactions().back(), first);
    // The audio is still active only in the pass that did not end the call beforehand; waiting for
    // its deactivation in the other would time out.
    if (!endedBefore) {
      ASSERT_TRUE(waitUntil([&] { return posted.count(Signals::kAudioDeactivate); }));
    }
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(posted.count(Signals::kConversationEnd), 1) << "the app's end posts none";
    EXPECT_TRUE(manager->answeredUuid().isNull());

    // One millisecond short of the delay the timer is still in the future and the second call must
    // be silent. The next advance(1) lands exactly on its due time, which is enough to ring.
    clock->advance(CallKitManager::kRequeueMs - 1);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(contains(screen->ringing(), second));
    clock->advance(1);
    ASSERT_TRUE(rings(second));
    EXPECT_EQ(posted.count(Signals::kConversationEnd), 1);
    EXPECT_FALSE(manager->isCodeHangUp());
    screen->userEnd(second);
    // The next pass has to begin with no current call and an empty list: answer() is satisfied by
    // any audio activation in `posted`, and front() must be this pass's answer.
    ASSERT_TRUE(waitUntil([&] { return manager->uuid().isNull(); }));
    posted.clear();
  }
}

TEST_F(CallKitManagerTest, AnUnansweredCallEndsAfterItsTicksWhileAnotherCountdownRunsOn) {
  // Only here is the ring's time-out short: elsewhere a loaded machine could let a call ring out
  // before the test answers it.
  call_test::ShortTicks ticks;
  // Started before the push, so it has run at least as long as the call's countdown.
  QElapsedTimer sincePush;
  // With ticks of 20 ms the call's time-out is expected no sooner than 29 * 20 = 580 ms from here.
  sincePush.start();
  manager->handleIncomingCall(doorbellPush(a));
  ASSERT_TRUE(rings(a));
  // The registration's code countdown starts 10 ticks in; neither stops the other.
  account::CodeCountdown registration;
  int registrationLeft = -1;
  int owner;
  // It starts about 200 ms in and has 40 ticks to go, so it is still counting when the call times
  // out after its 30. Reaching 0 afterwards shows that it was not stopped along with the call.
  platform::MainQueue::after(10 * call_test::ShortTicks::kTickMs, [&] {
    registration.start(
        40, [&](int left) { registrationLeft = left; }, &owner);
  });
  ASSERT_TRUE(waitUntil([&] { return unansweredReportsOf(a) == 1; }));
  // Ticks never come early: the first at once, the 30th 29 ticks later.
  EXPECT_GE(sincePush.elapsed(), 29 * call_test::ShortTicks::kTickMs);
  ASSERT_TRUE(drainMainQueue());
  EXPECT_TRUE(manager->uuid().isNull());
  EXPECT_TRUE(waitUntil([&] { return screen->ringing().empty(); })) << "off the call screen";
  ASSERT_TRUE(waitUntil([&] { return registrationLeft == 0; }))
      << "the call's time-out left the code countdown running";
  EXPECT_TRUE(posted.names.empty());
}

TEST_F(CallKitManagerTest, HangUpsPostTheEndOnlyWhenTheUserEndsAConnectedCallOnTheCallScreen) {
  // Declined while ringing: nothing posted, the payload kept.
  manager->handleIncomingCall(doorbellPush(a));
  ASSERT_TRUE(rings(a));
  screen->userEnd(a);
  // Both are awaited because the manager's uuid and the screen's list need not clear at the same
  // moment.
  ASSERT_TRUE(waitUntil([&] { return manager->uuid().isNull() && screen->ringing().empty(); }));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_TRUE(posted.names.empty());
  EXPECT_EQ(manager->callDic().value("guid"), a.toString(QUuid::WithoutBraces));
  EXPECT_EQ(unansweredReportsOf(a), 0);

  // Hung up on the call screen: one end.
  manager->handleIncomingCall(doorbellPush(b));
  // The call before was declined, not answered, so this one rings without the clock being moved.
  ASSERT_TRUE(rings(b));
  ASSERT_TRUE(answer(b));
  screen->userEnd(b);
  ASSERT_TRUE(waitUntil([&] { return posted.count(Signals::kAudioDeactivate); }));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(posted.count(Signals::kConversationEnd), 1);
  EXPECT_FALSE(manager->isCallStart());
  EXPECT_EQ(manager->answeredUuid(), b) << "kept until a newer call";

  // Hung up in the live view, which ends the call as the app's own: nothing.
  const QUuid c = QUuid::createUuid();
  manager->handleIncomingCall(doorbellPush(c));
  // The last call was answered, and even though it has ended, the next push waits out the requeue
  // delay.
  clock->advance(CallKitManager::kRequeueMs);
  ASSERT_TRUE(rings(c));
  ASSERT_TRUE(answer(c));
  // The earlier call's end and audio deactivation are still in the list. Left there, they would
  // satisfy the wait below at once and be counted against this call.
  posted.clear();
  live::SystemCallEnder::install(manager);
  live::SystemCallEnder::instance()->endCallWithoutReason(c);
  // The ender is reached through a static instance, so it is uninstalled at once and does not
  // carry this test's manager into later tests.
  live::SystemCallEnder::install(nullptr);
  ASSERT_TRUE(waitUntil([&] { return posted.count(Signals::kAudioDeactivate); }));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(posted.count(Signals::kConversationEnd), 0);
  EXPECT_FALSE(manager->isCodeHangUp());
}

TEST_F(CallKitManagerTest, TheCallerIsTheApsNameElseTheUid) {
  struct Case {
    QVariant name;
    QString caller;
  };
  // The empty name keeps the aps entry with a blank name, while the invalid QVariant makes
  // doorbellPush leave out aps altogether. Both have to fall back to the uid.
  for (const Case& c : {Case{"Porch", "Porch"}, Case{"", "PLDOORBELL0000000001"},
                        Case{QVariant(), "PLDOORBELL0000000001"}}) {
    const QUuid uuid = QUuid::createUuid();
    // Each pass pushes over the call still ringing from the pass before. That call was not
    // answered, so no clock move is needed.
    manager->handleIncomingCall(doorbellPush(uuid, c.name));
    ASSERT_TRUE(rings(uuid));
    const auto update = screen->reports().back().second;
    EXPECT_EQ(update.localizedCallerName, c.caller);
    EXPECT_EQ(update.handleValue, c.caller);
    EXPECT_EQ(update.handleType, platform::CallProviderConfiguration::PhoneNumber);
    EXPECT_FALSE(update.hasVideo);
  }
  EXPECT_TRUE(screen->configuration().supportsVideo);
  EXPECT_EQ(screen->configuration().maximumCallsPerCallGroup, 1);
}

TEST_F(CallKitManagerTest, ABadGuidOrARefusedReportLeavesTheListGoingAndARepeatedGuidIsOneCall) {
  QVariantMap bad = doorbellPush(a);
  bad["guid"] = "not-a-uuid";
  manager->handleIncomingCall(bad);
  screen->refuseReports(1);
  manager->handleIncomingCall(doorbellPush(QUuid::createUuid()));
  manager->handleIncomingCall(doorbellPush(a));
  ASSERT_TRUE(rings(a));
  // Just the last push was reported: the bad guid did not get as far as a report, and the refused
  // one is not in the list.
  EXPECT_EQ(screen->reports().size(), 1u);

  // The same press delivered again, while it rings and once answered: the call goes on.
  manager->handleIncomingCall(doorbellPush(a));
  ASSERT_TRUE(idle());
  EXPECT_EQ(manager->uuid(), a);
  ASSERT_TRUE(answer(a));
  manager->handleIncomingCall(doorbellPush(a));
  ASSERT_TRUE(idle());
  // Had the repeat been queued as a new call, this would release it, and a second report or an end
  // would show up below.
  clock->advance(CallKitManager::kRequeueMs);
  ASSERT_TRUE(idle());
  EXPECT_EQ(screen->reports().size(), 1u);
  EXPECT_TRUE(screen->endedReports().empty());
  EXPECT_TRUE(screen->endTransactions().empty());
  EXPECT_EQ(posted.count(Signals::kConversationEnd), 0);
  EXPECT_EQ(manager->answeredUuid(), a);
}

}  // namespace
