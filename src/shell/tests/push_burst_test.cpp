#include <gtest/gtest.h>

#include <algorithm>

#include "shell/alert_controller_custom.h"
#include "stages/push_road.h"

namespace {

using platform::testing::drainMainQueue;
using platform::testing::waitUntil;

// The app's push road; each push notes how many alerts and calls wait behind the one in front.
class BurstApp : public stages::PushRoad {
 public:
  void didReceivePush(PushKind kind, const QVariantMap& payload) override {
    PushRoad::didReceivePush(kind, payload);
    mostAlertsWaiting = std::max(mostAlertsWaiting, shell::AlertControllerCustom::waitingCount());
    mostCallsWaiting = std::max(mostCallsWaiting, calls->waiting());
  }

  int mostAlertsWaiting = 0;
  size_t mostCallsWaiting = 0;
};

class PushBurst : public ::testing::Test, protected stages::PushRoadStage<BurstApp> {
 protected:
  void SetUp() override { ASSERT_TRUE(start()); }
  void TearDown() override {
    channel->stop();
    EXPECT_TRUE(clear());
  }

  // Sends `count` tips and as many rings; true once the last of each is in front.
  bool burst(int count) {
    const int before = app->received;
    QUuid last;
    for (int i = 0; i < count; ++i) {
      world->pushServer().deliver("remote", app->remoteToken, tip(i));
      last = QUuid::createUuid();
      world->pushServer().deliver("voip", app->voipToken, ring(last));
    }
    const QString lastTip = QStringLiteral("tip %1").arg(count - 1);
    return waitUntil(
               [&] {
                 return app->received == before + 2 * count && alertShown() == lastTip &&
                        app->calls->uuid() == last && app->calls->isIdle();
               },
               120000) &&
           drainMainQueue();
  }
};

// Only one alert and one call are in front at a time: a burst of 300 tips and 300 rings leaves
// at most a few of them waiting, the newest in front. What the burst costs the main thread and
// the memory is push_burst_bench's.
TEST_F(PushBurst, ABurstOfTipsAndRingsKeepsFewWaitingAndTheNewestInFront) {
  ASSERT_TRUE(burst(300));
  EXPECT_LE(app->mostAlertsWaiting, 1);
  EXPECT_LE(app->mostCallsWaiting, shell::CallKitManager::kWaitingKept);
}

}  // namespace
