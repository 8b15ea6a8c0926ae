// The lock's key list against the simulated lock over a relay session in process: three users,
// a lock without users, a read under way, a low battery, a row slid open, its context menu, the
// add-key popup's two faces, its short-password alert and the rename screen.
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>
#include <memory>

#include "devices/device_model.h"
#include "link/connect_sever_manager.h"
#include "local_world.h"
#include "lock_key_store.h"
#include "lock_keys/add_key_view.h"
#include "lock_keys/key_rename_view_controller.h"
#include "lock_keys/keys_manager_controller.h"
#include "lock_keys/open_keys_manager.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/table_view_cell.h"
#include "screen_registry.h"

namespace lock_keys_screens {

// Built on first use and never deleted, so the screens of this file share one world, and the keys
// and switches one picture sets are still there for the next. The first star reaches the
// LocalWorld, the second the World it wraps.
devsim::World& world() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

// The lock's session connected as its settings connect it, then the key list pushed.
std::shared_ptr<lock_keys::KeysManagerController> openKeys(screens::Stage& stage,
                                                           int settleMs = 1500) {
  world().applyToConfig();
  const char* uid = devsim::LockKeyStore::kSeededLock;
  auto device = std::make_shared<devices::DeviceModel>();
  device->uuid = uid;
  device->name = "Garden gate lock";
  // The result of find is used unchecked, so the uid has to be one of the world's devices.
  device->deviceAccessToken = QString::fromStdString(world().devices().find(uid)->token());
  auto link = devlink::ConnectSeverManager::shareManager();
  // The link manager is shared by the process, so a session from an earlier picture may still be
  // up. It is dropped and given 300 ms first; otherwise the wait below could end on the old
  // connection.
  link->disConnectSeverWithSocketFd(0);
  screens::spin(300);
  link->connectSeverWithDevUid(uid, device->deviceAccessToken.toStdString(), false);
  // Waits at most 50 rounds of 100 ms, about five seconds, and stops early once connected. A
  // timeout is not reported: the key list is pushed either way.
  for (int i = 0; i < 50 && !link->isconnected(); ++i) screens::spin(100);
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  stage.window().setRootViewController(nav);
  stage.window().show();
  auto screen = lock_keys::openKeysManager(*nav, device);
  stage.settle(settleMs);
  return screen;
}

// Keys and switches are set before the screen opens, so its first read already finds them. The
// empty switches replace what an earlier picture left, such as the silent code of the refreshing
// screen.
std::shared_ptr<lock_keys::KeysManagerController> seededKeys(screens::Stage& stage) {
  world().lockKeys().seed();
  world().lockKeys().setSwitches({});
  return openKeys(stage);
}

// Null when the table has no cell for that row, for example when the list has not arrived; callers
// then leave the screen as it stands.
ui::TableViewCell* firstRow(lock_keys::KeysManagerController& screen) {
  return screen.tableView()->cellForRow({0, 0});
}

screens::Registrar users("lock_keys_users", [](screens::Stage& stage) {
  world().lockKeys().seed();
  world().lockKeys().setSwitches({});
  openKeys(stage);
});

screens::Registrar empty("lock_keys_empty", [](screens::Stage& stage) {
  world().lockKeys().clear();
  world().lockKeys().setSwitches({});
  openKeys(stage);
});

screens::Registrar refreshing("lock_keys_refreshing", [](screens::Stage& stage) {
  world().lockKeys().seed();
  // With this code silent the read stays unanswered, and the shorter settle of 800 ms takes the
  // picture while it is still under way.
  world().lockKeys().setSwitches({.silentCodes = {0xD1}});
  openKeys(stage, 800);
});

screens::Registrar lowBattery("lock_keys_battery_20", [](screens::Stage& stage) {
  world().lockKeys().seed();
  world().lockKeys().setPower(0x94);
  world().lockKeys().setSwitches({});
  openKeys(stage);
});

}  // namespace lock_keys_screens

namespace lock_keys_screens {

screens::Registrar openRow("lock_keys_row_open", [](screens::Stage& stage) {
  auto screen = seededKeys(stage);
  ui::TableViewCell* cell = firstRow(*screen);
  if (!cell) return;
  // A finger's slide to the left, through the window as real input comes.
  QWindow* window = stage.window().windowHandle();
  // The slide starts at x 300 in the cell and takes ten steps of 15, ending at x 150. The lambda
  // holds this point by reference, so each event carries the current position.
  QPointF at = cell->mapTo(&stage.window(), QPoint(300, 25));
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, at, window->mapToGlobal(at), Qt::LeftButton, buttons, {});
    QCoreApplication::sendEvent(window, &event);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  for (int i = 0; i < 10; ++i) {
    // Lets the event loop run between moves, spreading the slide over about 160 ms instead of one
    // jump.
    screens::spin(16);
    at.rx() -= 15;
    send(QEvent::MouseMove, Qt::LeftButton);
  }
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  stage.settle();
});

screens::Registrar contextMenu("lock_keys_row_menu", [](screens::Stage& stage) {
  auto screen = seededKeys(stage);
  ui::TableViewCell* cell = firstRow(*screen);
  if (!cell) return;
  // Carries the same point twice, in the cell's coordinates and on the screen, and goes straight
  // to the cell rather than through the window.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(120, 25),
                          cell->mapToGlobal(QPoint(120, 25)));
  QCoreApplication::sendEvent(cell, &event);
  stage.settle();
});

screens::Registrar addFace("lock_keys_add_popup", [](screens::Stage& stage) {
  auto screen = seededKeys(stage);
  screen->clcikAddKeyButton();
  stage.settle();
});

screens::Registrar passwordFace("lock_keys_add_popup_password", [](screens::Stage& stage) {
  auto screen = seededKeys(stage);
  screen->clcikAddKeyButton();
  stage.settle();
  lock_keys::AddKeyView* popup = screen->addKeyView();
  // Fetched only after the add button has been clicked and the popup has settled.
  popup->clickUserButton(11);
  popup->clickTypeButton(21);
  popup->passwordField()->setText("1234");
  stage.settle();
});

screens::Registrar shortPassword("lock_keys_add_popup_short", [](screens::Stage& stage) {
  auto screen = seededKeys(stage);
  screen->clcikAddKeyButton();
  stage.settle();
  lock_keys::AddKeyView* popup = screen->addKeyView();
  popup->clickTypeButton(21);
  // Three characters, one fewer than the password picture enters; confirming them with the right
  // button brings up the alert.
  popup->passwordField()->setText("123");
  popup->clickRightButton();
  stage.settle();
});

screens::Registrar tipsFace("lock_keys_rename_offer", [](screens::Stage& stage) {
  auto screen = seededKeys(stage);
  // Shown directly on the screen's tips view, so no key has to be added first.
  screen->alertTipsView()->showTipsViewWithTips(platform::Strings::get("KeyManagerViewLanguage24"));
  stage.settle();
});

screens::Registrar renameScreen("lock_keys_rename", [](screens::Stage& stage) {
  auto screen = seededKeys(stage);
  ui::TableViewCell* cell = firstRow(*screen);
  // The cell itself is not needed for the selection; its presence shows that the list has a first
  // row to select.
  if (!cell) return;
  screen->didSelectRow(screen->tableView(), {0, 0});
  stage.settle(800);
});

}  // namespace lock_keys_screens
