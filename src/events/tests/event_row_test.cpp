/*
 * Fills a history row with events and checks what it then shows: its icon, its progress ring and
 * play button, and its snapshot as a tap target. Icon and tap results are polled with waitUntil,
 * since they may come after the call that causes them has returned.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "events/event_list_table_view_cell.h"
#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "ui_foundation/circle_progress_view.h"

namespace events {
namespace {

using platform::testing::waitUntil;

DeviceEventModelPtr event(devices::DeviceEventType type) {
  auto e = std::make_shared<DeviceEventModel>();
  e->type = type;
  e->uid = "PLNOTINREGISTRY00001";
  e->timestamp = 1797066300;
  return e;
}

TEST(EventRow, AScaledIconForAnEarlierFillNeverLandsOnTheRow) {
  EventListTableViewCell row(215);
  row.refreshUIWithModel(event(devices::DeviceEventType::DoorLock));
  row.refreshUIWithModel(
      event(devices::DeviceEventType::LowBattery));  // reused for a battery event before the icon
                                                     // is scaled
  EXPECT_FALSE(waitUntil([&] { return !row.originalImage().isNull(); }, 1000));
  // The wait above runs out without an image. This fill shows that a door lock row does get one,
  // so the wait ended empty because the earlier icon was dropped, not because none is ever made.
  row.refreshUIWithModel(event(devices::DeviceEventType::DoorLock));
  ASSERT_TRUE(waitUntil([&] { return !row.originalImage().isNull(); }));
  EXPECT_EQ(row.originalImage().size(), ui::Image::named("lock_ic").toImage().size());
}

TEST(EventRow, RingAndPlayButtonFollowTheProgress) {
  EventListTableViewCell row(215);
  struct Case {
    double progress;
    bool hidden;
    bool ringShown, playShown, playSelected;
  };
  // With hidden set, the play button replaces the ring and is selected at 1.0 but not at 0.999.
  // One row runs all cases, so each must undo the state of the one before.
  const Case cases[] = {{1.0, true, false, true, true},
                        {0.999, true, false, true, false},
                        {1.0, false, true, false, false},
                        {0.37, false, true, false, false}};
  for (const auto& c : cases) {
    row.updateProgressViewWithProgress(c.progress, c.hidden);
    // isHidden reads the explicit hide state; isVisible would be false throughout, as this row is
    // never shown.
    EXPECT_EQ(!row.progressView()->isHidden(), c.ringShown) << c.progress << c.hidden;
    EXPECT_EQ(!row.playButton()->isHidden(), c.playShown) << c.progress << c.hidden;
    EXPECT_EQ(row.playButton()->isSelected(), c.playSelected) << c.progress << c.hidden;
  }
}

// The click lands where the user sees the snapshot: the row's own picture, shown in a window.
TEST(EventRow, ATapOnTheSnapshotReachesTheDelegate) {
  struct Taps : EventListTableViewCellDelegate {
    int count = 0;
    void clickThumpImageView(const QImage&, const QRect&, int64_t,
                             std::optional<ui::IndexPath>) override {
      ++count;
    }
  };
  auto taps = std::make_shared<Taps>();
  EventListTableViewCell row(215);
  row.setDelegate(taps);
  row.refreshUIWithModel(event(devices::DeviceEventType::DoorLock));
  row.resize(375, 215);
  row.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
  const QPoint centre = row.thumpImageView()->mapTo(&row, row.thumpImageView()->rect().center());
  // The click goes to the native window, which exists only once the row is shown, and Qt passes it
  // to the widget under that point; anything covering the picture's centre would take it.
  QTest::mouseClick(row.windowHandle(), Qt::LeftButton, {}, centre);
  EXPECT_TRUE(waitUntil([&] { return taps->count == 1; }));
}

}  // namespace
}  // namespace events
