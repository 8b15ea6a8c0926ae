/*
 * Takes calls through their whole life on the fake screen: reported or refused, ringing, answered,
 * declined, ended. Each step acts as the user or the app would and then waits through the stage,
 * because the provider hears of it off main and the observer on main. The provider's log is never
 * cleared, so the expected counts grow within a test.
 */
#include "platform/call_screen.h"

#include <gtest/gtest.h>

#include "call_screen_stage.h"

using platform::CallEndedReason;
using platform::FakeCallScreen;

namespace {

using namespace call_screen_testing;

TEST(CallScreen, RingsOneCallPerUuidAndAnEndedReportLeavesTheScreen) {
  Stage<FakeCallScreen> stage;
  const QUuid a = QUuid::createUuid();
  const QUuid b = QUuid::createUuid();
  EXPECT_EQ(stage.report(a), "");
  EXPECT_NE(stage.report(a), "") << "a held UUID is refused";
  EXPECT_NE(stage.report(QUuid()), "");
  EXPECT_EQ(stage.report(b), "");
  EXPECT_EQ(stage.screen->ringing(), (std::vector<QUuid>{a, b}));

  stage.screen->reportCallEnded(a, CallEndedReason::Unanswered);
  ASSERT_TRUE(waitUntil([&] { return stage.screen->ringing().size() == 1; }));
  const Call last = stage.observer->changes.back();
  EXPECT_EQ(last.uuid, a);
  EXPECT_TRUE(last.hasEnded);
  EXPECT_FALSE(last.hasConnected);
  EXPECT_TRUE(stage.provider->events().empty()) << "an ended report asks for no action";
  EXPECT_EQ(stage.report(a), "") << "an ended call's UUID is free again";

  stage.screen->refuseReports(1);
  EXPECT_NE(stage.report(QUuid::createUuid()), "");
  // Six reports were made and three accepted: a, b, and a again after its end. The repeated a, the
  // null UUID and the refused one are not listed.
  EXPECT_EQ(stage.screen->reports().size(), 3u);
}

TEST(CallScreen, AnswersAndEndsReachTheDelegateOnTheCallQueueAndChangesTheObserverOnMain) {
  Stage<FakeCallScreen> stage;
  const QUuid a = QUuid::createUuid();
  ASSERT_EQ(stage.report(a), "");
  stage.screen->userAnswer(a);
  // The provider fulfils answers by default, so "audio on" follows "answer".
  ASSERT_TRUE(stage.waitForEvents(2));
  EXPECT_EQ(stage.provider->events(), (std::vector<std::string>{"answer " + text(a), "audio on"}));
  EXPECT_TRUE(stage.screen->ringing().empty());
  EXPECT_TRUE(stage.observer->changes.back().hasConnected);
  EXPECT_FALSE(stage.observer->changes.back().hasEnded);

  stage.screen->userAnswer(a);  // no longer ringing
  // Success is the empty string, so the start value must be something else to show that the
  // callback has run.
  QString outcome = "none";
  stage.screen->requestEndCallTransaction(a, [&](const QString& error) {
    EXPECT_TRUE(platform::MainQueue::isMain());
    outcome = error;
  });
  ASSERT_TRUE(stage.waitForEvents(4));
  ASSERT_TRUE(waitUntil([&] { return outcome != "none"; }));
  EXPECT_EQ(outcome, "");
  EXPECT_EQ(stage.provider->events(), (std::vector<std::string>{"answer " + text(a), "audio on",
                                                                "end " + text(a), "audio off"}));
  EXPECT_TRUE(stage.observer->changes.back().hasEnded);
  EXPECT_TRUE(stage.observer->changes.back().hasConnected);

  outcome = "none";
  stage.screen->requestEndCallTransaction(a, [&](const QString& error) { outcome = error; });
  ASSERT_TRUE(waitUntil([&] { return outcome != "none"; }));
  EXPECT_NE(outcome, "") << "an ended call cannot be ended again";
  // The refused second request is listed too, hence a twice.
  EXPECT_EQ(stage.screen->endTransactions(), (std::vector<QUuid>{a, a}));

  // A declined call ends without sound; an answer the app cannot carry out ends the call.
  const QUuid b = QUuid::createUuid();
  ASSERT_EQ(stage.report(b), "");
  stage.screen->userEnd(b);
  // Only "end" is added to the four events so far: b was never answered, so no audio was on to
  // switch off.
  ASSERT_TRUE(stage.waitForEvents(5));
  const QUuid c = QUuid::createUuid();
  ASSERT_EQ(stage.report(c), "");
  stage.provider->fulfilAnswers = false;
  stage.screen->userAnswer(c);
  // The failed answer is still logged as the sixth event, but neither "audio on" nor "end" follows
  // it; the end shows only in the observer's changes.
  ASSERT_TRUE(stage.waitForEvents(6));
  ASSERT_TRUE(waitUntil([&] { return stage.observer->changes.back().hasEnded; }));
  EXPECT_EQ(stage.provider->events().size(), 6u);
  EXPECT_EQ(stage.provider->events()[4], "end " + text(b));
  EXPECT_EQ(stage.provider->events()[5], "answer " + text(c));
  EXPECT_TRUE(stage.provider->offMainOnly());
}

}  // namespace
