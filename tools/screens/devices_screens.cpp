// The device list against a simulated cloud started in process: own and shared devices with
// their pictures, an account without devices, and a refresh on its way.
#include <memory>

#include "account/user_login_model.h"
#include "devices/view_controller.h"
#include "local_world.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "screen_registry.h"

namespace {

// One simulated world for every picture, alive until the program ends: a picture is taken
// after its render function returns, and a refresh on its way must still be on its way then.
devsim::World& world() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

void signInAs(const std::string& user) {
  if (!world().accounts().userNamed(user)) {
    devsim::CloudAccount account;
    account.username = user;
    world().accounts().add(account);
  }
  account::UserLoginModel::shareManager().setToken(
      QString::fromStdString(world().accounts().userNamed(user)->token));
}

std::shared_ptr<devices::ViewController> showList(screens::Stage& stage, const std::string& user) {
  signInAs(user);
  auto list = std::make_shared<devices::ViewController>();
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(list));
  return list;
}

// Waits until the list has ended its refresh, then until its pictures are in.
void waitForList(screens::Stage& stage, const devices::ViewController& list) {
  for (int i = 0; i < 200 && list.refreshHeader()->isRefreshing(); ++i) screens::spin(50);
  stage.settle(1500);
}

screens::Registrar ownAndShared("devices_list", [](screens::Stage& stage) {
  waitForList(stage, *showList(stage, devsim::CloudAccounts::kDemoUser));
});

screens::Registrar ownAndSharedScrolled("devices_list_shared", [](screens::Stage& stage) {
  auto list = showList(stage, devsim::CloudAccounts::kDemoUser);
  waitForList(stage, *list);
  list->deviceTableView()->scrollToRow({3, 0}, ui::TableView::ScrollPosition::Bottom, false);
  stage.settle(1500);
});

screens::Registrar empty("devices_list_empty", [](screens::Stage& stage) {
  waitForList(stage, *showList(stage, "newcomer"));
});

screens::Registrar refreshing("devices_list_refreshing", [](screens::Stage& stage) {
  world().cloud().setDelay("GET", "/v1/api/user/device", 60000);
  showList(stage, devsim::CloudAccounts::kDemoUser);
  stage.settle();
});

}  // namespace
