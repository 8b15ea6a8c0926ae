#pragma once

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "devices/global_device_models_manager.h"
#include "local_world.h"

namespace events::testing {

// One world for the program: the P2P library keeps the rendezvous servers it first met.
inline devsim::World& eventsWorld() {
  static auto* world = new devsim::LocalWorld;
  return **world;
}

// The demo user signed in, with the demo's devices in the registry as the device list fills it.
inline void signInDemoWithDevices() {
  auto& world = eventsWorld();
  account::UserLoginModel::shareManager().setToken(
      QString::fromStdString(world.accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
  auto& registry = devices::GlobalDeviceModelsManager::shareManager();
  registry.deleteAllDeviceModel();
  const int64_t demo = world.accounts().userNamed(devsim::CloudAccounts::kDemoUser)->id;
  for (const auto& device : world.cloudDevices().devices()) {
    if (device.ownerId != demo) continue;
    auto model = std::make_shared<devices::DeviceModel>();
    model->uuid = QString::fromStdString(device.uid);
    model->name = QString::fromStdString(device.name);
    model->device = QString::fromStdString(device.device);
    model->deviceAccessToken = QString::fromStdString(world.devices().find(device.uid)->token());
    registry.addDeviceModel(model);
  }
}

}  // namespace events::testing
