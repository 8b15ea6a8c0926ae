#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "device_settings_server.h"
#include "devices/device_list_requests.h"
#include "devices/device_model.h"
#include "local_world.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "relay_server.h"
#include "settings/time_outs.h"

namespace settings::testing {

// One world for the program: the P2P library keeps the rendezvous servers it first met.
inline devsim::World& settingsWorld() {
  static auto* world = new devsim::LocalWorld;
  return **world;
}

// Time-outs the test fires itself.
class ManualTimeOuts : public TimeOuts {
 public:
  void start(const void* owner, int ms, std::function<void()> fire) override {
    pending_[owner] = {ms, std::move(fire)};
  }
  void cancel(const void* owner) override { pending_.erase(owner); }
  bool pending(const void* owner) const { return pending_.count(owner) != 0; }
  int ms(const void* owner) const { return pending_.at(owner).first; }
  void fire(const void* owner) {
    auto it = pending_.find(owner);
    if (it == pending_.end()) return;
    auto run = std::move(it->second.second);
    pending_.erase(it);
    run();
  }

 private:
  std::map<const void*, std::pair<int, std::function<void()>>> pending_;
};

inline std::string demoToken() {
  return settingsWorld().accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token;
}

inline void signInDemo() {
  account::UserLoginModel::shareManager().setToken(QString::fromStdString(demoToken()));
}

// The record the device list hands over for one of the world's devices.
inline devices::DeviceModelPtr deviceModelFor(const std::string& uid, bool shared = false) {
  auto& world = settingsWorld();
  auto model = std::make_shared<devices::DeviceModel>();
  model->uuid = QString::fromStdString(uid);
  model->isShare = shared;
  for (const auto& d : world.cloudDevices().devices()) {
    if (d.uid != uid) continue;
    model->name = QString::fromStdString(d.name);
    model->device_id = d.id;
    model->is_Push = d.push;
    model->offlinePush = d.offlinePush;
    model->wifiName = QString::fromStdString(d.wifi);
  }
  if (auto device = world.devices().find(uid))
    model->deviceAccessToken = QString::fromStdString(device->token());
  return model;
}

// Pushes the settings of `model`, and waits for the door-lock query its appearance sends, so
// that no request is left in flight when the test ends.
template <class Screen>
bool pushSettled(ui::NavigationController& nav, const std::shared_ptr<Screen>& screen,
                 const QString& uid) {
  auto& defaults = platform::UserDefaults::standard();
  const QString key = devices::DeviceListRequests::lockStateKey(uid);
  if (defaults.string(key) != "isLock") defaults.remove(key);
  nav.pushViewController(screen, false);
  return platform::testing::waitUntil([&] { return defaults.contains(key); });
}

// The message of the alert on top of the key window, or none.
inline std::optional<QString> topTip() {
  ui::Window* window = ui::Window::keyWindow();
  ui::ViewController* top = window ? window->rootViewController() : nullptr;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  if (auto* alert = dynamic_cast<ui::AlertController*>(top)) return alert->message();
  return std::nullopt;
}

// Closes every alert over the key window; false when one would not go.
inline bool dismissTips() {
  ui::Window* window = ui::Window::keyWindow();
  if (!window || !window->rootViewController()) return true;
  ui::ViewController* root = window->rootViewController();
  for (int i = 0; i < 8 && root->presentedViewController(); ++i) {
    root->dismissViewController(false);
    platform::testing::waitUntil([&] { return !root->presentedViewController(); }, 2000);
  }
  return !root->presentedViewController();
}

}  // namespace settings::testing
