#pragma once

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QRect>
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
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "relay_server.h"
#include "settings/set_view_controller.h"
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

// Waits until the values the opened settings read for their rows came or failed; a device told
// to stay silent, or one that only the cloud knows, leaves them loading.
inline bool rowValuesSettled(const SetViewController& screen, const QString& uid) {
  if (screen.deviceModel()->isShare || !settingsWorld().devices().find(uid.toStdString()) ||
      settingsWorld().deviceSettings().state(uid.toStdString()).silentReads)
    return true;
  return platform::testing::waitUntil([&] {
    return screen.recordRead() != SetViewController::ValueRead::Loading &&
           screen.firmwareRead() != SetViewController::ValueRead::Loading;
  });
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

// A stand-in device list in the key window under a navigation stack, signed in as the demo
// user, with time-outs the test fires.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settingsWorld();
    signInDemo();
    list_ = std::make_shared<ui::ViewController>();
    nav_ = std::make_shared<ui::NavigationController>(list_);
    window_ = std::make_unique<ui::Window>();
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    dismissTips();
    window_.reset();
    account::UserLoginModel::shareManager().setToken({});
  }

  // The settings of `model` pushed over the list, settled and drawn.
  std::shared_ptr<SetViewController> openRoot(const devices::DeviceModelPtr& model) {
    auto screen = std::make_shared<SetViewController>(nullptr, timeOuts_);
    screen->setDeviceModel(model);
    EXPECT_TRUE(pushSettled(*nav_, screen, model->uuid));
    EXPECT_TRUE(
        platform::testing::waitUntil([&] { return screen->isViewLoaded() && screen->cellAt(0); }));
    EXPECT_TRUE(rowValuesSettled(*screen, model->uuid));
    return screen;
  }
  // The screen of type T on top once it has loaded, or null.
  template <class T>
  T* waitForTop() {
    T* top = nullptr;
    platform::testing::waitUntil([&] {
      top = dynamic_cast<T*>(nav_->topViewController());
      return top && top->isViewLoaded();
    });
    return top;
  }
  bool waitForTip(const char* key) {
    return platform::testing::waitUntil([&] { return topTip() == platform::Strings::get(key); });
  }
  // The payload of the last command `cmd` the relay passed on for `uid`, once it is the last.
  std::vector<uint8_t> lastSent(const std::string& uid, int cmd) {
    std::vector<uint8_t> out;
    platform::testing::waitUntil([&] {
      const auto all = settingsWorld().relay().received(uid);
      if (all.empty() || all.back().cmd != cmd) return false;
      out = all.back().payload;
      return true;
    });
    return out;
  }

  // Where each shown label of `screen` draws its text, in the window's points, by its text.
  std::map<QString, QRect> textPlaces(QWidget* screen) const {
    std::map<QString, QRect> places;
    for (auto* label : screen->findChildren<ui::Label*>()) {
      if (!label->isVisibleTo(window_.get()) || label->text().isEmpty()) continue;
      const int width = QFontMetrics(label->displayFont()).horizontalAdvance(label->text());
      QRect text(label->mapTo(window_.get(), QPoint()), label->size());
      if (label->alignment() & Qt::AlignRight) {
        text.setLeft(text.right() + 1 - width);
      } else if (label->alignment() & Qt::AlignHCenter) {
        text.setLeft(text.center().x() - width / 2);
      }
      text.setWidth(width);
      places[label->text()] = text;
    }
    return places;
  }

  std::shared_ptr<ManualTimeOuts> timeOuts_ = std::make_shared<ManualTimeOuts>();
  std::shared_ptr<ui::ViewController> list_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::unique_ptr<ui::Window> window_;
};

}  // namespace settings::testing
