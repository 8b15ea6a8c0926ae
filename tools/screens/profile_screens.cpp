// The Me tab and its screens against a simulated cloud started in process: the Me tab with its
// logout indicator, the user information for an account and for a third-party sign-in, the
// three password steps, About and the help page loaded, loading and covered.
#include <memory>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "help_server.h"
#include "local_world.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/text_field.h"
#include "profile/about_view_controller.h"
#include "profile/covering_indicator_view.h"
#include "profile/modify_password_view_controller.h"
#include "profile/my_view_controller.h"
#include "profile/user_info1_view_controller.h"
#include "profile/web_view_controller.h"
#include "screen_registry.h"

namespace profile_screens {

// Built on the first call and then shared by every scene in this namespace, so delays and server
// modes set by one scene are still there for the next. It is never deleted.
devsim::World& world() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

// The world's addresses go into the config first, so that later requests reach the simulated
// cloud. The demo user must exist, as the result is used without a check. Saving comes last
// because it stores the fields set just before, together with the kind of sign-in.
void signIn(account::LoginKind kind = account::LoginKind::Account) {
  world().applyToConfig();
  const auto account = *world().accounts().userNamed(devsim::CloudAccounts::kDemoUser);
  auto& session = account::UserLoginModel::shareManager();
  session.setUsername(QString::fromStdString(account.username));
  session.setToken(QString::fromStdString(account.token));
  session.setUser_id(account.id);
  session.saveToDefaults(kind);
}

// Here the screen is itself the root of the stack, with nothing beneath it to go back to.
template <class Screen>
std::shared_ptr<Screen> onStack(screens::Stage& stage, std::shared_ptr<Screen> screen) {
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  stage.settle();
  return screen;
}

std::shared_ptr<profile::MyViewController> meTab(screens::Stage& stage) {
  signIn();
  auto me = std::make_shared<profile::MyViewController>();
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({std::make_shared<ui::ViewController>(),
                            std::make_shared<ui::ViewController>(),
                            std::make_shared<ui::NavigationController>(me)});
  tabs->setSelectedIndex(2);
  stage.window().setRootViewController(tabs);
  // The user's details arrive from the cloud after the tab is shown. The wait ends when they are
  // there, or after 100 rounds of 50 ms, five seconds, and then goes on without them.
  for (int i = 0; i < 100 && !me->userInfoModel(); ++i) screens::spin(50);
  stage.settle();
  return me;
}

screens::Registrar me("profile_me_tab", [](screens::Stage& stage) { meTab(stage); });

screens::Registrar logout("profile_me_tab_logout", [](screens::Stage& stage) {
  auto me = meTab(stage);
  // Holding back the answer for five seconds keeps the logout unfinished, so its indicator is
  // still showing when the scene ends. The delay is set before the click, or the request could be
  // answered at once.
  world().cloud().setDelay("DELETE", "/v1/api/user/token", 5000);
  me->clickExitButton();
  stage.settle();
});

void userInfo(screens::Stage& stage, account::LoginKind kind) {
  // The kind has to be saved before the screen is made, as it decides which form of the page
  // appears.
  signIn(kind);
  auto info = onStack(stage, std::make_shared<profile::UserInfo1ViewController>());
  for (int i = 0; i < 100 && !info->userInfoModel(); ++i) screens::spin(50);
  stage.settle();
}

screens::Registrar info5("profile_user_info", [](screens::Stage& stage) {
  userInfo(stage, account::LoginKind::Account);
});

screens::Registrar info4("profile_user_info_third_party", [](screens::Stage& stage) {
  userInfo(stage, account::LoginKind::ThirdParty);
});

// The step says how many answers are entered and sent: 0 shows the first page untouched, 1 sends
// the current password, 2 sends the new one as well. Only two answers are listed, so the step must
// lie between 0 and 2.
std::shared_ptr<profile::ModifyPasswordViewController> password(screens::Stage& stage, int step) {
  signIn();
  auto screen = onStack(stage, std::make_shared<profile::ModifyPasswordViewController>());
  // What typing leaves in the field when editing ends.
  auto type = [&](const QString& text) {
    // Setting the text in code does not end editing, so the end is reported by hand; otherwise the
    // screen might not take up the value.
    screen->textField()->setText(text);
    screen->textFieldDidEndEditing(screen->textField());
  };
  const char* values[] = {"porchlight1", "brandnew_22"};
  for (int i = 0; i < step; ++i) {
    type(values[i]);
    screen->clickRightButton();
    // The next answer must wait until the wizard is done with this one, up to five seconds.
    for (int n = 0; n < 100 && screen->wizard().busy(); ++n) screens::spin(50);
  }
  // On the last page only the beginning of the new password is entered and editing is not ended,
  // as if the user were still typing.
  if (step == 2) screen->textField()->setText("brand");
  stage.settle();
  return screen;
}

screens::Registrar password0("profile_password_step0",
                             [](screens::Stage& stage) { password(stage, 0); });
screens::Registrar password1("profile_password_step1",
                             [](screens::Stage& stage) { password(stage, 1); });
screens::Registrar password2("profile_password_step2",
                             [](screens::Stage& stage) { password(stage, 2); });

screens::Registrar about("profile_about", [](screens::Stage& stage) {
  auto screen = std::make_shared<profile::AboutViewController>();
  // The title is given before the screen is put on the stack, so it is there when the view loads.
  screen->setTitleName("About");
  onStack(stage, screen);
});

std::shared_ptr<profile::WebViewController> help(screens::Stage& stage, devsim::HelpMode mode,
                                                 int settleMs) {
  world().applyToConfig();
  // The mode is set before the page exists, so its very first request already meets it.
  world().helpServer().setMode(mode);
  world().helpServer().setSlowMs(8000);
  auto page = std::make_shared<profile::WebViewController>();
  auto root = std::make_shared<ui::ViewController>();
  auto nav = std::make_shared<ui::NavigationController>(root);
  stage.window().setRootViewController(nav);
  nav->pushViewController(page, false);
  // The scene decides how long the page gets before the picture: 3000 ms to finish loading or
  // fail, 800 ms to be caught while still loading.
  screens::spin(settleMs);
  stage.settle();
  // The server is shared with the other scenes, so it is put back in its normal mode once the page
  // has settled.
  world().helpServer().setMode(devsim::HelpMode::Up);
  return page;
}

screens::Registrar helpLoaded("profile_help_loaded", [](screens::Stage& stage) {
  help(stage, devsim::HelpMode::Up, 3000);
});

screens::Registrar helpLoading("profile_help_loading", [](screens::Stage& stage) {
  help(stage, devsim::HelpMode::Stall, 800);
});

screens::Registrar helpCover("profile_help_cover", [](screens::Stage& stage) {
  help(stage, devsim::HelpMode::Down, 3000);
});

}  // namespace profile_screens
