// The Messages tab against a simulated cloud started in process: the event list with snapshot,
// battery and lock rows, a stored clip, a clip on its way, an empty list, a refresh and a failed
// load with and without rows; the clip library, the snapshot browser, the unplayable clip's
// alert and the clip player with and without its bars, turned, with its menu and its share
// choice (the player draws with OpenGL: Xvfb).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "account/user_login_model.h"
#include "clip_maker.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "cloud_events.h"
#include "devices/global_device_models_manager.h"
#include "events/alarm_log_manager_view_controller.h"
#include "events/clip_files.h"
#include "events/event_list1_view_controller.h"
#include "events/play_rec_video_view_controller.h"
#include "https_server.h"
#include "local_world.h"
#include "media_library/local_video_manager_view_controller.h"
#include "media_library/qv_photo_browse_view_controller.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "screen_registry.h"
#include "ui_foundation/select_mask_view.h"

namespace events_screens {

// One world serves every picture in this namespace. It is built at the first call and never
// deleted, so accounts added to it, and delays or failures set on its cloud, last from one picture
// to the next until something takes them back.
devsim::World& world() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

// The config points at this file's world (other files keep worlds of their own).
void signInAs(const std::string& user) {
  world().applyToConfig();
  // A name the world does not know yet gets an account with nothing but the username filled in; a
  // later sign-in finds that account instead of adding a second one. The token and id below are
  // read from the world's own record, not from this local.
  if (!world().accounts().userNamed(user)) {
    devsim::CloudAccount account;
    account.username = user;
    world().accounts().add(account);
  }
  account::UserLoginModel::shareManager().setToken(
      QString::fromStdString(world().accounts().userNamed(user)->token));
  auto& registry = devices::GlobalDeviceModelsManager::shareManager();
  // The registry is shared by the whole program, so the devices of the account signed in before
  // have to go first, or they would stand beside the new one's.
  registry.deleteAllDeviceModel();
  for (const auto& device : world().cloudDevices().devices()) {
    if (device.ownerId != world().accounts().userNamed(user)->id) continue;
    auto model = std::make_shared<devices::DeviceModel>();
    model->uuid = QString::fromStdString(device.uid);
    model->name = QString::fromStdString(device.name);
    // The token comes from the world's devices, not from its cloud devices, and the lookup is used
    // unchecked: a device owned by the account must be present in both under the same uid.
    model->deviceAccessToken = QString::fromStdString(world().devices().find(device.uid)->token());
    registry.addDeviceModel(model);
  }
}

// Takes the name without its extension, which follows from the options: mov set gives ".mov",
// otherwise ".mp4". A file of that name is overwritten. The file closes as the function returns,
// so the clip is completely written by the time a caller uses the path.
QString storeClip(const QString& name, const devsim::ClipOptions& options) {
  QDir().mkpath(events::ClipFiles::folder());
  const QString path = events::ClipFiles::folder() + "/" + name + (options.mov ? ".mov" : ".mp4");
  QFile file(path);
  if (file.open(QIODevice::WriteOnly))
    file.write(QByteArray::fromStdString(devsim::makeClip(options)));
  return path;
}

// The static makes the clip at the first call only; later calls just hand back the same path, so
// any picture may ask for it without paying for the encoding again.
const QString& demoClip() {
  static const QString path = storeClip("1797066300_PLLANDEV000000000001",
                                        {.seconds = 13, .width = 640, .height = 360, .fps = 15});
  return path;
}

// Signs in before the tab exists, so that its first load already runs for this user. It returns
// without waiting for that load: callers that need rows go on to waitForList, and the refreshing
// picture relies on not waiting.
std::shared_ptr<events::AlarmLogManagerViewController> showTab(screens::Stage& stage,
                                                               const std::string& user) {
  signInAs(user);
  auto tab = std::make_shared<events::AlarmLogManagerViewController>(
      &media_library::LocalVideoManagerViewController::withDelegate);
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(tab));
  return tab;
}

// Polls for at most 200 x 50 ms, 10 s in all, then goes on even if the list is still refreshing. A
// list that is not refreshing when this is called passes straight to the settling, so the load
// must have been started before.
void waitForList(screens::Stage& stage, events::EventList1ViewController& list) {
  for (int i = 0; i < 200 && list.isRefreshing(); ++i) screens::spin(50);
  stage.settle(1500);
}

screens::Registrar list("events_list", [](screens::Stage& stage) {
  // Stored before the tab is built, so the file is already there when the rows are first drawn.
  demoClip();  // the newest event's clip is stored: its play button shows selected
  auto tab = showTab(stage, devsim::CloudAccounts::kDemoUser);
  auto list = tab->eventListVC();
  waitForList(stage, *list);
  // No download runs here: 37 % is put directly on the second row of the first day. The row exists
  // only once the list has loaded, hence the wait above and the check for null.
  if (auto* row = list->cellAt({0, 1})) row->updateProgressViewWithProgress(0.37, false);
  stage.settle();
});

screens::Registrar lockRows("events_list_lock_rows", [](screens::Stage& stage) {
  auto tab = showTab(stage, devsim::CloudAccounts::kDemoUser);
  auto list = tab->eventListVC();
  waitForList(stage, *list);
  // Row 6 is the seventh of the first day; it can be scrolled to only after the load has filled
  // the table.
  list->eventTableView()->scrollToRow({0, 6}, ui::TableView::ScrollPosition::Bottom, false);
  stage.settle(1500);
});

// An event of a device no longer on the account says so, not its uid.
screens::Registrar goneDevice("events_list_gone_device", [](screens::Stage& stage) {
  auto tab = showTab(stage, devsim::CloudAccounts::kDemoUser);
  auto list = tab->eventListVC();
  waitForList(stage, *list);
  const auto& days = list->model().dataSource();
  // The event is looked up in the loaded model because its place depends on how the events fall
  // into days. Day and row indexes serve as the table's section and row. With no match the list
  // stays where it is; with several the last one wins.
  for (size_t day = 0; day < days.size(); ++day)
    for (size_t row = 0; row < days[day].eventLists.size(); ++row)
      if (days[day].eventLists[row]->uid == "PLGONE00000000000009")
        list->eventTableView()->scrollToRow({int(day), int(row)},
                                            ui::TableView::ScrollPosition::Middle, false);
  stage.settle(1500);
});

screens::Registrar empty("events_list_empty", [](screens::Stage& stage) {
  auto tab = showTab(stage, "newcomer");
  waitForList(stage, *tab->eventListVC());
});

screens::Registrar refreshing("events_list_refreshing", [](screens::Stage& stage) {
  // Set before the tab is shown, so the very first load is held. The answer takes 4000 ms and the
  // stage settles for 800, which leaves the list still refreshing; waitForList would wait that
  // state out.
  world().cloud().setDelay("GET", devsim::CloudEvents::kRoute, 4000);
  showTab(stage, devsim::CloudAccounts::kDemoUser);
  stage.settle(800);
  // The world is shared, so a delay left behind would slow the loads of the pictures after this
  // one.
  world().cloud().setDelay("GET", devsim::CloudEvents::kRoute, 0);
});

screens::Registrar failed("events_list_failed", [](screens::Stage& stage) {
  // The failure is in place before the first load, so the list never receives a row.
  world().cloud().setFailure("GET", devsim::CloudEvents::kRoute, 500, R"({"message":"busy"})");
  auto tab = showTab(stage, devsim::CloudAccounts::kDemoUser);
  waitForList(stage, *tab->eventListVC());
  world().cloud().setFailure("GET", devsim::CloudEvents::kRoute, 0);
});

screens::Registrar failedOverRows("events_list_failed_over_rows", [](screens::Stage& stage) {
  auto tab = showTab(stage, devsim::CloudAccounts::kDemoUser);
  auto list = tab->eventListVC();
  waitForList(stage, *list);
  // Set only now, after the first load has brought its rows; the reload below then fails with
  // those rows still on the screen.
  world().cloud().setFailure("GET", devsim::CloudEvents::kRoute, 500, R"({"message":"busy"})");
  list->reloadEventListData();
  waitForList(stage, *list);
  world().cloud().setFailure("GET", devsim::CloudEvents::kRoute, 0);
});

screens::Registrar library("events_library", [](screens::Stage& stage) {
  demoClip();
  // A second clip in the other container, so the library has both an .mp4 and a .mov to show.
  storeClip("1797031800_PLCAM000000000000001",
            {.seconds = 12, .width = 320, .height = 240, .fps = 10, .mov = true});
  auto tab = showTab(stage, devsim::CloudAccounts::kDemoUser);
  waitForList(stage, *tab->eventListVC());
  tab->selectViewControllerWithIndex(1);  // the library rebuilds as it appears
  stage.settle(1500);
});

screens::Registrar browser("events_snapshot_browser", [](screens::Stage& stage) {
  auto tab = showTab(stage, devsim::CloudAccounts::kDemoUser);
  auto list = tab->eventListVC();
  waitForList(stage, *list);
  // The opener belongs to the class, not to this list. It has to be set before the click that uses
  // it and is emptied again at the end, or it would stay set for later pictures.
  events::EventList1ViewController::setPhotoBrowserOpener(
      &media_library::QvPhotoBrowseViewController::open);
  list->clickThumpImageView(0);
  stage.settle(1500);
  events::EventList1ViewController::setPhotoBrowserOpener({});
});

screens::Registrar fileError("events_file_error", [](screens::Stage& stage) {
  auto tab = showTab(stage, devsim::CloudAccounts::kDemoUser);
  auto list = tab->eventListVC();
  waitForList(stage, *list);
  list->setTimer([](int, std::function<void()>) {});  // the alert stays for the picture
  list->clearErrorFile(list->model().eventAt(0, 1));
  stage.settle();
});

std::shared_ptr<events::PlayRecVideoViewController> showPlayer(screens::Stage& stage,
                                                               const QString& path = demoClip()) {
  auto player = std::make_shared<events::PlayRecVideoViewController>();
  player->setVideoPath(path);
  player->setTimer([](int, std::function<void()>) {});
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(player));
  stage.settle(2500);
  return player;
}

// A clip the player cannot open (cut off on its way): the alert, over the player's black.
screens::Registrar unplayable("events_player_unplayable", [](screens::Stage& stage) {
  // Static, because the folder is deleted with this object and the player still shows the file's
  // alert after the lambda returns. A folder of its own also keeps the broken file from
  // overwriting the stored clip of the same name.
  static QTemporaryDir folder;
  const QString path = folder.filePath("1797066300_PLLANDEV000000000001.mp4");
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(4096, '\x17'));
  // Closed by hand: the file object is still alive during showPlayer, and bytes left in its buffer
  // would not be on disk when the player opens the path.
  file.close();
  showPlayer(stage, path);
});

screens::Registrar playing("events_player_playing",
                           [](screens::Stage& stage) { showPlayer(stage); });

screens::Registrar paused("events_player_bars", [](screens::Stage& stage) {
  auto player = showPlayer(stage);
  player->stopPlayer();
  stage.settle();
});

// Playing with the bars brought back by a tap: the button offers pause, the time is the
// picture's.
screens::Registrar playingBars("events_player_playing_bars", [](screens::Stage& stage) {
  auto player = showPlayer(stage);
  player->clickTap();
  stage.settle();
});

screens::Registrar menu("events_player_menu", [](screens::Stage& stage) {
  auto player = showPlayer(stage);
  player->stopPlayer();
  player->selectMaskView()->showMenuView();
  stage.settle();
});

screens::Registrar shareChoice("events_player_share_choice", [](screens::Stage& stage) {
  auto player = showPlayer(stage);
  player->stopPlayer();
  // Calls the menu's handler directly with its first item, so the menu itself is never opened for
  // this picture.
  player->didSelectedMenuItem(0);
  stage.settle();
});

screens::Registrar landscape("events_player_landscape", [](screens::Stage& stage) {
  auto player = showPlayer(stage);
  player->stopPlayer();
  ui::DeviceOrientation::setOrientation(ui::InterfaceOrientationLandscapeLeft);
  stage.settle(1000);
  // Taken now and shown as a picture, so the window is upright again for the screens after.
  const QImage shot = stage.window().grab().toImage();
  ui::DeviceOrientation::setOrientation(ui::InterfaceOrientationPortrait);
  stage.settle();
  auto root = std::make_shared<ui::ViewController>();
  stage.window().setRootViewController(root);
  stage.window().setStatusBarHidden(true);
  // The grab is measured in device pixels and the window in logical ones: a shot of 1334 x 750 at
  // a ratio of 2 gives a window of 667 x 375. The picture's geometry is read from the window, so
  // it must come after this.
  stage.window().resize(shot.size() / shot.devicePixelRatio());
  auto* picture = new ui::ImageView(ui::Image(shot), root.get());
  picture->setGeometry(0, 0, stage.window().width(), stage.window().height());
  // A child widget added to a parent that is already visible stays hidden until it is shown.
  picture->show();
});

}  // namespace events_screens
