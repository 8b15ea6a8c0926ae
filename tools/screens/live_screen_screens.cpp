// The live screen against the simulated world: loading, playing (the doorbell, the lock, a
// shared camera), the resolution choice open, zoomed, the brightness overlay, recording,
// landscape, a call, a banner and a friend's hand-over banner over it, and the stream lost. The
// process keeps one live screen, as the app does, in one window of its own: the states are taken in
// order on first use, and each picture shows its state's capture.
#include <QDir>
#include <QImage>
#include <QUrl>
#include <map>
#include <memory>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "device_picture.h"
#include "devices/device_model.h"
#include "live/call_view.h"
#include "live/live_func_view.h"
#include "live/live_play_btn_view.h"
#include "live/live_room_entry.h"
#include "live/live_room_view_controller.h"
#include "live/live_video_view.h"
#include "live/resolution_options_view.h"
#include "live/session/live_engines.h"
#include "local_world.h"
#include "platform/application.h"
#include "platform/paths.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "relay_server.h"
#include "screen_registry.h"

namespace live_screen_screens {

constexpr const char* kDoorbell = "PLLANDEV000000000001";
constexpr const char* kLock = "PLLOCK00000000000001";
constexpr const char* kSharedCamera = "PLCAM000000000000002";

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
  const auto engines = live::LiveEngines::ofProcess();
  auto screen = std::make_shared<live::LiveRoomViewController>(engines);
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

  screen->resolutionView()->titleButton()->click();
  screens::spin(500);
  shots["resolution"] = window->grab().toImage();
  screen->resolutionView()->titleButton()->click();

  // Zoomed to 3x about the picture's middle as a pinch leaves it, then back to 1x.
  live::LiveVideoView* video = screen->videoView();
  const QSizeF area = video->size();
  video->scrollViewWillBeginZooming();
  video->zoomToRect(
      QRectF(area.width() / 3, area.height() / 3, area.width() / 3, area.height() / 3), false);
  video->scrollViewDidEndZooming(video->zoomScale());
  screens::spin(800);
  shots["zoomed"] = window->grab().toImage();
  video->setZoomScale(1.0, false);
  video->scrollViewDidEndZooming(1.0);
  screens::spin(300);

  // The overlay a vertical pan on the picture's left half shows, half way down.
  window->setBrightness(0.5);
  video->showBrightness();
  screens::spin(600);
  shots["brightness"] = window->grab().toImage();
  video->hiddenBrightness();
  window->setBrightness(1.0);
  screens::spin(800);

  // A second doorbell rings while this one plays: the in-app call view over the live view.
  const std::string still = devsim::devicePicturePng(1, "PLBELL000000000000002");
  const QString stillFile = QDir(platform::Paths::caches()).filePath("live_call_snapshot.png");
  QImage::fromData(reinterpret_cast<const uchar*>(still.data()), static_cast<int>(still.size()))
      .save(stillFile);
  live::CallView::show(QUrl::fromLocalFile(stillFile).toString(), QStringLiteral("Back door"), {},
                       {});
  screens::spin(1200);
  shots["call"] = window->grab().toImage();
  live::CallView::hidden();
  screens::spin(600);

  screen->showTopAlertView(QStringLiteral("Back door"), QStringLiteral("Someone is at the door"));
  screens::spin(800);
  shots["banner"] = window->grab().toImage();
  screen->hiddenTopAlertView();
  screens::spin(300);

  // A friend hands over another device's live view: the banner whose tap turns to it.
  live::LiveRoomEntry entry(engines, [screen] { return screen; });
  entry.showHandOverTopAlert(QStringLiteral("Back door"),
                             QStringLiteral("demo hands you the live view of Back door"), [] {});
  screens::spin(800);
  shots["hand_over_banner"] = window->grab().toImage();
  screen->hiddenTopAlertView();
  screens::spin(300);

  // The record button tapped; the recorder opens at a key frame, until then a tap leaves it off.
  const auto record = [&] { return screen->functionView()->button(1); };
  waitFor([&] {
    if (record() && record()->isEnabled() && !record()->isSelected() &&
        !screen->isRecordLampShown()) {
      screen->clickFunctionView(record());
    }
    return screen->isRecordLampShown();
  });
  screens::spin(3200);
  shots["recording"] = window->grab().toImage();
  screen->clickFunctionView(record());
  screens::spin(800);

  waitFor([] { return platform::Application::shared().allowRotation(); }, 5000);
  ui::DeviceOrientation::setOrientation(ui::InterfaceOrientationLandscapeLeft);
  screens::spin(800);
  shots["landscape"] = window->grab().toImage();
  ui::DeviceOrientation::setOrientation(ui::InterfaceOrientationPortrait);
  screens::spin(500);

  // The P2P link goes: the once-a-second check offers to play again.
  screen->session().engines().p2pQueue.sync([&] { screen->p2pHelper()->P2P_Close(); });
  waitFor([&] { return screen->playBtnView()->parentWidget() != nullptr; }, 5000);
  screens::spin(500);
  shots["lost"] = window->grab().toImage();
  navigation->popViewController(false);
  screens::spin(1500);

  // Back on the list, then another device: the lock's five buttons, a shared camera's two.
  const auto openOther = [&](const char* uid, const char* name, const char* kind, bool shared) {
    auto other = std::make_shared<devices::DeviceModel>();
    other->uuid = QString::fromLatin1(uid);
    other->name = QString::fromUtf8(name);
    other->device = QString::fromLatin1(kind);
    other->isShare = shared;
    other->isReplay_theater = shared;
    screen->setDevModel(other);
    const int64_t pictures = screen->picturesShown();
    navigation->pushViewController(screen, false);
    waitFor([&] {
      return screen->picturesShown() > pictures + 10 && !screen->indicatorView()->isAnimating();
    });
    screens::spin(1200);
    const QImage shot = window->grab().toImage();
    navigation->popViewController(false);
    screens::spin(1500);
    return shot;
  };
  shots["lock"] = openOther(kLock, "Garden gate lock", "2", false);
  shots["camera"] = openOther(kSharedCamera, "Neighbour's street", "4", true);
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
screens::Registrar resolution("live_screen_resolution_open",
                              [](screens::Stage& s) { show(s, "resolution"); });
screens::Registrar zoomed("live_screen_zoomed", [](screens::Stage& s) { show(s, "zoomed"); });
screens::Registrar brightness("live_screen_brightness",
                              [](screens::Stage& s) { show(s, "brightness"); });
screens::Registrar call("live_screen_call", [](screens::Stage& s) { show(s, "call"); });
screens::Registrar banner("live_screen_banner", [](screens::Stage& s) { show(s, "banner"); });
screens::Registrar handOverBanner("live_screen_hand_over_banner",
                                  [](screens::Stage& s) { show(s, "hand_over_banner"); });
screens::Registrar lock("live_screen_lock", [](screens::Stage& s) { show(s, "lock"); });
screens::Registrar camera("live_screen_shared_camera",
                          [](screens::Stage& s) { show(s, "camera"); });

}  // namespace live_screen_screens
