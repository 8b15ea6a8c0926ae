#include "stages/live_stage.h"

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "live/session/live_pipeline.h"
#include "live/session/live_session_position.h"
#include "local_world.h"
#include "platform/testing/wait.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace live::testing {

devsim::World& liveWorld() {
  static auto* world = new devsim::LocalWorld;  // the P2P library keeps its servers
  return **world;
}

void signInDemoUser(devsim::World& world) {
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
  LivePipeline::shared().p2pQueue.sync([] {});
  const bool idle = platform::testing::waitUntil(
      [&] {
        const int p = liveSessionPosition();
        return LivingRoomBaseVC::runningLoops() == 0 && screen.p2pHelper()->P2P_GetType() == -1 &&
               (p == LiveSessionPositionIdle || p == LiveSessionPositionEnded);
      },
      timeoutMs);
  // The end's stop of the sound unit, queued before the phase became ended, has run.
  LivePipeline::shared().audioQueue.sync([] {});
  return idle;
}

}  // namespace live::testing
