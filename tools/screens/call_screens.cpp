// Doorbell calls: the desktop call screen's panel ringing over the device list, and the app's
// own call view ringing over a live view.
#include <QDir>
#include <QPainter>
#include <QUrl>
#include <memory>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "devices/view_controller.h"
#include "live/call_view.h"
#include "live_picture_place.h"
#include "local_world.h"
#include "platform/call_screen_desktop.h"
#include "platform/call_screen_panel.h"
#include "platform/paths.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "screen_registry.h"

namespace call_screens {

devsim::World& world() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

// A press's still: the doorbell camera's view of a visitor at the door.
QImage pressStill() {
  QImage image(640, 360, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(image.rect(), QColor(92, 110, 124));
  p.fillRect(QRect(220, 40, 200, 320), QColor(120, 84, 60));
  p.setBrush(QColor(230, 200, 170));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPoint(320, 150), 52, 62);
  p.setBrush(QColor(40, 60, 110));
  p.drawRoundedRect(QRect(240, 220, 160, 140), 40, 40);
  return image;
}

class FulfillingProvider : public platform::CallProviderDelegate {
 public:
  void performAnswerCallAction(const platform::CallAction& action) override { action.fulfill(); }
  void performEndCallAction(const platform::CallAction& action) override { action.fulfill(); }
};

screens::Registrar panelOverList("call_screen_panel_over_devices", [](screens::Stage& stage) {
  account::UserLoginModel::shareManager().setToken(QString::fromStdString(
      world().accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
  auto list = std::make_shared<devices::ViewController>();
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(list));
  for (int i = 0; i < 200 && (!list->isViewLoaded() || list->refreshHeader()->isRefreshing()); ++i)
    screens::spin(50);
  stage.settle(1500);
  // Kept to the end of the run: the picture is taken after this returns.
  static auto* screen = new std::shared_ptr<platform::DesktopCallScreen>(
      std::make_shared<platform::DesktopCallScreen>(
          std::make_shared<platform::FakeUserNotifications>()));
  // As the app's call manager, which carries out what the user chose on the panel.
  static auto* provider =
      new std::shared_ptr<FulfillingProvider>(std::make_shared<FulfillingProvider>());
  (*screen)->setDelegate(*provider);
  (*screen)->setConfiguration({"Porchlight", true, 1, {}, {}});
  const QUuid call = QUuid::createUuid();
  (*screen)->reportNewIncomingCall(
      call, {platform::CallProviderConfiguration::PhoneNumber, "Front door", false, "Front door"},
      {});
  for (int i = 0; i < 100 && !(*screen)->panel(call); ++i) screens::spin(20);
  stage.settle();
});

// The live screen's layout without a stream: its top bar and the picture's place.
class LiveBackdrop : public ui::ViewController {
 protected:
  void viewDidLoad() override {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("background-color: black;");
    top_ = new screens::PicturePlace(QStringLiteral("Living room"), this);
    picture_ = new screens::PicturePlace(QStringLiteral("live picture"), this);
  }
  void resizeEvent(QResizeEvent* event) override {
    ui::ViewController::resizeEvent(event);
    if (top_) screens::layOutTopBarAndPicture(top_, picture_, width());
  }

 private:
  QWidget* top_ = nullptr;
  QWidget* picture_ = nullptr;
};

screens::Registrar callViewOverLive("call_view_over_live_view", [](screens::Stage& stage) {
  stage.window().setRootViewController(std::make_shared<LiveBackdrop>());
  stage.window().setStatusBarStyle(ui::Window::StatusBarStyle::Light);
  stage.settle(200);
  // The snapshot from a file URL: the screens program fetches it from no server.
  const QString file = QDir(platform::Paths::caches()).filePath("press_still.png");
  pressStill().save(file);
  live::CallView::show(QUrl::fromLocalFile(file).toString(), QStringLiteral("Front door"), {}, {});
  stage.settle(800);
});

}  // namespace call_screens
