#include "stages/viewed_session.h"

#include "live/device_access_token_request.h"
#include "live/session/live_pipeline.h"
#include "platform/main_queue.h"
#include "platform/testing/wait.h"
#include "stages/live_stage.h"

namespace live::testing {

ViewedSession::ViewedSession()
    : session(LiveSession::create(*this, *this)), model_(doorbellModel()) {
  view.setAllowSetScreen(true);
  view.resize(375, 211);
  view.show();
  platform::MainQueue::every(1000, [this] { session->updateOncePerSecond(); });
}

void ViewedSession::start() {
  model_ = doorbellModel();
  session->start();
}

bool ViewedSession::stop() {
  session->stop();
  LivePipeline::shared().p2pQueue.sync([] {});
  const bool idle = platform::testing::waitUntil([&] {
    const int p = liveSessionPosition();
    return LiveSession::runningLoops() == 0 && session->p2pHelper()->P2P_GetType() == -1 &&
           (p == LiveSessionPositionIdle || p == LiveSessionPositionEnded);
  });
  LivePipeline::shared().audioQueue.sync([] {});
  return idle;
}

void ViewedSession::requestDeviceAccessToken(TokenCompletion completion) {
  getDeviceAccessToken(model_, std::weak_ptr(session), std::move(completion));
}

}  // namespace live::testing
