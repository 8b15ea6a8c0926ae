#include "app_root.h"

#include "account/app_messages.h"
#include "account/app_url_entry.h"
#include "account/login_view_controller.h"
#include "account/user_login_model.h"
#include "devices/view_controller.h"
#include "live/live_room_entry.h"
#include "shell/user_bind_push_info.h"
#include "ui_foundation/tips_alert_view.h"

namespace {

class PushTokenUpload : public devices::PushBinding {
 public:
  void bindPush() override {
    UserBindPushInfo::bindVoipPush();
    UserBindPushInfo::bindRemotePush();
  }
};

std::shared_ptr<ui::ViewController> makeDeviceList() {
  devices::DeviceListEntries entries;
  entries.push = std::make_shared<PushTokenUpload>();
  entries.live = std::make_shared<live::LiveRoomEntry>();
  return std::make_shared<devices::ViewController>(std::move(entries));
}

}  // namespace

AppRoot::AppRoot() {
  using account::LoginViewController;
  using account::UserLoginModel;
  LoginViewController::setDeviceListFactory(makeDeviceList);
  account::AppMessages::setPresenter([this](const QString& text) {
    window_.endEditing();
    auto* tip = new TipsAlertView;
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->showTipsWithContent(text);
    if (!tip->isShow()) delete tip;  // another tip is up
  });

  UserLoginModel::shareManager().restoreFromDefaults();
  std::shared_ptr<ui::ViewController> first;
  if (UserLoginModel::storedLoginKind() == account::LoginKind::SignedOut)
    first = std::make_shared<LoginViewController>(0);
  else
    first = makeDeviceList();
  devicesTab_ = std::make_shared<ui::NavigationController>(first);
  window_.setRootViewController(devicesTab_);
  gate_ = std::make_unique<account::SessionGate>(devicesTab_.get(), devicesTab_.get());
  window_.makeKeyAndVisible();
}

void AppRoot::openURL(const QUrl& url) { account::AppUrlEntry::openURL(url); }
