// Every alert and action sheet the app builds, as the screens catalogue brings each up through
// the app's own code: Escape presses its cancel and Enter its answer, each closing it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "platform/share_sheet.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/share_chooser.h"
#include "platform/ui/view_controller.h"
#include "screen_registry.h"
#include "ui_foundation/select_mask_view.h"
#include "ui_foundation/select_mask_view_table_view_cell.h"

namespace {

using platform::testing::waitUntil;

QString text(const char* key) { return platform::Strings::get(key); }

// The pop-up that holds the keys in `window`: an alert presented, an overlay with controls, a
// pop-up open inside its screen (a picker, a list of choices), or an action list risen over its
// screen.
QWidget* popUpIn(ui::Window& window) {
  QWidget* front = ui::KeyboardNavigation::front(window);
  if (auto* alert = qobject_cast<ui::AlertController*>(front))
    return alert->appearance() == ui::ViewController::Appearance::Appeared ? alert : nullptr;
  if (front && window.hasOverlay(front) && front->isVisible()) return front;
  if (front && !qobject_cast<ui::ViewController*>(front) && front->isVisible()) return front;
  for (auto* sheet : window.findChildren<SelectMaskView*>()) {
    if (sheet->isMenuShown() && sheet->isVisible()) return sheet;
  }
  return nullptr;
}

// What a press chose: a button's title, an action list's row, or nothing (the pop-up went
// without an answer, as a click beside a card closes it).
QString title(QWidget* control) {
  if (auto* button = qobject_cast<ui::Button*>(control)) return button->title();
  if (auto* row = qobject_cast<SelectMaskViewTableViewCell*>(control)) return row->title();
  return {};
}

// Brings the entry's pop-up up in a fresh stage, sends `key` and says what it chose; nullopt
// when no pop-up came up, or the key left it up.
std::optional<QString> answer(const screens::Entry& entry, Qt::Key key) {
  screens::Stage stage;
  entry.render(stage);
  stage.window().activateWindow();
  if (!QTest::qWaitForWindowActive(&stage.window())) return std::nullopt;
  QWidget* shown = nullptr;
  if (!waitUntil([&] { return (shown = popUpIn(stage.window())) != nullptr; })) {
    ADD_FAILURE() << "no pop-up came up";
    return std::nullopt;
  }
  QPointer<QWidget> popUp = shown;
  std::optional<QString> chose;
  for (auto* button : popUp->findChildren<QAbstractButton*>()) {
    QObject::connect(button, &QAbstractButton::clicked, [&chose, button] {
      if (!chose) chose = title(button);
    });
  }
  // Enter on a row of an action list is that row's tap.
  if (key == Qt::Key_Return) {
    if (QWidget* focus = QApplication::focusWidget(); focus && popUp->isAncestorOf(focus)) {
      if (qobject_cast<SelectMaskViewTableViewCell*>(focus)) chose = title(focus);
    }
  }
  QTest::keyClick(stage.window().windowHandle(), key);
  // Gone, or no longer in front: on a loaded machine an alert can have faded out and been
  // deleted before the first look.
  if (!waitUntil([&] { return !popUp || popUpIn(stage.window()) != popUp; })) {
    ADD_FAILURE() << "the pop-up stayed up";
    return std::nullopt;
  }
  return chose.value_or(QString());
}

QString firstShareTarget() {
  return ui::shareActivityTitle(platform::ShareSheet::shared().activities().value(0));
}

TEST(PopUpKeys, EveryAlertAndActionSheetTakesEscapeAsItsCancelAndEnterAsItsAnswer) {
  // The catalogue's entry, what Escape presses and what Enter presses ("": the pop-up goes
  // without an answer).
  const struct {
    const char* entry;
    QString escape;
    QString enter;
  } cases[] = {
      {"shell_push_alarm_alert", text("ConfigViewLanguage12"), text("DeviceViewLanguage5")},
      {"shell_push_tip_alert", text("ConfigViewLanguage31"), text("ConfigViewLanguage31")},
      {"shell_push_hand_over_alert", text("ConfigViewLanguage12"), text("TransferViewLanguage10")},
      {"shell_push_door_lock_launch_alert", text("ConfigViewLanguage31"),
       text("ConfigViewLanguage31")},
      {"shell_friend_request_alert", text("BaseVCLanguage1"), text("BaseVCLanguage2")},
      {"settings_root_shared_leave", text("ConfigViewLanguage12"), text("ConfigViewLanguage1")},
      {"sharing_window_picking", text("ConfigViewLanguage12"), text("ConfigViewLanguage1")},
      {"sharing_groups_rename", text("ConfigViewLanguage12"), text("ConfigViewLanguage1")},
      {"friends_list_accept_alert", QString(), text("FriendManagerViewLanguage16")},
      {"lock_keys_add_popup", text("ConfigViewLanguage12"), text("ConfigViewLanguage1")},
      {"lock_keys_rename_offer", text("ConfigViewLanguage12"), text("KeyManagerViewLanguage8")},
      {"media_library_delete_prompt", text("LocalVideoViewLanguage5"),
       text("LocalVideoViewLanguage4")},
      {"media_library_access_prompt", text("PhotosAccessLanguage3"), text("PhotosAccessLanguage4")},
      {"media_library_browser_share_choice", text("ActionTitleCancel"), firstShareTarget()},
      {"events_player_share_choice", text("ActionTitleCancel"), firstShareTarget()},
      {"events_player_menu", QString(), text("HistoryViewLanguage40")},
      {"events_player_unplayable", text("ConfigViewLanguage31"), text("ConfigViewLanguage31")},
      {"events_file_error", QString(), QString()},
      {"onboarding_qr_scanner_camera_denied", text("ConfigViewLanguage31"),
       text("ConfigViewLanguage31")},
      {"onboarding_qr_scanner_no_camera", text("ConfigViewLanguage31"),
       text("ConfigViewLanguage31")},
      {"onboarding_qr_scanner_camera_busy", text("ConfigViewLanguage31"),
       text("ConfigViewLanguage31")},
      {"onboarding_station_no_password", text("ConfigViewLanguage18"),
       text("ConfigViewLanguage17")},
      {"onboarding_soft_ap_join_hotspot", text("ActionTitleCancel"), text("ActionTitleSettings")},
      {"onboarding_net_config_no_password", text("setVCLanguage14"), text("ConfigViewLanguage1")},
      {"onboarding_net_config_found", text("ConfigViewLanguage31"), text("ConfigViewLanguage31")},
      {"onboarding_ble_step2_bluetooth_off", text("SetgingViewLanguage13"),
       text("SetgingViewLanguage1")},
      {"onboarding_ble_step3_no_password", text("ConfigViewLanguage18"),
       text("ConfigViewLanguage17")},
      {"onboarding_ble_step3_success", text("ConfigViewLanguage31"), text("ConfigViewLanguage31")},
      {"settings_alarm_picker", text("ConfigViewLanguage12"), text("ConfigViewLanguage1")},
      {"live_bars_resolution_open", QString(), text("LiveViewLanguage31")},
  };
  const auto& catalogue = screens::registry();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto entry = std::find_if(catalogue.begin(), catalogue.end(),
                                    [&](const screens::Entry& e) { return e.name == c.entry; });
    ASSERT_NE(entry, catalogue.end()) << "not in the catalogue";
    EXPECT_EQ(answer(*entry, Qt::Key_Escape), c.escape) << "Escape";
    EXPECT_EQ(answer(*entry, Qt::Key_Return), c.enter) << "Enter";
  }
}

}  // namespace
