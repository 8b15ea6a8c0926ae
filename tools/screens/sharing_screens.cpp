// Device sharing against the simulated cloud: the group list (rows, a row slid open, its menu,
// empty, a group's rename question), the device picker, the settings of a new share and of a
// change, both editors, the hand-over (nobody chosen, chosen, busy, pressed with nobody chosen, a
// friend offline), the share sheets, the forms and the list pieces.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <memory>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "cloud_shares.h"
#include "devices/global_device_models_manager.h"
#include "local_world.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view_cell.h"
#include "screen_registry.h"
#include "sharing/open_share_groups.h"
#include "sharing/share_alert_view.h"
#include "sharing/share_auth_view_controller.h"
#include "sharing/share_collection_view_helper.h"
#include "sharing/share_dynamic_table_view_cell.h"
#include "sharing/share_group_manager_view_controller.h"
#include "sharing/share_manager_view_controller.h"
#include "sharing/share_setting_view_controller.h"
#include "sharing/share_square_view_controller.h"
#include "sharing/share_time_view_controller.h"
#include "sharing/share_view.h"
#include "sharing/transfer_view_controller.h"
#include "ui_foundation/select_time_view.h"

namespace sharing_screens {

// Seeded once, on the first call from a render function, and kept until the program ends. The
// pictures lean on this data: settingsChange names its group "Anna,Ben", and the second group's
// name makes the list draw a Chinese character and an ampersand. The first share runs from 1320 to
// 360, so its start lies above its end; the second, 540 to 1020, is the plain case.
devsim::World& world() {
  static auto* local = [] {
    auto* w = new devsim::LocalWorld;
    (*w)->shares().seed();
    // The account names must exist in the world, since the lookups here and below are used
    // unchecked.
    const auto demo = *(*w)->accounts().userNamed(devsim::CloudAccounts::kDemoUser);
    (*w)->shares().add(
        {demo.id,
         "Anna,Ben",
         devsim::CloudDevices::kSecondDoorbell,
         {(*w)->accounts().userNamed("anna")->id, (*w)->accounts().userNamed("ben")->id},
         {"See_video", "Alarm_push"},
         1320,
         360});
    (*w)->shares().add({demo.id,
                        "李 & Chen",
                        "PLLOCK00000000000001",
                        {devsim::CloudShares::kChenId},
                        {"See_video"},
                        540,
                        1020});
    return w;
  }();
  return **local;
}

// Signed in as the demo user, whose devices are in the registry as the device list puts them.
void signIn() {
  // The session and the device registry are shared by the whole program, so each sign-in sets both
  // anew and does not depend on which picture ran before. The world is applied first, because
  // other areas apply their own.
  world().applyToConfig();
  const auto demo = *world().accounts().userNamed(devsim::CloudAccounts::kDemoUser);
  auto& session = account::UserLoginModel::shareManager();
  session.setUsername(QString::fromStdString(demo.username));
  session.setToken(QString::fromStdString(demo.token));
  session.setUser_id(demo.id);
  auto& registry = devices::GlobalDeviceModelsManager::shareManager();
  // Without this, devices left by earlier pictures would stay in the registry beside the ones
  // added below.
  registry.deleteAllDeviceModel();
  for (const auto& d : world().cloudDevices().devices()) {
    auto model = std::make_shared<devices::DeviceModel>();
    model->uuid = QString::fromStdString(d.uid);
    model->name = QString::fromStdString(d.name);
    // Shared means that someone other than the demo user owns the device; the loop takes in
    // devices of any owner.
    model->isShare = d.ownerId != demo.id;
    registry.addDeviceModel(model);
  }
}

// Needs signIn to have run, which fills the registry this looks in.
devices::DeviceModelPtr device(const char* uid) {
  return devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(uid);
}

// The reference stays good only as long as the window keeps this controller as its root; a second
// call on the same stage replaces it.
ui::NavigationController& stackOn(screens::Stage& stage) {
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  stage.window().setRootViewController(nav);
  return *nav;
}

// Gives the screen back in its own type, so that a caller can go on to call its methods. It does
// not settle: callers do that themselves, some of them after waiting for data.
template <class Screen>
std::shared_ptr<Screen> pushed(screens::Stage& stage, std::shared_ptr<Screen> screen) {
  stackOn(stage).pushViewController(screen, false);
  return screen;
}

// Signs in before opening, since the list belongs to that session. The 1200 ms give the fetch time
// but do not promise that it is done, so a caller that needs rows must check for them, as
// renameGroup does.
std::shared_ptr<sharing::ShareGroupManagerViewController> groups(screens::Stage& stage) {
  signIn();
  auto list = sharing::openShareGroupManager(stackOn(stage));
  stage.settle(1200);
  return list;
}

screens::Registrar groupList("sharing_groups", [](screens::Stage& stage) { groups(stage); });

screens::Registrar renameGroup("sharing_groups_rename", [](screens::Stage& stage) {
  auto list = groups(stage);
  // A loaded machine can take longer than the settle to load the groups.
  for (int i = 0; i < 200 && list->dataSource().empty(); ++i) screens::spin(50);
  // front() on an empty list is undefined. If no group came in 200 rounds of 50 ms, ten seconds,
  // the picture is the list without the question.
  if (list->dataSource().empty()) return;
  list->showRenameAlert(list->dataSource().front());
  stage.settle();
});

screens::Registrar openRow("sharing_groups_open_row", [](screens::Stage& stage) {
  namespace mouse = platform::testing::window_mouse;
  auto list = groups(stage);
  QWidget* viewport = list->groupTabelView()->viewport();
  // Only the height is taken from the row; x = 300 leaves room for a drag of 200 points to the
  // left.
  const QPoint at(300, list->groupTabelView()->rectForRow({1, 0}).center().y());
  mouse::press(viewport, at);
  // The drag goes in ten steps of 20 points, 16 ms apart, so the list sees a movement and not one
  // jump: step 3 is at x = 240, step 10 at x = 100, where the button is then released.
  for (int i = 1; i <= 10; ++i) {
    screens::spin(16);
    mouse::move(viewport, at + QPoint(-200, 0) * i / 10);
  }
  mouse::release(viewport, at + QPoint(-200, 0));
  stage.settle();
});

screens::Registrar menu("sharing_groups_menu", [](screens::Stage& stage) {
  auto list = groups(stage);
  ui::TableViewCell* cell = list->groupTabelView()->cellForRow({1, 0});
  // Without a cell for this row there is nothing to open a menu on, and the picture shows the list
  // alone.
  if (!cell) return;
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(200, 30),
                          cell->mapToGlobal(QPoint(200, 30)));
  // sendEvent returns once the cell has handled the event; the spin after it gives the menu time
  // to open and be drawn.
  QCoreApplication::sendEvent(cell, &event);
  screens::spin(300);
  // The menu is a window of its own: its picture is laid where it opened.
  if (auto* popup = QApplication::activePopupWidget()) {
    // The label is a child of the window and is deleted with it. As the popup is closed here, main
    // finds none to paint in a second time.
    auto* shown = new QLabel(&stage.window());
    shown->setPixmap(popup->grab());
    shown->setGeometry(QRect(stage.window().mapFromGlobal(popup->pos()), popup->size()));
    shown->show();
    popup->close();
  }
  stage.settle();
});

screens::Registrar emptyList("sharing_groups_empty", [](screens::Stage& stage) {
  // Set before the list opens, because the fetch happens inside groups. Despite the call's name
  // the answer is status 200 with an empty JSON array, so the list is empty and not failed.
  world().cloud().setFailure("GET", devsim::CloudShares::kGroupListRoute, 200, "[]", "text/html");
  groups(stage);
  // Status 0 takes the canned answer away again, so later pictures get the seeded groups.
  world().cloud().setFailure("GET", devsim::CloudShares::kGroupListRoute, 0);
});

screens::Registrar picker("sharing_picker", [](screens::Stage& stage) {
  signIn();
  pushed(stage, std::make_shared<sharing::ShareManagerViewController>());
  stage.settle();
});

screens::Registrar settingsNew("sharing_settings_new", [](screens::Stage& stage) {
  signIn();
  auto settings = std::make_shared<sharing::ShareSettingViewController>();
  settings->setDevModel(device(devsim::CloudDevices::kSecondDoorbell));
  settings->setTitleName("Back door");
  pushed(stage, settings);
  // The rows arrive after the push, so this waits up to 100 times 50 ms, five seconds, for them
  // before one is chosen.
  for (int i = 0; i < 100 && settings->dataSource().empty(); ++i) screens::spin(50);
  // The choice goes in through the handler of the row's button and not through a click, so the
  // table is reloaded to draw it.
  settings->didClickSelectButtonWithIndex({0, 1}, true);
  settings->tableView()->reloadData();
  stage.settle();
});

screens::Registrar settingsChange("sharing_settings_change", [](screens::Stage& stage) {
  signIn();
  auto settings = std::make_shared<sharing::ShareSettingViewController>();
  // A change starts from the group: no device is set, unlike in settingsNew, and only the group's
  // name is filled in. It has to match the group seeded in world().
  sharing::ShareDeviceInfoModel group;
  group.group_name = "Anna,Ben";
  // The flag and the group go in before the push, so the screen knows that it is changing a share
  // by the time it is shown.
  settings->setIsModify(true);
  settings->setShareGroupModel(group);
  settings->setTitleName(group.group_name);
  pushed(stage, settings);
  for (int i = 0; i < 100 && settings->dataSource().empty(); ++i) screens::spin(50);
  stage.settle();
});

// Works on a model alone, with no sign-in. The two permissions are those of the seeded "Anna,Ben"
// share.
screens::Registrar permissions("sharing_permissions", [](screens::Stage& stage) {
  auto model = std::make_shared<sharing::ShareSetModel>();
  model->perArr = {"See_video", "Alarm_push"};
  auto checklist = std::make_shared<sharing::ShareAuthViewController>();
  checklist->setShareSetModel(model);
  pushed(stage, checklist);
  stage.settle();
});

// The pair 1320 and 360 is that of the seeded "Anna,Ben" share, with the start above the end. The
// editor is returned unsettled, so each picture decides when to wait.
std::shared_ptr<sharing::ShareTimeViewController> windowEditor(screens::Stage& stage) {
  auto model = std::make_shared<sharing::ShareSetModel>();
  model->starttime = 1320;
  model->endtime = 360;
  auto editor = std::make_shared<sharing::ShareTimeViewController>();
  editor->setShareSetModel(model);
  return pushed(stage, editor);
}

screens::Registrar window("sharing_window", [](screens::Stage& stage) {
  windowEditor(stage);
  stage.settle();
});

screens::Registrar windowPicking("sharing_window_picking", [](screens::Stage& stage) {
  auto editor = windowEditor(stage);
  stage.settle();
  // The two calls do different parts of a tap: selectRow marks the row, and didSelectRow runs the
  // screen's reaction to it.
  editor->tableView()->selectRow({1, 0});
  editor->didSelectRow(editor->tableView(), {1, 0});
  // The picker is one shared object, so its time is set here, after it was opened, and does not
  // depend on earlier use. 6:00 is 360 minutes after midnight, the number the editor was given as
  // its endtime. The current date only completes the QDateTime.
  SelectTimeView::shareManager().datePicker()->setDate(
      QDateTime(QDate::currentDate(), QTime(6, 0)));
  stage.settle(800);
});

// The order of the names matters: "anna" is third, so row {0, 2} in the pictures below is hers.
// The friends are handed to the screen directly, and each must exist among the simulated accounts,
// as the lookup is used unchecked.
std::shared_ptr<sharing::TransferViewController> transfer(screens::Stage& stage) {
  signIn();
  std::vector<devices::FriInfoModel> friends;
  for (const char* name : {"friend", "pal", "anna"}) {
    const auto account = world().accounts().userNamed(name);
    devices::FriInfoModel f;
    f.friUserName = QString::fromStdString(account->username);
    f.friUID = QString::number(account->id);
    f.isFriend = true;
    friends.push_back(f);
  }
  auto screen = std::make_shared<sharing::TransferViewController>();
  screen->setDevModel(device(world().options().lanDeviceUid.c_str()));
  screen->setDataSource(friends);
  return pushed(stage, screen);
}

screens::Registrar transferNone("sharing_transfer_none", [](screens::Stage& stage) {
  transfer(stage);
  stage.settle();
});

screens::Registrar transferChosen("sharing_transfer_chosen", [](screens::Stage& stage) {
  auto screen = transfer(stage);
  stage.settle();
  // Chooses Anna but does not press the transfer button, so the picture shows the choice alone.
  screen->didSelectRow(screen->friTableView(), {0, 2});
  stage.settle();
});

screens::Registrar transferBusy("sharing_transfer_busy", [](screens::Stage& stage) {
  auto screen = transfer(stage);
  stage.settle();
  // A slow answer of a type that shows no tip, so no later picture gets one.
  world().cloud().setFailure("POST", devsim::CloudShares::kTransferRoute, 200, "", "text/html");
  // The settle below and the one in main take about 0.9 s together, so an answer held back for 3 s
  // keeps the screen busy well past the picture. The delay must be set before the button is
  // pressed.
  world().cloud().setDelay("POST", devsim::CloudShares::kTransferRoute, 3000);
  screen->didSelectRow(screen->friTableView(), {0, 2});
  screen->clickTransferButton();
  stage.settle();
  // Only the delay is undone here; the canned answer stays on the route until transferOffline
  // clears it.
  world().cloud().setDelay("POST", devsim::CloudShares::kTransferRoute, 0);
});

screens::Registrar transferChooseFirst("sharing_transfer_choose_first", [](screens::Stage& stage) {
  auto screen = transfer(stage);
  stage.settle();
  // Pressed with no row chosen, so there is no cloud answer to wait for and a plain settle is
  // enough.
  screen->clickTransferButton();
  stage.settle();
});

// Anna has no app that takes pushes in this world: the cloud cannot reach her.
screens::Registrar transferOffline("sharing_transfer_friend_offline", [](screens::Stage& stage) {
  auto screen = transfer(stage);
  stage.settle();
  // Clears the answer that transferBusy leaves on this route. With it still in place the transfer
  // would get the empty page that shows no tip, and the loop below would wait in vain.
  world().cloud().setFailure("POST", devsim::CloudShares::kTransferRoute, 0);
  screen->didSelectRow(screen->friTableView(), {0, 2});
  screen->clickTransferButton();
  // Waits up to 200 times 20 ms, four seconds, for the tip to come; the settle then lets it finish
  // appearing.
  for (int i = 0; i < 200 && screen->shownTips().isEmpty(); ++i) screens::spin(20);
  stage.settle();
});

// Needs no sign-in, as the device's details are made up here. For `video` the sheet's video button
// is pressed before the sheet opens, so it comes up with that choice already made.
void sheet(screens::Stage& stage, bool video) {
  stage.window().setRootViewController(std::make_shared<ui::ViewController>());
  static sharing::ShareAlertView* shown = nullptr;
  delete shown;
  shown = new sharing::ShareAlertView;
  devices::DeviceDetailsModel model;
  model.uuid = "PLBELL00000000000001";
  model.url = "https://cloud.porchlight.test/video/PLBELL00000000000001.m3u8";
  shown->generateQRCodeWithModel(model);
  if (video) shown->clickButton(shown->shareVideoBtn());
  shown->showCompletion({});
  stage.settle(800);
}

screens::Registrar sheetDevice("sharing_sheet_device",
                               [](screens::Stage& stage) { sheet(stage, false); });
screens::Registrar sheetVideo("sharing_sheet_video",
                              [](screens::Stage& stage) { sheet(stage, true); });

screens::Registrar iconSheet("sharing_icon_sheet", [](screens::Stage& stage) {
  auto root = std::make_shared<ui::ViewController>();
  stage.window().setRootViewController(root);
  auto* icons = new sharing::ShareView;
  // In Qt, setParent hides a widget, so show has to follow it. The parent also deletes the widget,
  // which is why nothing here does.
  icons->setParent(root.get());
  icons->setGeometry(root->rect());
  icons->show();
  stage.settle();
});

// The form is the first screen of its navigation stack, so there is nothing beneath it to go back
// to.
screens::Registrar squareForm("sharing_form_square", [](screens::Stage& stage) {
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(
      std::make_shared<sharing::ShareSquareViewController>()));
  stage.settle();
});

screens::Registrar friendForm("sharing_form_friend", [](screens::Stage& stage) {
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(
      std::make_shared<sharing::ShareFriendViewController>()));
  stage.settle();
});

screens::Registrar prototypes("sharing_prototypes", [](screens::Stage& stage) {
  auto root = std::make_shared<ui::ViewController>();
  stage.window().setRootViewController(root);
  // The rows cover y = 20 to 120 and 120 to 220, and the strip starts at 260, which leaves 40
  // points between them. None is given data, so each shows what it draws by itself.
  for (int i = 0; i < 2; ++i) {
    auto* row = new sharing::ShareDynamicTableViewCell;
    row->setParent(root.get());
    row->setGeometry(0, 20 + i * 100, root->width(), 100);
    row->show();
  }
  auto* strip = new sharing::ShareCollectionViewHelper;
  strip->setParent(root.get());
  strip->setGeometry(0, 260, root->width(), 130);
  strip->show();
  stage.settle();
});

}  // namespace sharing_screens
