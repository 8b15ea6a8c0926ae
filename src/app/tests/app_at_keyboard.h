#pragma once

// The whole app on an X display against the simulated world, used with the keyboard alone:
// every key goes to the window as the display's own would, no mouse event is sent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <optional>

#include "account/login_tf_view.h"
#include "account/login_view_controller.h"
#include "account/user_login_model.h"
#include "app_root.h"
#include "clip_server.h"
#include "cloud_accounts.h"
#include "cloud_events.h"
#include "cloud_push_tokens.h"
#include "devices/device_table_view_cell.h"
#include "devices/view_controller.h"
#include "doorbell_press.h"
#include "events/alarm_log_manager_view_controller.h"
#include "events/event_list1_view_controller.h"
#include "events/event_list_table_view_cell.h"
#include "events/play_rec_video_view_controller.h"
#include "friends/friend_add_view_controller.h"
#include "friends/friend_manager_view_controller.h"
#include "live/live_bottom_view.h"
#include "live/live_func_view.h"
#include "live/live_room_view_controller.h"
#include "live/lvb_button_model.h"
#include "live/resolution_options_view.h"
#include "live/video_play_back_manager_view.h"
#include "local_world.h"
#include "lock_key_store.h"
#include "lock_keys/add_key_view.h"
#include "lock_keys/key_rename_view_controller.h"
#include "lock_keys/keys_manager_controller.h"
#include "media_library/local_video_collection_view_cell.h"
#include "media_library/local_video_manager_view_controller.h"
#include "media_library/qv_photo_browse_view_controller.h"
#include "media_library/show_event_image_view.h"
#include "onboarding/first_config_view_controller.h"
#include "onboarding/qr_code_view_controller.h"
#include "onboarding/select_device_view_controller.h"
#include "platform/application.h"
#include "platform/call_screen_desktop.h"
#include "platform/call_screen_panel.h"
#include "platform/camera.h"
#include "platform/paths.h"
#include "platform/photos_manager.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/focus_ring.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/style.h"
#include "platform/ui/switch.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "platform/user_notifications.h"
#include "profile/modify_password_view_controller.h"
#include "profile/my_view_controller.h"
#include "profile/user_info1_view_controller.h"
#include "settings/set_alarm1_view_controller.h"
#include "settings/set_view_controller.h"
#include "settings/time_zone_setting_view_controller.h"
#include "settings/tz_setting_tableview_cells.h"
#include "shell/door_lock_event_texts.h"
#include "shell/root_tab_bar_controller.h"
#include "ui_foundation/tips_alert_view.h"

namespace app_testing {

using platform::testing::waitUntil;

constexpr const char* kFrontDoor = "PLLANDEV000000000001";
constexpr const char* kGardenGate = "PLLOCK00000000000001";

class AppAtKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "runs on the X display";
    // Each walk starts as the app's first start does, whatever the last one left stored: its
    // settings, and its files (a clip the last walk downloaded would play at the first press
    // instead of downloading). Repeated walks share the process's home.
    auto& defaults = platform::UserDefaults::standard();
    QFile::remove(defaults.filePath());
    defaults.reload();
    ASSERT_TRUE(QDir(platform::Paths::documents()).removeRecursively());
    world->clips().seedDemoClips();  // the events' clips, as the demo has them
    platform::UserNotifications::setShared(notifications);
    platform::CallScreen::setShared(std::make_shared<platform::DesktopCallScreen>(notifications));
    root = std::make_unique<AppRoot>(QVariantMap());
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    platform::Application::shared().setApplicationState(platform::Application::State::Active);
  }
  void TearDown() override {
    root.reset();
    platform::CallScreen::setShared(nullptr);
    platform::UserNotifications::setShared(nullptr);
    EXPECT_TRUE(platform::testing::drainMainQueue());
  }

  ui::Window& window() { return root->window(); }
  // A key as the display sends it: to the window, which hands it to whatever has the keys.
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The window is made anew when the first picture view comes into it.
    QTest::keyClick(window().windowHandle(), k, modifiers);
  }
  void type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(window().windowHandle(), *c);
  }
  // Tab (Shift+Tab when not `forward`, for a target just above the keys) until `target` has the
  // keys, as a user watching the ring would; the target is asked for again each time, as a list
  // may make its rows anew.
  bool tabTo(const std::function<QWidget*()>& target, bool forward = true) {
    // A control that shows once its screen's data is in: Tab would walk past the place it takes.
    if (!waitUntil([&] { return target() != nullptr; })) return false;
    // A Tab at a time with the app's own work done between: a control may become a stop only
    // once its screen has settled (a panel enabled, a cover gone).
    const bool reached = waitUntil([&] {
      if (QWidget* t = target(); t && QApplication::focusWidget() == t) return true;
      forward ? key(Qt::Key_Tab) : key(Qt::Key_Backtab, Qt::ShiftModifier);
      return false;
    });
    if (reached) return true;
    // What held the keys instead, and what kept the target from them, for the failure's message.
    QWidget* front = ui::KeyboardNavigation::front(window());
    QWidget* t = target();
    QWidget* onTop = t ? window().childAt(t->mapTo(&window(), t->rect().center())) : nullptr;
    std::fprintf(stderr, "tabTo: the keys are with %s, on %s; the target %s; on top of it %s\n",
                 qPrintable(describe(front)), qPrintable(describe(QApplication::focusWidget())),
                 qPrintable(describe(t)), qPrintable(describe(onTop)));
    return false;
  }
  static QString describe(QWidget* w) {
    if (!w) return QStringLiteral("nothing");
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) text += " " + w->objectName();
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty())
      text += " \"" + button->text() + "\"";
    if (!w->isVisible()) text += " (hidden)";
    if (!w->isEnabled()) text += " (disabled)";
    if (!w->isEnabled() && w->parentWidget() && !w->parentWidget()->isEnabled())
      text += " in " + describe(w->parentWidget());
    return text;
  }
  template <class Screen>
  Screen* inFront() {
    auto* screen = dynamic_cast<Screen*>(window().visibleViewController());
    return screen && screen->appearance() == ui::ViewController::Appearance::Appeared ? screen
                                                                                      : nullptr;
  }
  template <class Screen>
  Screen* waitFor(int ms = 20000) {
    Screen* screen = nullptr;
    waitUntil([&] { return (screen = inFront<Screen>()) != nullptr; }, ms);
    return screen;
  }
  devices::ViewController* list() {
    auto* tabs = dynamic_cast<RootTabBarController*>(window().rootViewController());
    for (const auto& screen : tabs->deviceNVC()->viewControllers()) {
      if (auto* l = dynamic_cast<devices::ViewController*>(screen.get())) return l;
    }
    return nullptr;
  }
  // The device list's row of `uid`, made for the list as it now shows.
  devices::DeviceTableViewCell* row(const char* uid) {
    devices::ViewController* l = list();
    if (!l) return nullptr;
    const auto& models = l->dataSource();
    for (size_t i = 0; i < models.size(); ++i) {
      if (models[i]->uuid != uid) continue;
      return dynamic_cast<devices::DeviceTableViewCell*>(
          l->deviceTableView()->cellForRow({static_cast<int>(i), 0}));
    }
    return nullptr;
  }
  live::LiveRoomViewController* livePicture() {
    live::LiveRoomViewController* live = nullptr;
    waitUntil(
        [&] {
          live = inFront<live::LiveRoomViewController>();
          return live && live->devModel() && live->devModel()->uuid == kFrontDoor &&
                 live->isUpdateFrameOnce();
        },
        60000);
    return live;
  }
  QWidget* focus() const { return QApplication::focusWidget(); }
  // Signs in as the demo user, by keys, and waits for the list's two walked rows.
  void signIn(const char* password = devsim::CloudAccounts::kDemoPassword) {
    ASSERT_TRUE(waitFor<account::LoginViewController>());
    type(devsim::CloudAccounts::kDemoUser);
    key(Qt::Key_Return);
    type(password);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor<devices::ViewController>());
    ASSERT_TRUE(waitUntil([&] { return row(kFrontDoor) && row(kGardenGate); }));
  }
  // A button of the live view's panel, looked up at each call: the panel makes its buttons
  // again once the picture's size is known, which may be after the picture first shows.
  static std::function<ui::Button*()> liveButton(live::LiveRoomViewController* live, int type) {
    return [live, type] { return live->functionView()->button(type); };
  }
  // The live view of `uid` from its row, its picture in.
  live::LiveRoomViewController* openLive(const char* uid) {
    if (!tabTo([&] { return row(uid); })) return nullptr;
    key(Qt::Key_Return);
    live::LiveRoomViewController* live = nullptr;
    const bool playing = waitUntil(
        [&] {
          live = inFront<live::LiveRoomViewController>();
          return live && live->devModel() && live->devModel()->uuid == uid &&
                 live->isUpdateFrameOnce();
        },
        60000);
    return playing ? live : nullptr;
  }
  // Records `count` clips of two seconds each by keys, from the live view's Record button.
  bool recordClips(live::LiveRoomViewController* live, int count) {
    const auto record = liveButton(live, live::LiveFuncButtonTypeRecord);
    if (!tabTo(record)) return false;
    for (int i = 0; i < count; ++i) {
      const bool clip =
          waitUntil([&] {
            if (focus() == record() && record()->isEnabled() && !record()->isSelected() &&
                !live->isRecordLampShown())
              key(Qt::Key_Return);
            return live->isRecordLampShown();
          }) &&
          waitUntil([&] { return live->session().recordedLength() >= std::chrono::seconds(2); });
      if (!clip) return false;
      key(Qt::Key_Return);
      if (!waitUntil([&] { return !live->isRecordLampShown(); })) return false;
    }
    return true;
  }
  // The Messages tab's library of recorded clips, by keys: Ctrl+2 and its segment.
  std::shared_ptr<media_library::LocalVideoManagerViewController> openLibrary() {
    key(Qt::Key_2, Qt::ControlModifier);
    auto* messages = waitFor<events::AlarmLogManagerViewController>();
    auto* segments = window().findChild<ui::SegmentedControl*>();
    if (!messages || !tabTo([&] { return segments; })) return nullptr;
    key(Qt::Key_Right);
    return std::dynamic_pointer_cast<media_library::LocalVideoManagerViewController>(
        messages->localVMVC());
  }
  // The delete button of the library's first clip, while it shows.
  static std::function<QWidget*()> firstClipDelete(
      std::shared_ptr<media_library::LocalVideoManagerViewController> library) {
    return [library]() -> QWidget* {
      auto* cell = qobject_cast<media_library::LocalVideoCollectionViewCell*>(
          library->videoCollectionView()->cellForItem({0, 0}));
      return cell && cell->deleteButton()->isVisible() ? cell->deleteButton() : nullptr;
    };
  }
  // The garden gate lock's keys, from its row's settings button and the settings' keys row.
  lock_keys::KeysManagerController* openLockKeys() {
    if (!tabTo([&] { return row(kGardenGate)->settingButton(); })) return nullptr;
    key(Qt::Key_Return);
    auto* settings = waitFor<settings::SetViewController>();
    if (!settings || settings->deviceModel()->uuid != kGardenGate ||
        !tabTo([&] { return settings->cellAt(settings::SetViewController::RowLockKeys); }))
      return nullptr;
    key(Qt::Key_Return);
    return waitFor<lock_keys::KeysManagerController>();
  }
  // The Messages tab's event list, opened by its key; nullptr if it did not come.
  std::shared_ptr<events::EventList1ViewController> openMessages() {
    key(Qt::Key_2, Qt::ControlModifier);
    auto* messages = waitFor<events::AlarmLogManagerViewController>();
    return messages ? messages->eventListVC() : nullptr;
  }
  // The row of the first event with a snapshot, once `pictures` such events are listed and that
  // row shows.
  static std::optional<ui::IndexPath> firstSnapshot(
      const std::shared_ptr<events::EventList1ViewController>& events, int pictures = 1) {
    std::optional<ui::IndexPath> shot;
    const bool listed = platform::testing::waitUntil([&] {
      int seen = 0;
      for (const auto& event : events->model().allEvents()) {
        if (event->img.isEmpty() || !event->indexPath) continue;
        if (++seen == 1) shot = *event->indexPath;
      }
      return seen >= pictures && events->cellAt(*shot) != nullptr;
    });
    return listed ? shot : std::nullopt;
  }
  // The snapshot browser of the first event with a snapshot (once `pictures` such events are
  // listed), opened by keys from its row; its pages show and have the keys.
  media_library::QvPhotoBrowseViewController* openFirstSnapshot(
      const std::shared_ptr<events::EventList1ViewController>& events, int pictures = 1) {
    const std::optional<ui::IndexPath> shot = firstSnapshot(events, pictures);
    if (!shot || !tabTo([&] { return events->cellAt(*shot); })) return nullptr;
    key(Qt::Key_Return);
    auto* browser = waitFor<media_library::QvPhotoBrowseViewController>();
    auto* pages = browser ? browser->findChild<media_library::ShowEventImageView*>() : nullptr;
    return pages && waitUntil([&] { return pages->isShowing() && focus() == pages; }) ? browser
                                                                                      : nullptr;
  }
  // The front door's alarm settings, reached by keys from the device list.
  settings::SetAlarm1ViewController* openFrontDoorAlarm() {
    if (!tabTo([&] { return row(kFrontDoor)->settingButton(); })) return nullptr;
    key(Qt::Key_Return);
    auto* settings = waitFor<settings::SetViewController>();
    if (!settings ||
        !tabTo([&] { return settings->cellAt(settings::SetViewController::RowAlarm); }))
      return nullptr;
    key(Qt::Key_Return);
    return waitFor<settings::SetAlarm1ViewController>();
  }
  // The add-friend screen, reached by keys from the Me tab's friends row.
  friends::FriendAddViewController* openAddFriend() {
    key(Qt::Key_3, Qt::ControlModifier);
    auto* me = waitFor<profile::MyViewController>();
    if (!me || !tabTo([&] {
          return me->myTableView()->cellForRow({0, profile::MyViewController::Friends});
        }))
      return nullptr;
    key(Qt::Key_Return);
    auto* friendList = waitFor<friends::FriendManagerViewController>();
    if (!friendList || !tabTo([&] { return friendList->addFriendButton(); })) return nullptr;
    key(Qt::Key_Return);
    return waitFor<friends::FriendAddViewController>();
  }
  // The play button of the Messages tab's first event with a clip, looked up at each call as the
  // list makes its rows anew; nullptr while that row is not on screen.
  static std::function<ui::Button*()> firstClipPlay(
      std::shared_ptr<events::EventList1ViewController> events) {
    auto clip = std::make_shared<std::optional<ui::IndexPath>>();
    return [events, clip]() -> ui::Button* {
      for (const auto& event : events->model().allEvents()) {
        if (*clip) break;
        if (event->video_status && event->clipName() && event->indexPath) *clip = *event->indexPath;
      }
      auto* cell = *clip ? events->cellAt(**clip) : nullptr;
      return cell && cell->playButton()->isVisible() ? cell->playButton() : nullptr;
    };
  }
  // The player of the Messages tab's first event with a clip, by keys: its row's play button
  // downloads the clip, pressed again it plays it. The clip comes over the relay and P2P as the
  // live picture does: the same guard against a hang.
  events::PlayRecVideoViewController* playFirstClip(
      const std::shared_ptr<events::EventList1ViewController>& events) {
    const auto play = firstClipPlay(events);
    if (!tabTo(play)) return nullptr;
    key(Qt::Key_Return);
    if (!waitUntil([&] { return play() && play()->isSelected(); }, 60000) || !tabTo(play))
      return nullptr;
    key(Qt::Key_Return);
    auto* player = waitFor<events::PlayRecVideoViewController>();
    return player && waitUntil([&] { return player->playerStatus(); }) ? player : nullptr;
  }
  // The pop-up in front that holds the keys: a presented alert or an overlay with controls.
  ui::AlertController* alertInFront() {
    auto* alert = qobject_cast<ui::AlertController*>(ui::KeyboardNavigation::front(window()));
    return alert && alert->appearance() == ui::ViewController::Appearance::Appeared ? alert
                                                                                    : nullptr;
  }
  template <class Overlay>
  Overlay* overlayInFront() {
    auto* overlay = qobject_cast<Overlay*>(ui::KeyboardNavigation::front(window()));
    return overlay && overlay->isVisible() ? overlay : nullptr;
  }
  // The tip showing `text`, if one is up.
  bool tipShows(const QString& text) {
    for (QWidget* overlay : window().overlays()) {
      auto* tip = qobject_cast<TipsAlertView*>(overlay);
      if (tip && tip->isShow() && tip->tipsLabel()->text() == text) return true;
    }
    return false;
  }
  // Every stop of one Tab round from where the keys are.
  QList<QWidget*> tabRound() {
    QList<QWidget*> round;
    for (int i = 0; i < 60; ++i) {
      key(Qt::Key_Tab);
      if (round.contains(focus())) break;
      round.append(focus());
    }
    return round;
  }
  // Whether the ring shows on `w`'s left edge, half way down, as the window draws it.
  bool ringed(QWidget* w) {
    const QPoint at = w->mapTo(&window(), QPoint(1, w->height() / 2));
    return window().grab().toImage().pixelColor(at) == ui::Style::focusRing();
  }

  platform::CallScreenPanel* ringPanel() {
    for (QWidget* overlay : window().overlays()) {
      if (auto* panel = qobject_cast<platform::CallScreenPanel*>(overlay)) return panel;
    }
    return nullptr;
  }

  devsim::LocalWorld world;
  std::shared_ptr<platform::FakeUserNotifications> notifications =
      std::make_shared<platform::FakeUserNotifications>();
  std::unique_ptr<AppRoot> root;
};

}  // namespace app_testing
