// Adding a device: the kind choice, the first Wi-Fi screen, the hotspot and station-mode forms
// idle, running and ended, the settings question and the simulated settings window it opens,
// the no-password questions, the network set-up screen searching, after a find and timed out,
// the add-device menu, the QR scanner over a camera picture and with a camera denied, busy,
// failing or missing, and generated QR codes.
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QPainter>
#include <memory>

#include "onboarding/add_device_view_controller.h"
#include "onboarding/first_config_view_controller.h"
#include "onboarding/net_config_view_controller.h"
#include "onboarding/qr_code_generator.h"
#include "onboarding/qr_code_view_controller.h"
#include "onboarding/second_ap_config_view_controller.h"
#include "onboarding/second_config_view_controller.h"
#include "onboarding/select_device_view_controller.h"
#include "onboarding/service_browser.h"
#include "onboarding/simulated_networks.h"
#include "platform/camera.h"
#include "platform/config.h"
#include "platform/network_information.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/wifi_name.h"
#include "screen_registry.h"

namespace onboarding_screens {

using namespace onboarding;

// Screen is named at the call, since it can't be deduced when the second argument is left out; the
// default then builds one. A plain controller lies beneath the screen. The settle comes before the
// return, so callers can fill in fields and click at once.
template <class Screen>
std::shared_ptr<Screen> push(screens::Stage& stage,
                             std::shared_ptr<Screen> screen = std::make_shared<Screen>()) {
  auto root = std::make_shared<ui::ViewController>();
  auto navigation = std::make_shared<ui::NavigationController>(root);
  stage.window().setRootViewController(navigation);
  navigation->pushViewController(screen, false);
  stage.settle();
  return screen;
}

// The fake replaces the shared Wi-Fi name for the whole program and stays until another is set, so
// a scene that depends on the network calls this before it pushes its screen.
void onWifi(const QString& name) {
  auto wifi = std::make_shared<platform::FakeWifiName>();
  wifi->setName(name);
  platform::WifiName::setShared(wifi);
}

// On a Wi-Fi as the network's own reachability tells it, too.
void onWifiNetwork(const QString& name) {
  // Two sources are faked because the name and the reachability are asked for separately. Scenes
  // that only need the name call onWifi alone.
  onWifi(name);
  auto network = std::make_shared<platform::FakeNetworkInformation>();
  network->set(platform::NetworkInformation::Reachability::Site,
               platform::NetworkInformation::TransportMedium::WiFi);
  platform::NetworkInformation::setShared(network);
}

// Works for any screen with these two field views. The texts are set after the push and overwrite
// what the screen filled in itself, so a scene that wants another password, or none, has to change
// it after this call.
template <class Screen>
std::shared_ptr<Screen> form(screens::Stage& stage) {
  auto screen = push<Screen>(stage);
  screen->ssidTFView()->textField()->setText("Home network");
  screen->pwTFView()->textField()->setText("correct horse");
  stage.settle();
  return screen;
}

// Only the look of a run is set up: the button, the countdown text and the indicator are set by
// hand and Next is never clicked. No run counts down, so the number in the picture is the one
// passed in, such as 47.
template <class Screen>
void running(screens::Stage& stage, int secondsLeft) {
  auto screen = form<Screen>(stage);
  screen->nextButton()->setSelected(true);
  screen->indictatorView()->setTips(ConfigFormViewController::countdownTips(secondsLeft));
  screen->indictatorView()->startAnimating();
  stage.settle();
}

screens::Registrar selectDevice("onboarding_select_device", [](screens::Stage& stage) {
  push<SelectDeviceViewController>(stage);
});

screens::Registrar firstConfig("onboarding_first_config", [](screens::Stage& stage) {
  push<FirstConfigViewController>(stage);
});

screens::Registrar softAp("onboarding_soft_ap",
                          [](screens::Stage& stage) { form<SecondApConfigViewController>(stage); });

screens::Registrar softApRunning("onboarding_soft_ap_running", [](screens::Stage& stage) {
  running<SecondApConfigViewController>(stage, 47);
});

screens::Registrar softApTimeout("onboarding_soft_ap_timeout", [](screens::Stage& stage) {
  auto screen = form<SecondApConfigViewController>(stage);
  // The tips view is shown directly with the timeout texts, so the picture needs no run and no
  // waiting for one to end.
  screen->configTipsView()->showWithTitle(platform::Strings::get("ConfigViewLanguage22"),
                                          platform::Strings::get("ConfigViewLanguage23"));
  stage.settle();
});

screens::Registrar softApSettings("onboarding_soft_ap_join_hotspot", [](screens::Stage& stage) {
  // The machine is on an ordinary network and not on a device's hotspot, which is what makes Next
  // ask to join the hotspot first.
  onWifi("Home network");
  auto screen = form<SecondApConfigViewController>(stage);
  screen->clickNextButton();
  stage.settle();
});

screens::Registrar softApSettingsWindow(
    "onboarding_soft_ap_settings_window", [](screens::Stage& stage) {
      // The simulated settings have to be in place before the question is answered, because its
      // button opens them. The list holds the networks the window offers.
      platform::SystemSettings::setShared(std::make_shared<SimulatedNetworks>(
          QStringList{"Home network", "Bellkora-3F2A", "Upstairs"}));
      auto screen = form<SecondApConfigViewController>(stage);
      screen->clickNextButton();
      stage.settle();
      // The cast gives null when nothing is presented or when it is another kind of controller.
      // The click is then left out, the loop below finds no dialog, and the picture shows the form
      // without a settings window.
      if (auto* question = dynamic_cast<ui::AlertController*>(screen->presentedViewController()))
        question->buttonAt(0)->click();
      stage.settle();
      // The settings window is a window of its own: painted over the screen that opened it.
      for (QWidget* window : QApplication::topLevelWidgets()) {
        // The list holds every top-level window of the program, the stage's own included, so
        // anything that is not a visible input dialog is skipped.
        auto* dialog = qobject_cast<QInputDialog*>(window);
        if (!dialog || !dialog->isVisible()) continue;
        // The label belongs to the stage window, so it outlives the dialog. The dialog is painted
        // into it before being closed further down.
        auto* shown = new QLabel(&stage.window());
        shown->setPixmap(dialog->grab());
        shown->setFrameStyle(QFrame::Box);
        // The label takes the size of its picture first, because the position is worked out from
        // its width and height.
        shown->adjustSize();
        // Centred across, with a third of the spare height above it: a label 300 high in a window
        // 600 high would sit at 100.
        shown->move((stage.window().width() - shown->width()) / 2,
                    (stage.window().height() - shown->height()) / 3);
        // A child added to a window that is already on screen stays hidden until it is shown.
        shown->show();
        dialog->close();
      }
      // Both are shared by the whole program, so they are reset here to keep the simulated
      // networks out of later scenes.
      platform::SystemSettings::setShared(nullptr);
      platform::WifiName::setShared(nullptr);
      stage.settle();
    });

screens::Registrar softApRefused("onboarding_soft_ap_refused_character", [](screens::Stage& stage) {
  // This name has the form of a device hotspot and is also one of those the simulated settings
  // offer, so Next goes on to the check of the password instead of the join question.
  onWifi("Bellkora-3F2A");
  auto screen = form<SecondApConfigViewController>(stage);
  // Set after form, which would otherwise overwrite it. The percent sign is the character in
  // question.
  screen->pwTFView()->textField()->setText("50%off");
  screen->clickNextButton();
  stage.settle();
});

screens::Registrar station("onboarding_station",
                           [](screens::Stage& stage) { form<SecondConfigViewController>(stage); });

// Next with the password left empty: go on without one?
screens::Registrar stationNoPassword("onboarding_station_no_password", [](screens::Stage& stage) {
  onWifiNetwork("Home network");
  auto screen = form<SecondConfigViewController>(stage);
  // The form comes with a password filled in, so it is emptied here before Next is clicked.
  screen->pwTFView()->textField()->clear();
  screen->clickNextButton();
  stage.settle();
});

screens::Registrar stationRunning("onboarding_station_running", [](screens::Stage& stage) {
  running<SecondConfigViewController>(stage, 119);
});

screens::Registrar stationDone("onboarding_station_done", [](screens::Stage& stage) {
  auto screen = form<SecondConfigViewController>(stage);
  // Shown directly, as in the hotspot timeout scene, so no device has to be set up for the
  // picture.
  screen->configTipsView()->showWithTips(platform::Strings::get("ConfigViewLanguage13"));
  stage.settle();
});

screens::Registrar netConfig("onboarding_net_config", [](screens::Stage& stage) {
  // Set before the push, so that the name is there whenever the screen asks for it.
  onWifi("Home network");
  auto screen = push<NetConfigViewController>(stage);
  screen->pwdTF()->setText("correct horse");
  stage.settle();
});

// Start with the password left empty: start all the same?
screens::Registrar netConfigNoPassword("onboarding_net_config_no_password",
                                       [](screens::Stage& stage) {
                                         onWifiNetwork("Home network");
                                         auto screen = push<NetConfigViewController>(stage);
                                         // No password is typed before this click, unlike in the
                                         // scene above; that is what brings up the question.
                                         screen->clickStartButton();
                                         stage.settle();
                                       });

// Finds nothing: the pictures show the screen's own states.
class QuietBrowser : public ServiceBrowser {
 public:
  // The callback is dropped and so never called. During a run a find can then only come from a
  // notification, which the scene for it posts itself.
  void startBrowsing(const QString&, Resolved) override {}
  void stop() override {}
};

// A network set-up run on Wi-Fi, its coding sent to a loopback port nobody reads; the world is
// put back when the picture is taken.
class NetConfigRun {
 public:
  // The config, the browser factory and the network are all set before the screen is pushed, so
  // the screen meets none of the real ones. The last line clicks Start, so the run is already
  // going when the constructor returns.
  explicit NetConfigRun(screens::Stage& stage, int tickMs = 1000)
      : saved_(platform::Config::get()) {
    // The changes are made on a copy, so all other settings stay as they were and saved_ keeps the
    // values for the destructor.
    platform::ConfigValues values = saved_;
    values.extra["onboarding.gateway"] = "127.0.0.1";
    values.extra["onboarding.mdnsInterface"] = "lo";
    // The length of a tick is the one thing scenes vary: 1000 ms gives a run at normal pace, 1 ms
    // one that is over almost at once.
    values.extra["onboarding.tickMs"] = std::to_string(tickMs);
    platform::Config::set(values);
    ServiceBrowser::setFactory([] { return std::make_unique<QuietBrowser>(); });
    network_->set(platform::NetworkInformation::Reachability::Site,
                  platform::NetworkInformation::TransportMedium::WiFi);
    platform::NetworkInformation::setShared(network_);
    onWifi("Home network");
    screen_ = push<NetConfigViewController>(stage);
    screen_->pwdTF()->setText("correct horse");
    screen_->clickStartButton();
  }
  // These are put back while the screen is still held; members go after this body, the screen
  // first. Null removes the quiet browser's factory and the fake network.
  ~NetConfigRun() {
    platform::Config::set(saved_);
    ServiceBrowser::setFactory(nullptr);
    platform::NetworkInformation::setShared(nullptr);
  }
  // The reference is good only as long as the run object lives.
  NetConfigViewController& screen() { return *screen_; }

 private:
  platform::ConfigValues saved_;
  std::shared_ptr<platform::FakeNetworkInformation> network_ =
      std::make_shared<platform::FakeNetworkInformation>();
  std::shared_ptr<NetConfigViewController> screen_;
};

screens::Registrar netConfigSearching("onboarding_net_config_searching", [](screens::Stage& stage) {
  NetConfigRun run(stage);
  // With ticks of 1000 ms the third falls at 3000, so the extra 200 ms leaves it time to be drawn
  // before the scene ends.
  screens::spin(3200);  // a few seconds into the run
});

screens::Registrar netConfigFound("onboarding_net_config_found", [](screens::Stage& stage) {
  NetConfigRun run(stage);
  stage.settle();
  auto& center = platform::NotificationCenter::defaultCenter();
  // The quiet browser finds nothing, so the find is posted by hand with a loopback address. The
  // two posts keep the order of a real run, found and then registered, and the settle between them
  // lets the screen deal with the first before the second arrives.
  center.post(platform::notifications::deviceFound, nullptr,
              {{platform::notifications::deviceFoundKey, "127.0.0.1"}});
  stage.settle();
  center.post(platform::notifications::registerDeviceSuccess);
  stage.settle();
});

screens::Registrar netConfigFailed("onboarding_net_config_failed", [](screens::Stage& stage) {
  // A tick of 1 ms makes the countdown pass a thousand times faster: a hundred ticks take about
  // 0.1 s instead of 100 s. The loop ends as soon as the screen presents something, or after 200
  // rounds of 50 ms, which is ten seconds.
  NetConfigRun run(stage, 1);
  for (int waited = 0; !run.screen().presentedViewController() && waited < 10000; waited += 50)
    screens::spin(50);
  stage.settle();
});

screens::Registrar addMenu("onboarding_add_device_menu",
                           [](screens::Stage& stage) { push<AddDeviceViewController>(stage); });

// The scanner on the simulated camera, which answers as `outcome` says.
std::shared_ptr<QRCodeViewController> pushScanner(screens::Stage& stage,
                                                  platform::SimulatedCamera::Outcome outcome) {
  // The config is read, changed and written back whole, so only the camera backend differs.
  auto config = platform::Config::get();
  config.extra["camera.backend"] = "sim";
  platform::Config::set(config);
  // The outcome must be set before the push, since the scanner turns to the camera as it opens. It
  // is reset only after settling, so that this opening still meets it and the next scene starts
  // from the default.
  platform::SimulatedCamera::setOutcome(outcome);
  auto scanner = push<QRCodeViewController>(stage);
  stage.settle();
  platform::SimulatedCamera::setOutcome({});
  return scanner;
}

screens::Registrar scannerDenied("onboarding_qr_scanner_camera_denied", [](screens::Stage& stage) {
  // The first value answers the request for access; the second, left empty here, is the error on
  // starting the camera.
  pushScanner(stage, {platform::Camera::Access::Denied, {}});
});

screens::Registrar scannerBusy("onboarding_qr_scanner_camera_busy", [](screens::Stage& stage) {
  pushScanner(stage, {platform::Camera::Access::Busy, {}});
});

screens::Registrar scannerNone("onboarding_qr_scanner_no_camera", [](screens::Stage& stage) {
  pushScanner(stage, {platform::Camera::Access::None, {}});
});

screens::Registrar scannerFailed(
    "onboarding_qr_scanner_camera_failed_busy", [](screens::Stage& stage) {
      // Access is granted this time and the failure comes afterwards, when the camera is started.
      // That is a different path from the busy scene above, where access itself gives the answer.
      pushScanner(stage, {platform::Camera::Access::Authorized, platform::Camera::Access::Busy});
    });

screens::Registrar scannerPicture("onboarding_qr_scanner_picture", [](screens::Stage& stage) {
  // An empty outcome leaves the simulated camera at its default, so no error covers the picture.
  auto scanner = pushScanner(stage, {});
  QImage frame(1280, 720, QImage::Format_RGB32);
  frame.fill(QColor(120, 104, 88));
  QPainter painter(&frame);
  // The light square runs from 380 to 900 across and from 100 to 620 down. The 300 pixel code at
  // 490, 210 sits in its middle with a margin of 110 on every side. The crop below ends at 700, so
  // the code loses its right-hand 90 pixels, its top right finder pattern among them, and can't be
  // read.
  painter.fillRect(QRect(380, 100, 520, 520), QColor(230, 226, 218));
  painter.drawImage(490, 210, QRCodeGenerator::generateQRCoreImageWithQRCoreString("demo", 300));
  // Painting has to end before the frame is copied, so that the copy holds everything drawn.
  painter.end();
  // Shown as the camera's frame, off to one side so no code is taken.
  scanner->scanFrame(frame.copy(0, 0, 700, 720));
  stage.settle();
});

screens::Registrar generated("onboarding_qr_codes", [](screens::Stage& stage) {
  auto screen = push<ui::ViewController>(stage);
  // Both views show the same text at the same size and differ only in colour. They are children of
  // the screen, which deletes them.
  auto* plain = new ui::ImageView(
      ui::Image(QRCodeGenerator::generateQRCoreImageWithQRCoreString("PLBELL00000000000001", 150)),
      screen.get());
  // 112 is (375 - 150) / 2 rounded down, which centres the code in a width of 375. It ends at 190,
  // 50 pixels above the tinted one.
  plain->setGeometry(112, 40, 150, 150);
  // The screen has already been shown by push, so views added now need showing themselves.
  plain->show();
  auto* tinted = new ui::ImageView(ui::Image(QRCodeGenerator::generateQRCoreImageWithQRCoreString(
                                       "PLBELL00000000000001", 150, QColor(18, 150, 219))),
                                   screen.get());
  tinted->setGeometry(112, 240, 150, 150);
  tinted->show();
  stage.settle();
});

}  // namespace onboarding_screens
