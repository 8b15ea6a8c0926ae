// The controls a mouse drags or holds, by keys: the alarm delay's slider and a clip's seek
// slider step with the arrows and Page Up and Down; the snapshot browser turns a page for Left
// and Right (Page Up, Page Down) and counts it; Tab brings back the clip player's bars gone from
// over the picture.
#include "app_at_keyboard.h"
#include "media_library/show_event_image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "settings/set_alarm1_view_controller.h"

namespace app_testing {
namespace {

using platform::testing::waitUntil;

using KeyboardReach = AppAtKeyboard;

TEST_F(KeyboardReach, SlidersStepAndTheSnapshotBrowserTurnsPages) {
  signIn();

  // The alarm delay: a stop with its ring; each arrow one second, Page Up and Down five.
  auto* alarm = openFrontDoorAlarm();
  ASSERT_TRUE(alarm);
  ASSERT_TRUE(tabTo([&] { return alarm->slider(); }));
  const QImage ringShot = window().grab().toImage();
  const QPoint ringAt = alarm->slider()->mapTo(&window(), QPoint(alarm->slider()->width() / 2, 1));
  EXPECT_EQ(ringShot.pixelColor(ringAt), ui::Style::focusRing());
  key(Qt::Key_Home);
  EXPECT_EQ(alarm->slider()->value(), 0);
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  EXPECT_EQ(alarm->slider()->value(), 2);
  EXPECT_EQ(alarm->delayLabel()->text(), "49");
  key(Qt::Key_PageUp);
  EXPECT_EQ(alarm->slider()->value(), 7);
  key(Qt::Key_Left);
  EXPECT_EQ(alarm->slider()->value(), 6);
  key(Qt::Key_End);
  EXPECT_EQ(alarm->slider()->value(), 50);
  EXPECT_EQ(alarm->delayLabel()->text(), "1");
  EXPECT_EQ(focus(), alarm->slider());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<settings::SetViewController>());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // The snapshot browser from an event row: one stop; Left and Right turn a page each
  // and the counter follows.
  auto events = openMessages();
  ASSERT_TRUE(events);
  auto* browser = openFirstSnapshot(events, 3);
  ASSERT_TRUE(browser);
  auto* pages = browser->findChild<media_library::ShowEventImageView*>();
  const auto start = pages->selectedIndex();
  const auto counter = [&] { return pages->countLabel()->text().section('/', 0, 0).toLongLong(); };
  EXPECT_EQ(counter(), start + 1);
  key(Qt::Key_Right);
  EXPECT_EQ(pages->selectedIndex(), start + 1);
  EXPECT_EQ(counter(), start + 2);
  key(Qt::Key_PageDown);
  EXPECT_EQ(pages->selectedIndex(), start + 2);
  key(Qt::Key_Left);
  EXPECT_EQ(pages->selectedIndex(), start + 1);
  EXPECT_EQ(counter(), start + 2);
  // Tab stays on the browser, its one stop, and turns no page.
  key(Qt::Key_Tab);
  EXPECT_EQ(focus(), pages);
  EXPECT_EQ(pages->selectedIndex(), start + 1);
  key(Qt::Key_Left);
  EXPECT_EQ(pages->selectedIndex(), start);
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<events::AlarmLogManagerViewController>());

  // A clip in the player: the menu keys, and the seek slider by keys while it is paused.
  auto* player = playFirstClip(events);
  ASSERT_TRUE(player);
  ASSERT_TRUE(
      tabTo([&] { return player->playButton()->isVisible() ? player->playButton() : nullptr; }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !player->playerStatus(); }));
  ASSERT_TRUE(tabTo([&] { return player->progressSlider(); }));
  key(Qt::Key_Home);
  EXPECT_EQ(player->progressSlider()->value(), 0);
  key(Qt::Key_Right);
  EXPECT_EQ(player->progressSlider()->value(), 1);
  EXPECT_EQ(player->currentLabel()->text(), "00:01");
  key(Qt::Key_End);
  EXPECT_EQ(player->progressSlider()->value(), player->progressSlider()->maximumValue());
  EXPECT_FALSE(player->playerStatus());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<events::AlarmLogManagerViewController>());
}

}  // namespace
}  // namespace app_testing
