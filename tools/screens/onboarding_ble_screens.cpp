// Setting up a camera over Bluetooth LE: step 1 on a tall and a short window, step 2 searching,
// with a connected camera, with Bluetooth off and without an adapter, step 3 with the machine's
// network, its list open, its no-password question, counting down and done, and the rows of both
// lists.
#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "devices/global_device_models_manager.h"
#include "local_world.h"
#include "onboarding/ble_first_config_view_controller.h"
#include "onboarding/zb_ble_manager.h"
#include "onboarding/zb_ble_table_view_cell.h"
#include "onboarding/zb_second_ble_config_view_controller.h"
#include "onboarding/zb_third_ble_config_view_controller.h"
#include "onboarding/zb_wifi_list_table_view_cell.h"
#include "platform/config.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/user_defaults.h"
#include "platform/wifi_name.h"
#include "screen_registry.h"

namespace onboarding_ble_screens {

using namespace onboarding;

// The world is built on the first call and every later call returns the same one, so what a scene
// sets on its radio stays there for the next. The pointer is never deleted, so no teardown runs at
// exit. The first star follows the pointer, the second asks LocalWorld for the world it holds.
devsim::World& world() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

// This area's world for one picture: its radio with `cameras` cameras, the demo user signed in,
// the machine on "home"; the app's config and session as they were afterwards.
class BleScene {
 public:
  // The config is copied in the initializer list and the token read before anything is changed,
  // because the destructor puts both back. Moving either read below applyToConfig or setToken
  // would save the scene's own values instead.
  explicit BleScene(int cameras, int adapter = 5) : config_(platform::Config::get()) {
    auto& w = world();
    token_ = account::UserLoginModel::shareManager().token();
    w.applyToConfig();
    account::UserLoginModel::shareManager().setToken(
        QString::fromStdString(w.accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
    // The key ends in the name the fake Wi-Fi reports below, which is also the first network each
    // camera lists. Keep the three alike.
    platform::UserDefaults::standard().setString("wifi_home", "secret");
    devices::GlobalDeviceModelsManager::shareManager().setSelectedDeviceTypeName(
        platform::Strings::get("DeviceViewLanguage48"));
    auto wifi = std::make_shared<platform::FakeWifiName>();
    wifi->setName("home");
    platform::WifiName::setShared(wifi);
    auto& radio = w.bleRadio();
    // The radio belongs to the shared world, so cameras, silence and adapter state left by an
    // earlier scene are cleared or set anew here.
    radio.removeCameras();
    radio.setSilent(false);
    radio.setAdapterState(adapter);
    // Counting starts at 1, so the first camera is CAM-0001 with an identifier ending in 00:01,
    // the one step3 waits for. The number fills a single digit, which holds up to nine cameras;
    // with 0 the loop adds none.
    for (int i = 1; i <= cameras; ++i) {
      devsim::BleCameraOptions camera;
      camera.identifier = "5C:F8:21:00:00:0" + std::to_string(i);
      camera.name = "CAM-000" + std::to_string(i);
      camera.uid = "PLBLESCREEN00000000" + std::to_string(i);
      // The list scene waits for exactly three networks, so a change in their number has to be
      // made there too.
      camera.networks = {{"home", 4, -42}, {"Office 5G", 4, -63}, {"Corner cafe", 0, -81}};
      radio.addCamera(camera);
    }
    // The manager is shared by all scenes, so it is restarted once the radio is ready, and again
    // in the destructor, to keep one scene's connection out of the next.
    ZbBLEManager::shareManager().restart();
    ZbBLEManager::shareManager().setTimings({300, 20000, 10000});
  }
  // Scenes hold this object as their first local, so it runs when the scene function returns,
  // after the last settle and after the locals declared later are gone.
  ~BleScene() {
    ZbBLEManager::shareManager().restart();
    platform::WifiName::setShared(nullptr);
    account::UserLoginModel::shareManager().setToken(token_);
    platform::Config::set(config_);
  }

 private:
  platform::ConfigValues config_;
  QString token_;
};

// The condition is tested before the first 20 ms spin, so one that already holds costs no time. It
// is asked once more after the loop, so it must be free of side effects. On timeout the result is
// false; the scenes here ignore it and go on with whatever the screen shows by then.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) screens::spin(20);
  return done();
}

// A plain controller goes in as the root, so the screen pushed next has something beneath it, as
// it would in the app.
std::shared_ptr<ui::NavigationController> stack(screens::Stage& stage) {
  auto navigation =
      std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  stage.window().setRootViewController(navigation);
  return navigation;
}

// Settling does not wait for a camera to be found. The screen is returned so that each scene can
// wait for its own sign of being ready.
std::shared_ptr<ZbSecondBleConfigViewController> step2(screens::Stage& stage) {
  auto navigation = stack(stage);
  auto screen = std::make_shared<ZbSecondBleConfigViewController>();
  navigation->pushViewController(screen, false);
  stage.settle();
  return screen;
}

// Step 3 over step 2, the camera connected.
std::shared_ptr<ZbThirdBleConfigViewController> step3(screens::Stage& stage) {
  auto second = step2(stage);
  // This is the identifier BleScene builds for its first camera. Without such a camera the wait
  // runs its full five seconds and step 3 is pushed all the same.
  waitFor([] {
    return ZbBLEManager::shareManager().peripheralState("5C:F8:21:00:00:01") ==
           platform::BleCentral::Connected;
  });
  screens::spin(300);
  auto third = std::make_shared<ZbThirdBleConfigViewController>();
  second->navigationController()->pushViewController(third, false);
  stage.settle();
  return third;
}

// Constructing this file-scope object is what registers the picture under its name; the variable
// itself is not used again. Step 1 is shown without a BleScene, so no world or radio is set up for
// it.
screens::Registrar first("onboarding_ble_step1", [](screens::Stage& stage) {
  stack(stage)->pushViewController(std::make_shared<BLEFirstConfigViewController>(), false);
  stage.settle(800);
});

screens::Registrar firstShort("onboarding_ble_step1_short", [](screens::Stage& stage) {
  // The window is resized before the push, so the screen is laid out at the short height from the
  // start.
  stage.window().resize(375, 440);
  stack(stage)->pushViewController(std::make_shared<BLEFirstConfigViewController>(), false);
  stage.settle(800);
});

screens::Registrar searching("onboarding_ble_step2_searching", [](screens::Stage& stage) {
  BleScene scene(0);
  step2(stage);
  stage.settle();
});

screens::Registrar found("onboarding_ble_step2_connected", [](screens::Stage& stage) {
  BleScene scene(1);
  auto screen = step2(stage);
  // The Next button becoming enabled is taken as the sign that the camera is connected.
  waitFor([&] { return screen->nextButton()->isEnabled(); });
  stage.settle();
});

screens::Registrar off("onboarding_ble_step2_bluetooth_off", [](screens::Stage& stage) {
  // The second argument replaces the default adapter state 5. The sign to wait for is a presented
  // controller here, while the scene without an adapter waits for the tip label.
  BleScene scene(1, 4);
  auto screen = step2(stage);
  waitFor([&] { return screen->presentedViewController() != nullptr; });
  stage.settle();
});

screens::Registrar missing("onboarding_ble_step2_no_adapter", [](screens::Stage& stage) {
  BleScene scene(1, 2);
  auto screen = step2(stage);
  waitFor([&] { return screen->stateTipLabel()->isVisible(); });
  stage.settle();
});

screens::Registrar third("onboarding_ble_step3", [](screens::Stage& stage) {
  BleScene scene(1);
  step3(stage);
});

// Next with the password left empty: go on without one?
screens::Registrar noPassword("onboarding_ble_step3_no_password", [](screens::Stage& stage) {
  BleScene scene(1);
  auto screen = step3(stage);
  // This name differs from the one BleScene stored a password for. The password field is cleared
  // last, so it is empty when Next is clicked.
  screen->ssidTF()->setText("Home network");
  screen->passwordTF()->clear();
  screen->clickNextButton();
  stage.settle();
});

screens::Registrar list("onboarding_ble_step3_list", [](screens::Stage& stage) {
  BleScene scene(1);
  auto screen = step3(stage);
  screen->clickWifiListButton();
  waitFor([&] { return screen->dataSource().size() == 3; });
  stage.settle();
});

screens::Registrar counting("onboarding_ble_step3_counting", [](screens::Stage& stage) {
  BleScene scene(1);
  // Silence has to be set after the scene is built, since its constructor switches it off. The
  // next BleScene switches it off again.
  world().bleRadio().setSilent(true);
  auto screen = step3(stage);
  screen->clickNextButton();
  // The test is for equality, polled about every 20 ms, so it relies on the count staying at 58
  // for longer than one poll.
  waitFor([&] { return screen->timeOutCount() == 58; });
  stage.settle(200);
});

screens::Registrar success("onboarding_ble_step3_success", [](screens::Stage& stage) {
  BleScene scene(1);
  auto screen = step3(stage);
  screen->clickNextButton();
  // Set-up has to run to its end before anything is presented, so the limit is ten seconds instead
  // of the default five.
  waitFor([&] { return screen->presentedViewController() != nullptr; }, 10000);
  stage.settle();
});

// The rows: a camera found and one connected; networks of high, medium and low signal.
class Rows : public ui::ViewController {
 protected:
  // Each row is placed one pixel below the last. The camera rows of 60 start at 20 and 81, which
  // leaves y at 142; the extra 20 puts the network rows of 50 at 162, 213 and 264. The cells are
  // children of this view, which deletes them.
  void viewDidLoad() override {
    setAutoFillBackground(true);
    int y = 20;
    for (bool connected : {false, true}) {
      auto* cell = new ZbBleTableViewCell;
      cell->setParent(this);
      cell->setTitle(connected ? "CAM-0002" : "CAM-0001");
      cell->setConnectState(connected);
      cell->setGeometry(0, y, 375, 60);
      y += 61;
    }
    y += 20;
    const std::pair<const char*, int> networks[] = {
        {"home", -42}, {"Office 5G", -63}, {"Corner cafe", -81}};
    for (const auto& [name, rssi] : networks) {
      auto* cell = new ZbWifiListTableViewCell;
      cell->setParent(this);
      cell->setTitle(name);
      cell->setRssi(rssi);
      cell->setGeometry(0, y, 375, 50);
      y += 51;
    }
  }
};

screens::Registrar rows("onboarding_ble_cells", [](screens::Stage& stage) {
  stack(stage)->pushViewController(std::make_shared<Rows>(), false);
  stage.settle();
});

}  // namespace onboarding_ble_screens
