// The device list against a simulated cloud started in process: own and shared devices with
// their pictures, an account without devices, a refresh on its way, and the cloud out of reach
// with and without a kept list; a row reached with the keyboard; the popover menu and the
// plainer device row.
#include <QFile>
#include <memory>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "devices/device_list_cache.h"
#include "devices/device_list_table_view_cell.h"
#include "devices/popover_menu_view.h"
#include "devices/view_controller.h"
#include "local_world.h"
#include "platform/config.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/table_view_cell.h"
#include "screen_registry.h"

namespace devices_screens {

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
  account::UserLoginModel::shareManager().setUser_id(world().accounts().userNamed(user)->id);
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

// Reached with the keyboard: the front door's row wears the focus ring; Enter opens its live
// view.
screens::Registrar listKeyboard("devices_list_keyboard", [](screens::Stage& stage) {
  auto list = showList(stage, devsim::CloudAccounts::kDemoUser);
  waitForList(stage, *list);
  stage.window().show();
  stage.window().activateWindow();
  stage.settle();
  stage.window().setAttribute(Qt::WA_KeyboardFocusChange);
  if (auto* row = list->deviceTableView()->cellForRow({0, 0})) row->setFocus(Qt::TabFocusReason);
});

screens::Registrar ownAndSharedScrolled("devices_list_shared", [](screens::Stage& stage) {
  auto list = showList(stage, devsim::CloudAccounts::kDemoUser);
  waitForList(stage, *list);
  list->deviceTableView()->scrollToRow({4, 0}, ui::TableView::ScrollPosition::Bottom, false);
  stage.settle(1500);
});

screens::Registrar empty("devices_list_empty", [](screens::Stage& stage) {
  waitForList(stage, *showList(stage, "newcomer"));
});

screens::Registrar popoverMenu("devices_popover_menu", [](screens::Stage& stage) {
  waitForList(stage, *showList(stage, devsim::CloudAccounts::kDemoUser));
  auto* menu = new devices::PopoverMenuView({{"Add device", "menu_add_ic"},
                                             {"Scan QR code", "menu_scan_ic"},
                                             {"My QR code", "menu_qr_ic"}});
  QObject::connect(&stage.window(), &QObject::destroyed, menu, &QObject::deleteLater);
  menu->showMenuView();
  stage.settle();
});

// The plainer device row, one per device of the demo account.
class SpareRows : public ui::ViewController,
                  public ui::TableViewDataSource,
                  public ui::TableViewDelegate {
 public:
  explicit SpareRows(std::vector<devices::DeviceModelPtr> models) : models_(std::move(models)) {}

 protected:
  void viewDidLoad() override {
    setTitle("Devices");
    table_ = new ui::TableView(ui::TableView::TableStyle::Plain, this);
    table_->setSeparatorsShown(false);
    table_->registerCell(devices::DeviceListTableViewCell::getString(),
                         [] { return new devices::DeviceListTableViewCell; });
    table_->setDataSource(this);
    table_->setDelegate(this);
  }
  void resizeEvent(QResizeEvent*) override {
    table_->setGeometry(rect());
    table_->reloadData();
  }
  int numberOfRows(ui::TableView*, int) override { return int(models_.size()); }
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 80; }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override {
    auto* cell = static_cast<devices::DeviceListTableViewCell*>(
        table->dequeueReusableCell(devices::DeviceListTableViewCell::getString()));
    cell->refresUIWithModel(models_[path.row], path.row);
    return cell;
  }

 private:
  std::vector<devices::DeviceModelPtr> models_;
  ui::TableView* table_ = nullptr;
};

screens::Registrar spareRows("devices_spare_rows", [](screens::Stage& stage) {
  auto list = showList(stage, devsim::CloudAccounts::kDemoUser);
  waitForList(stage, *list);
  auto rows = std::make_shared<SpareRows>(list->dataSource());
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(rows));
  stage.settle(1500);
});

screens::Registrar refreshing("devices_list_refreshing", [](screens::Stage& stage) {
  world().cloud().setDelay("GET", "/v1/api/user/device", 60000);
  showList(stage, devsim::CloudAccounts::kDemoUser);
  stage.settle();
});

// The list of a start with the cloud refusing connections; `kept`: an earlier start had
// reached it.
void showListWithCloudDown(screens::Stage& stage, bool kept) {
  world().cloud().setDelay("GET", "/v1/api/user/device", 0);  // left by the refreshing picture
  devices::DeviceListCache::flush();
  QFile::remove(devices::DeviceListCache::path());
  if (kept) waitForList(stage, *showList(stage, devsim::CloudAccounts::kDemoUser));
  const platform::ConfigValues saved = platform::Config::get();
  platform::ConfigValues down = saved;
  down.cloudBaseUrl = "https://127.0.0.1:1/v1/api/";
  platform::Config::set(down);
  waitForList(stage, *showList(stage, devsim::CloudAccounts::kDemoUser));
  platform::Config::set(saved);
}

screens::Registrar cloudDown("devices_list_no_connection",
                             [](screens::Stage& stage) { showListWithCloudDown(stage, false); });

screens::Registrar notCurrent("devices_list_not_current",
                              [](screens::Stage& stage) { showListWithCloudDown(stage, true); });

}  // namespace devices_screens
