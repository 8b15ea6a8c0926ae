/*
 * Drives the live screen through its fixture and checks what leaving, naming and audio
 * interruptions do to it. Answered calls end in a recording call kit installed by SetUp, whose
 * list shows which calls were ended and how often. Leaving goes through queues, so the cases wait
 * for the session to go idle before they read that list.
 */
#include <gtest/gtest.h>

#include <thread>

#include "live/session/live_session_position.h"
#include "live/system_call_ender.h"
#include "live_fixture.h"
#include "media/my_recoder.h"
#include "platform/audio_session.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/ui/button.h"

namespace live::testing {
namespace {

using platform::testing::waitUntil;

struct RecordingCallKit : SystemCallEnder {
  std::vector<QUuid> ended;
  void endCallWithoutReason(const QUuid& uuid) override { ended.push_back(uuid); }
};

// The doorbell's live view opened by answering its call, with the calls it ends recorded.
class AnsweredCall : public LiveFixture {
 protected:
  void SetUp() override {
    LiveFixture::SetUp();
    SystemCallEnder::install(callKit);
    model = doorbell();
    model->isCall = 1;
    model->callKitUUID = QUuid::createUuid();
    open(model);
  }
  void TearDown() override {
    // The installed ender is static state, so it is taken out here or it would reach into the next
    // case.
    SystemCallEnder::install(nullptr);
    LiveFixture::TearDown();
  }

  std::shared_ptr<RecordingCallKit> callKit = std::make_shared<RecordingCallKit>();
  devices::DeviceModelPtr model;
};

TEST_F(AnsweredCall, BackEndsThatCallOnceAndLeaves) {
  EXPECT_TRUE(screen->isCall());
  screen->clickBaseBackButton(screen->backButton());
  EXPECT_TRUE(screen->isClickBackBtn());
  EXPECT_FALSE(screen->backButton()->isEnabled());
  EXPECT_TRUE(waitUntilIdle());
  EXPECT_NE(navigation().topViewController(), screen.get());
  screen->hangUp();  // a second hang-up has no call left to end
  // Comparing the whole list checks the id and the count at once: ending the same call twice would
  // make it two entries long.
  EXPECT_EQ(callKit->ended, std::vector<QUuid>{model->callKitUUID});
  EXPECT_FALSE(screen->isCall());
}

TEST_F(AnsweredCall, ADismissFromAnotherThreadLeavesOnTheMainQueueAndEndsTheCall) {
  std::thread([this] { screen->callbackDismiss(); }).join();
  // The thread is already joined, but the main queue has not been run since, so the screen must
  // still be on top.
  EXPECT_EQ(navigation().topViewController(), screen.get()) << "nothing on the calling thread";
  EXPECT_TRUE(waitUntil([&] { return navigation().topViewController() != screen.get(); }));
  EXPECT_TRUE(waitUntilIdle());
  EXPECT_EQ(callKit->ended, std::vector<QUuid>{model->callKitUUID});
  EXPECT_FALSE(screen->isCall());
}

TEST_F(LiveFixture, TheTitleIsTheDevicesNameOrTheDefault) {
  auto model = doorbell();
  screen->setDevModel(model);
  EXPECT_EQ(screen->title(), QStringLiteral("Front door"));
  model->name = QString();
  // The name changed in the model alone, so the model is set again to have the title chosen anew.
  screen->setDevModel(model);
  EXPECT_EQ(screen->title(), platform::Strings::get("LiveViewLanguage1"));
}

TEST_F(LiveFixture, AnEndedInterruptionSetsTheSessionAgainAndLeavesTheUnitAsItWas) {
  open(doorbell());
  ASSERT_TRUE(waitUntil([&] { return audioUnit().playFlag(); }));
  auto& session = platform::AudioSession::sharedInstance();
  session.postInterruption(platform::AudioSession::InterruptionBegan);
  // Deactivated by hand, so that the checks below pass only if the end of the interruption
  // activates the session again.
  session.setActive(false);
  session.postInterruption(platform::AudioSession::InterruptionEnded);
  EXPECT_TRUE(session.isActive());
  EXPECT_EQ(session.category(), platform::AudioSession::Category::PlayAndRecord);
  EXPECT_TRUE(audioUnit().playFlag());
  EXPECT_FALSE(audioUnit().recFlag());
  leave();
  // Once left, the screen follows the session no more.
  session.setActive(false);
  session.postInterruption(platform::AudioSession::InterruptionEnded);
  EXPECT_FALSE(session.isActive());
}

}  // namespace
}  // namespace live::testing
