// The root tabs signed out and signed in and with the keys on the tab bar, the launch screen fading
// over them, the alerts the shell shows over the tabs (an alarm, a tip and a friend request), and
// the sign-in a logout brings over them.
#include <QTest>
#include <memory>

#include "account/user_login_model.h"
#include "app/tab_stand_ins.h"
#include "cloud_accounts.h"
#include "local_world.h"
#include "platform/network_information.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/tab_bar.h"
#include "platform/user_defaults.h"
#include "screen_registry.h"
#include "shell/app_delegate.h"
#include "shell/root_tab_bar_controller.h"
#include "ui_foundation/tips_alert_view.h"

namespace shell_screens {

// One simulated world for every picture, alive until the program ends.
devsim::World& world() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

std::shared_ptr<RootTabBarController> showTabs(screens::Stage& stage, bool signedIn) {
  auto& session = account::UserLoginModel::shareManager();
  if (signedIn) {
    session.setToken(QString::fromStdString(
        world().accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
    session.saveToDefaults(account::LoginKind::Account);
  } else {
    world();
    account::UserLoginModel::markSignedOut();
  }
  auto tabs = std::make_shared<RootTabBarController>(
      withStandIns({}), std::make_shared<platform::FakeNetworkInformation>());
  stage.window().setRootViewController(tabs);
  return tabs;
}

void present(const std::shared_ptr<RootTabBarController>& tabs,
             std::shared_ptr<ui::AlertController> alert) {
  tabs->presentViewController(std::move(alert), true);
}

screens::Registrar signedOut("shell_tabs_signed_out",
                             [](screens::Stage& stage) { showTabs(stage, false); });

screens::Registrar signedIn("shell_tabs_signed_in", [](screens::Stage& stage) {
  showTabs(stage, true);
  stage.settle(1500);  // the device list's first fetch and its pictures
});

screens::Registrar me("shell_tabs_me", [](screens::Stage& stage) {
  showTabs(stage, true)->setSelectedIndex(RootTabBarController::kMeTab);
});

screens::Registrar messages("shell_tabs_messages", [](screens::Stage& stage) {
  showTabs(stage, true)->setSelectedIndex(RootTabBarController::kMessagesTab);
});

// Reached with the keyboard: the tab bar has the keys, its ring on the Messages tab (Left and
// Right move it, Enter opens that tab).
screens::Registrar tabBarKeyboard("shell_tabs_keyboard", [](screens::Stage& stage) {
  auto tabs = showTabs(stage, true);
  stage.window().show();
  stage.window().activateWindow();
  stage.settle(1500);
  stage.window().setAttribute(Qt::WA_KeyboardFocusChange);
  tabs->tabBar()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(tabs->tabBar(), Qt::Key_Right);
});

screens::Registrar launch("shell_launch_fade", [](screens::Stage& stage) {
  showTabs(stage, false);
  // Slowed down so that the picture, taken a moment later, catches it half-way.
  AppDelegate::customLaunchView(&stage.window(), 900);
});

screens::Registrar alarm("shell_alarm_alert", [](screens::Stage& stage) {
  auto tabs = showTabs(stage, true);
  stage.settle(1500);
  auto alert = ui::AlertController::alertControllerWithTitle(QStringLiteral("Front door"),
                                                             QStringLiteral("Motion detected"));
  alert->addAction(
      {platform::Strings::get("ConfigViewLanguage12"), ui::AlertAction::Style::Cancel, {}});
  alert->addAction({platform::Strings::get("DeviceViewLanguage5"), {}, {}});
  present(tabs, alert);
});

screens::Registrar tip("shell_tip_alert", [](screens::Stage& stage) {
  auto tabs = showTabs(stage, true);
  stage.settle(1500);
  auto alert = ui::AlertController::alertControllerWithTitle(
      QStringLiteral("Porchlight"), QStringLiteral("The firmware of Front door was updated"));
  alert->addAction({platform::Strings::get("ConfigViewLanguage31"), {}, {}});
  present(tabs, alert);
});

screens::Registrar friendRequest("shell_friend_request_alert", [](screens::Stage& stage) {
  showTabs(stage, true);
  stage.settle(1500);
  platform::NotificationCenter::defaultCenter().post(
      platform::notifications::didReceiveRemoteNotification, nullptr,
      {{"type", 200}, {"aps", QVariantMap{{"alert", "carol would like to be your friend"}}}});
});

screens::Registrar afterLogout("shell_sign_in_after_logout", [](screens::Stage& stage) {
  auto tabs = showTabs(stage, true);
  stage.settle(1500);
  tabs->setSelectedIndex(RootTabBarController::kMeTab);
  tabs->userLogout();
});

}  // namespace shell_screens
