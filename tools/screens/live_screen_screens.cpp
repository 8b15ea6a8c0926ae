// The live screen against the simulated world: loading, playing, the stream lost, recording and
// landscape. The process keeps one live screen, as the app does, in one window of its own: the
// states are taken in order on first use, and each picture shows its state's capture.
#include <QImage>
#include <map>
#include <memory>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "devices/device_model.h"
#include "live/live_pipeline.h"
#include "live/live_play_btn_view.h"
#include "live/live_room_view_controller.h"
#include "live/resolution_options_view.h"
#include "local_world.h"
#include "platform/application.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "relay_server.h"
#include "screen_registry.h"

namespace {

constexpr const char* kDoorbell = "PLLANDEV000000000001";

template <class Done>
bool waitFor(Done done, int ms = 20000) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (done()) return true;
    screens::spin(50);
  }
  return done();
}

std::map<std::string, QImage> takeStates() {
  std::map<std::string, QImage> shots;
  static auto* world = new devsim::LocalWorld;
  account::UserLoginModel::shareManager().setToken(QString::fromStdString(
      (*world)->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
  // Kept for the whole run: the picture path stays with the first live screen.
  static auto* window = new ui::Window;
  window->makeKeyAndVisible();
  auto screen = std::make_shared<live::LiveRoomViewController>();
  auto navigation =
      std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  window->setRootViewController(navigation);
  static auto* keep = new std::shared_ptr<live::LiveRoomViewController>(screen);
  (void)keep;
  auto model = std::make_shared<devices::DeviceModel>();
  model->uuid = kDoorbell;
  model->name = QStringLiteral("Front door");
  model->device = QStringLiteral("1");
  (*world)->cloudDevices().setTokenDelay(kDoorbell, 4000);
  screen->setDevModel(model);
  navigation->pushViewController(screen, false);
  screens::spin(600);
  shots["loading"] = window->grab().toImage();
  (*world)->cloudDevices().setTokenDelay(kDoorbell, 0);

  waitFor([&] { return screen->picturesShown() > 10 && !screen->indicatorView()->isAnimating(); });
  waitFor([&] { return !screen->resolutionView()->isHidden(); }, 5000);
  screens::spin(1200);
  shots["playing"] = window->grab().toImage();

  screen->startRecordVideo(nullptr);
  waitFor([&] {
    if (!screen->isRecordLampShown()) screen->startRecordVideo(nullptr);
    return screen->isRecordLampShown();
  });
  screens::spin(3200);
  shots["recording"] = window->grab().toImage();
  screen->stopRecordVideo();
  screens::spin(800);

  waitFor([] { return platform::Application::shared().allowRotation(); }, 5000);
  ui::DeviceOrientation::setOrientation(ui::InterfaceOrientationLandscapeLeft);
  screens::spin(800);
  shots["landscape"] = window->grab().toImage();
  ui::DeviceOrientation::setOrientation(ui::InterfaceOrientationPortrait);
  screens::spin(500);

  // The P2P link goes: the once-a-second check offers to play again.
  live::LivePipeline::shared().p2pQueue.sync([&] { screen->p2pHelper()->P2P_Close(); });
  waitFor([&] { return screen->playBtnView()->parentWidget() != nullptr; }, 5000);
  screens::spin(500);
  shots["lost"] = window->grab().toImage();
  navigation->popViewController(false);
  screens::spin(500);
  window->hide();
  return shots;
}

const QImage& state(const std::string& name) {
  static const auto shots = takeStates();
  static const QImage none;
  const auto it = shots.find(name);
  return it == shots.end() ? none : it->second;
}

// Shows a state's capture in the stage's window.
void show(screens::Stage& stage, const std::string& name) {
  const QImage& shot = state(name);
  auto root = std::make_shared<ui::ViewController>();
  stage.window().setRootViewController(root);
  stage.window().setStatusBarHidden(true);
  auto* picture = new ui::ImageView(ui::Image(shot), root.get());
  picture->setGeometry(root->rect());
  stage.window().resize(shot.isNull() ? stage.window().size()
                                      : shot.size() / shot.devicePixelRatio());
  picture->setGeometry(0, 0, stage.window().width(), stage.window().height());
  picture->show();
}

screens::Registrar loading("live_screen_loading", [](screens::Stage& s) { show(s, "loading"); });
screens::Registrar playing("live_screen_playing", [](screens::Stage& s) { show(s, "playing"); });
screens::Registrar lost("live_screen_stream_lost", [](screens::Stage& s) { show(s, "lost"); });
screens::Registrar recording("live_screen_recording",
                             [](screens::Stage& s) { show(s, "recording"); });
screens::Registrar landscape("live_screen_landscape",
                             [](screens::Stage& s) { show(s, "landscape"); });

}  // namespace
