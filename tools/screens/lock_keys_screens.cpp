// The lock's key list against the simulated lock over a relay session in process: three users,
// a lock without users, a read under way and a low battery.
#include <memory>

#include "devices/device_model.h"
#include "link/connect_sever_manager.h"
#include "local_world.h"
#include "lock_key_store.h"
#include "lock_keys/keys_manager_controller.h"
#include "lock_keys/open_keys_manager.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "screen_registry.h"

namespace {

devsim::World& world() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

// The lock's session connected as its settings connect it, then the key list pushed.
void openKeys(screens::Stage& stage, int settleMs = 1500) {
  world().applyToConfig();
  const char* uid = devsim::LockKeyStore::kSeededLock;
  auto device = std::make_shared<devices::DeviceModel>();
  device->uuid = uid;
  device->name = "Garden gate lock";
  device->deviceAccessToken = QString::fromStdString(world().devices().find(uid)->token());
  auto link = devlink::ConnectSeverManager::shareManager();
  link->disConnectSeverWithSocketFd(0);
  screens::spin(300);
  link->connectSeverWithDevUid(uid, device->deviceAccessToken.toStdString(), false);
  for (int i = 0; i < 50 && !link->isconnected(); ++i) screens::spin(100);
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  stage.window().setRootViewController(nav);
  stage.window().show();
  lock_keys::openKeysManager(*nav, device);
  stage.settle(settleMs);
}

screens::Registrar users("lock_keys_users", [](screens::Stage& stage) {
  world().lockKeys().seed();
  world().lockKeys().setSwitches({});
  openKeys(stage);
});

screens::Registrar empty("lock_keys_empty", [](screens::Stage& stage) {
  world().lockKeys().clear();
  world().lockKeys().setSwitches({});
  openKeys(stage);
});

screens::Registrar refreshing("lock_keys_refreshing", [](screens::Stage& stage) {
  world().lockKeys().seed();
  world().lockKeys().setSwitches({.silentCodes = {0xD1}});
  openKeys(stage, 800);
});

screens::Registrar lowBattery("lock_keys_battery_20", [](screens::Stage& stage) {
  world().lockKeys().seed();
  world().lockKeys().setPower(0x94);
  world().lockKeys().setSwitches({});
  openKeys(stage);
});

}  // namespace
