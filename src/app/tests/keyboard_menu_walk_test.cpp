// Menus and pop-ups by keys as the X display sends them: the Menu key comes as a context menu
// event and then as a key, Shift+F10 as a key alone.
#include <QProcess>

#include "app_at_keyboard.h"
#include "media_library/show_event_image_view.h"
#include "onboarding/sel_table_view_cell.h"
#include "settings/data_picker_view.h"
#include "settings/device_name_view_controller.h"
#include "settings/set_alarm1_view_controller.h"
#include "ui_foundation/select_mask_view.h"

namespace app_testing {
namespace {

using platform::testing::waitUntil;

// `keys` pressed on the display (xdotool's names: "Menu", "shift+F10"), to the window with the
// X input focus.
void pressOnDisplay(const char* keys) {
  ASSERT_EQ(QProcess::execute("xdotool", {"key", QString::fromLatin1(keys)}), 0);
}

// Whether `menu` is up with its first entry holding the keys.
bool upOnItsFirstEntry(SelectMaskView* menu) {
  auto* first = menu->tableView()->cellForRow({0, 0});
  return menu->isMenuShown() && first && first->hasFocus();
}

using KeyboardMenus = AppAtKeyboard;

// The share and save menu rises over the snapshot browser and the clip player, as soon as each
// shows, for the Menu key and Shift+F10; its first entry has the keys, and Escape closes the menu
// alone.
TEST_F(KeyboardMenus, RaiseTheShareMenuOverTheSnapshotBrowserAndTheClipPlayer) {
  signIn();
  auto events = openMessages();
  ASSERT_TRUE(events);
  auto* browser = openFirstSnapshot(events);
  ASSERT_TRUE(browser);
  auto* pages = browser->findChild<media_library::ShowEventImageView*>();
  SelectMaskView* menu = pages->selectMaskView();
  for (const char* keys : {"Menu", "shift+F10"}) {
    SCOPED_TRACE(keys);
    pressOnDisplay(keys);
    ASSERT_TRUE(waitUntil([&] { return upOnItsFirstEntry(menu); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return menu->isHidden(); }));
    EXPECT_EQ(inFront<media_library::QvPhotoBrowseViewController>(), browser);
    EXPECT_TRUE(pages->isShowing());
    EXPECT_EQ(focus(), pages);
  }
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<events::AlarmLogManagerViewController>());

  auto* player = playFirstClip(events);
  ASSERT_TRUE(player);
  menu = player->selectMaskView();
  for (const char* keys : {"Menu", "shift+F10"}) {
    SCOPED_TRACE(keys);
    pressOnDisplay(keys);
    ASSERT_TRUE(waitUntil([&] { return upOnItsFirstEntry(menu); }))
        << "the keys are with " << qPrintable(describe(focus()));
    // The row has the keys as the menu starts to rise; its ring shows in full once risen.
    EXPECT_TRUE(waitUntil([&] { return ringed(menu->tableView()->cellForRow({0, 0})); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return menu->isHidden(); }));
    EXPECT_EQ(inFront<events::PlayRecVideoViewController>(), player) << "Escape left the player";
  }
  // Paused, its bars stay: the Menu key on the back button raises the menu as well.
  ASSERT_TRUE(
      tabTo([&] { return player->playButton()->isVisible() ? player->playButton() : nullptr; }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !player->playerStatus(); }));
  ASSERT_TRUE(tabTo([&] { return player->navigationItem()->leftBarButtonItem(); }));
  pressOnDisplay("Menu");
  EXPECT_TRUE(waitUntil([&] { return menu->isMenuShown(); }));
}

// A device row's menu, opened by the Menu key, has its first entry chosen: Enter takes it.
TEST_F(KeyboardMenus, OpenOnTheirFirstEntry) {
  signIn();
  ASSERT_TRUE(tabTo([&] { return row(kFrontDoor); }));
  auto rowMenu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
  pressOnDisplay("Menu");
  ASSERT_TRUE(waitUntil([&] { return rowMenu() && rowMenu()->isVisible(); }));
  ASSERT_FALSE(rowMenu()->actions().isEmpty());
  EXPECT_EQ(rowMenu()->activeAction(), rowMenu()->actions().constFirst());
  key(Qt::Key_Return);
  auto* live = livePicture();
  ASSERT_TRUE(live);
}

using KeyboardForms = AppAtKeyboard;

// The alarm's time picker holds the keys: Tab stays in it, Escape closes it alone and Enter
// confirms it, and the keys go back to the field that opened it. Enter in a device's name saves
// it; the device chooser's ring lies round its card, and Escape from it gives the keys back to
// the "+" that opened it.
TEST_F(KeyboardForms, TheAlarmPickerHoldsTheKeysEnterSavesANameAndTheChoosersRingFitsItsCard) {
  signIn();
  auto* alarm = openFrontDoorAlarm();
  ASSERT_TRUE(alarm);
  QWidget* from = alarm->timeButton(settings::SetAlarm1ViewController::kStartTag);
  settings::DataPickerView* picker = alarm->pickView();
  for (const Qt::Key answer : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(answer == Qt::Key_Escape ? "Escape" : "Enter");
    ASSERT_TRUE(tabTo([&] { return from; }));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible() && !alarm->pickerAnimating(); }));
    EXPECT_TRUE(focus() && picker->isAncestorOf(focus()))
        << "the keys stayed with " << qPrintable(describe(focus()));
    for (QWidget* stop : tabRound())
      EXPECT_TRUE(stop && picker->isAncestorOf(stop))
          << "Tab left the picker for " << qPrintable(describe(stop));
    key(answer);
    ASSERT_TRUE(waitUntil([&] { return picker->isHidden(); }));
    EXPECT_EQ(inFront<settings::SetAlarm1ViewController>(), alarm) << "the key left the screen";
    EXPECT_TRUE(waitUntil([&] { return focus() == from; }))
        << "the keys fell to " << qPrintable(describe(focus()));
  }
  key(Qt::Key_Escape);
  auto* settings = waitFor<settings::SetViewController>();
  ASSERT_TRUE(settings);

  // The name: typed over, Enter saves it and goes back.
  ASSERT_TRUE(tabTo([&] { return settings->cellAt(settings::SetViewController::RowName); }));
  key(Qt::Key_Return);
  auto* name = waitFor<settings::DeviceNameViewController>();
  ASSERT_TRUE(name);
  ASSERT_TRUE(waitUntil([&] { return focus() == name->nameTF(); }));
  type("Porch");
  key(Qt::Key_Return);
  ASSERT_EQ(waitFor<settings::SetViewController>(), settings) << "Enter saved nothing";
  EXPECT_EQ(settings->deviceModel()->name, "Porch");
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // The device chooser.
  QWidget* add = list()->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(tabTo([&] { return add; }));
  key(Qt::Key_Return);
  auto* chooser = waitFor<onboarding::SelectDeviceViewController>();
  ASSERT_TRUE(chooser);
  // Each kind's card has its ring round the card, not round the row that holds it.
  const auto card = [&]() -> onboarding::SelTableViewCell* {
    return qobject_cast<onboarding::SelTableViewCell*>(chooser->selTableView()->cellForRow({1, 0}));
  };
  ASSERT_TRUE(tabTo(card));
  const QImage seen = window().grab().toImage();
  const auto at = [&](QWidget* w, int x) {
    return seen.pixelColor(w->mapTo(&window(), QPoint(x, w->height() / 2)));
  };
  EXPECT_EQ(at(card()->backView(), 1), ui::Style::focusRing());
  EXPECT_NE(at(card(), 1), ui::Style::focusRing()) << "the ring is wider than the card";
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());
  EXPECT_TRUE(waitUntil([&] { return focus() == add; }))
      << "the keys fell to " << qPrintable(describe(focus()));
}

}  // namespace
}  // namespace app_testing
