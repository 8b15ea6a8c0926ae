// Adding a device: the kind choice, the first Wi-Fi screen, the hotspot and station-mode forms
// idle, running and ended, the settings question, the add-device menu, the QR scanner over a
// camera picture and over black, and generated QR codes.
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
#include "platform/strings.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/wifi_name.h"
#include "screen_registry.h"

namespace {

using namespace onboarding;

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

void onWifi(const QString& name) {
  auto wifi = std::make_shared<platform::FakeWifiName>();
  wifi->setName(name);
  platform::WifiName::setShared(wifi);
}

template <class Screen>
std::shared_ptr<Screen> form(screens::Stage& stage) {
  auto screen = push<Screen>(stage);
  screen->ssidTFView()->textField()->setText("Home network");
  screen->pwTFView()->textField()->setText("correct horse");
  stage.settle();
  return screen;
}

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
  screen->configTipsView()->showWithTitle(platform::Strings::get("ConfigViewLanguage22"),
                                          platform::Strings::get("ConfigViewLanguage23"));
  stage.settle();
});

screens::Registrar softApSettings("onboarding_soft_ap_join_hotspot", [](screens::Stage& stage) {
  onWifi("Home network");
  auto screen = form<SecondApConfigViewController>(stage);
  screen->clickNextButton();
  stage.settle();
});

screens::Registrar softApRefused("onboarding_soft_ap_refused_character", [](screens::Stage& stage) {
  onWifi("Bellkora-3F2A");
  auto screen = form<SecondApConfigViewController>(stage);
  screen->pwTFView()->textField()->setText("50%off");
  screen->clickNextButton();
  stage.settle();
});

screens::Registrar station("onboarding_station",
                           [](screens::Stage& stage) { form<SecondConfigViewController>(stage); });

screens::Registrar stationRunning("onboarding_station_running", [](screens::Stage& stage) {
  running<SecondConfigViewController>(stage, 119);
});

screens::Registrar stationDone("onboarding_station_done", [](screens::Stage& stage) {
  auto screen = form<SecondConfigViewController>(stage);
  screen->configTipsView()->showWithTips(platform::Strings::get("ConfigViewLanguage13"));
  stage.settle();
});

screens::Registrar netConfig("onboarding_net_config", [](screens::Stage& stage) {
  onWifi("Home network");
  auto screen = push<NetConfigViewController>(stage);
  screen->pwdTF()->setText("correct horse");
  stage.settle();
});

screens::Registrar addMenu("onboarding_add_device_menu",
                           [](screens::Stage& stage) { push<AddDeviceViewController>(stage); });

screens::Registrar scannerBlack("onboarding_qr_scanner_no_camera",
                                [](screens::Stage& stage) { push<QRCodeViewController>(stage); });

screens::Registrar scannerPicture("onboarding_qr_scanner_picture", [](screens::Stage& stage) {
  auto scanner = push<QRCodeViewController>(stage);
  QImage frame(1280, 720, QImage::Format_RGB32);
  frame.fill(QColor(120, 104, 88));
  QPainter painter(&frame);
  painter.fillRect(QRect(380, 100, 520, 520), QColor(230, 226, 218));
  painter.drawImage(490, 210, QRCodeGenerator::generateQRCoreImageWithQRCoreString("demo", 300));
  painter.end();
  // Shown as the camera's frame, off to one side so no code is taken.
  scanner->scanFrame(frame.copy(0, 0, 700, 720));
  stage.settle();
});

screens::Registrar generated("onboarding_qr_codes", [](screens::Stage& stage) {
  auto screen = push<ui::ViewController>(stage);
  auto* plain = new ui::ImageView(
      ui::Image(QRCodeGenerator::generateQRCoreImageWithQRCoreString("PLBELL00000000000001", 150)),
      screen.get());
  plain->setGeometry(112, 40, 150, 150);
  plain->show();
  auto* tinted = new ui::ImageView(ui::Image(QRCodeGenerator::generateQRCoreImageWithQRCoreString(
                                       "PLBELL00000000000001", 150, QColor(18, 150, 219))),
                                   screen.get());
  tinted->setGeometry(112, 240, 150, 150);
  tinted->show();
  stage.settle();
});

}  // namespace
