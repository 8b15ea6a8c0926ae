/*
 * Runs a live session with this object as both its picture sink and its device. A main-queue tick
 * drives the session between start and stop. Stopping waits on the engines' state.
 */
#include "stages/viewed_session.h"

#include "live/device_access_token_request.h"
#include "platform/main_queue.h"
#include "platform/testing/wait.h"
#include "stages/live_stage.h"

namespace live::testing {

ViewedSession::ViewedSession(std::shared_ptr<LiveEngines> engines)
    : session(LiveSession::create(std::move(engines), *this, *this)), model_(doorbellModel()) {
  view.setAllowSetScreen(true);
  view.resize(375, 211);
  view.show();
  platform::MainQueue::every(1000, [this] { session->updateOncePerSecond(); });
}

void ViewedSession::start() {
  // Replaced before the session starts: the new model carries no access token over from an earlier
  // run.
  model_ = doorbellModel();
  session->start();
}

bool ViewedSession::stop() {
  session->stop();
  auto& engines = session->engines();
  // Lets P2P work already queued finish first, so the link type polled below is not changed by it
  // later.
  engines.p2pQueue.sync([] {});
  const bool idle = platform::testing::waitUntil([&] {
    const int p = engines.position();
    return engines.runningLoops == 0 && session->p2pHelper()->P2P_GetType() == -1 &&
           (p == LiveSessionPositionIdle || p == LiveSessionPositionEnded);
  });
  engines.audioQueue.sync([] {});
  return idle;
}

void ViewedSession::requestDeviceAccessToken(TokenCompletion completion) {
  // The weak pointer keeps a pending request from prolonging the session's life.
  getDeviceAccessToken(model_, std::weak_ptr(session), std::move(completion));
}

}  // namespace live::testing
