/*
 * Builds what live-session cases run on and tells when a session is over. The world and the
 * navigation stack are made at first use and never deleted, so cases share them, while engines and
 * device models are new at each call. The idle wait stops nothing itself: the session must already
 * be ending.
 */
#include "stages/live_stage.h"

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "live/session/live_engines.h"
#include "local_world.h"
#include "platform/testing/wait.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace live::testing {

devsim::World& liveWorld() {
  static auto* world = new devsim::LocalWorld;
  return **world;
}

std::shared_ptr<LiveEngines> liveEngines(devsim::World& world) {
  const auto& options = world.options();
  return std::make_shared<LiveEngines>(LiveEngines::Servers{
      {options.relayHost, options.relayPort}, options.rendezvous1, options.rendezvous2});
}

void signInDemoUser(devsim::World& world) {
  // Only the token is set; the demo user must exist in `world`, as the lookup's result is
  // dereferenced.
  account::UserLoginModel::shareManager().setToken(
      QString::fromStdString(world.accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
}

ui::NavigationController& liveNavigation() {
  static auto* stack = [] {
    auto navigation =
        std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    auto* window = new ui::Window;
    window->setRootViewController(navigation);
    window->show();
    // A raw pointer leaves the lambda, so the window's hold on its root controller has to keep it
    // alive.
    return navigation.get();
  }();
  return *stack;
}

devices::DeviceModelPtr doorbellModel() {
  auto model = std::make_shared<devices::DeviceModel>();
  model->uuid = kDoorbell;
  model->name = QStringLiteral("Front door");
  model->device = QStringLiteral("1");
  return model;
}

bool waitUntilLiveIdle(LivingRoomBaseVC& screen, int timeoutMs) {
  auto& engines = screen.session().engines();
  engines.p2pQueue.sync([] {});
  const bool idle = platform::testing::waitUntil(
      [&] {
        // Read once, so both phase comparisons judge the same value.
        const int p = engines.position();
        return engines.runningLoops == 0 && screen.p2pHelper()->P2P_GetType() == -1 &&
               (p == LiveSessionPositionIdle || p == LiveSessionPositionEnded);
      },
      timeoutMs);
  // The end's stop of the sound unit, queued before the phase became ended, has run.
  engines.audioQueue.sync([] {});
  // False when the timeout passed first; the audio queue is drained even then.
  return idle;
}

}  // namespace live::testing
