/*
 * Drives the grid of live-view buttons from records to taps. A list of type numbers becomes button
 * records, the strip lays out one cell for each, and a mouse click on a cell's button goes through
 * the strip to its delegate. The tests then compare three places that must agree: what the
 * delegate was told, the record's selected flag and the button's own look. The last test uses a
 * cell without a strip.
 */
#include "live/live_view_button_control_view.h"

#include <gtest/gtest.h>

#include <QTest>
#include <tuple>
#include <vector>

#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace live {
namespace {

struct Recorder : LiveViewButtonControlViewDelegate {
  std::vector<std::tuple<uint32_t, bool, int>> taps;  // type, state, item
  void didSelectedItemWithType(uint32_t type, bool status, ui::IndexPath path) override {
    taps.emplace_back(type, status, path.row);
  }
};

// Keeps the order given, so in the fixture's strip item n holds type n + 1.
QList<LVBButtonModelPtr> records(const QList<uint32_t>& types) {
  QList<LVBButtonModelPtr> out;
  for (uint32_t type : types) out << LVBButtonModel::modelWithType(type);
  return out;
}

// A strip of the screen's width showing all five buttons, its taps recorded.
struct Strip : ::testing::Test {
  Strip() : strip(records({1, 2, 3, 4, 5})) {
    strip.setDelegate(recorder);
    strip.resize(375, 300);
    strip.show();
  }
  // The item must exist: the lookup gives nullptr beyond the last cell, and the result is used
  // unchecked.
  void tap(int item) {
    ui::Button* button = strip.cellForItemAtIndexPath({0, item})->button();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  LiveViewButtonControlView strip;
};

TEST_F(Strip, FillsRowsOfThree) {
  strip.updateLVBtnCtrlViewWithArray(records({1, 2, 3, 4}));
  ASSERT_EQ(strip.numberOfItemsInSection(0), 4);
  // A third of 375 is 125. A cell's 80 px are the 50 px button and the 30 px title, and the second
  // row starts at 20 + 80 + 10 = 110.
  const QRect cells[] = {
      {0, 20, 125, 80}, {125, 20, 125, 80}, {250, 20, 125, 80}, {0, 110, 125, 80}};
  for (int item = 0; item < 4; ++item) {
    SCOPED_TRACE(item);
    LVBCtrlCollectionViewCell* cell = strip.cellForItemAtIndexPath({0, item});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->geometry(), cells[item]);
    // Centred in the cell: (125 - 50) / 2 = 37.5, cut to 37.
    EXPECT_EQ(cell->button()->geometry(), QRect(37, 0, 50, 50));
    EXPECT_EQ(cell->titleLabel()->geometry(), QRect(0, 50, 125, 30));
    EXPECT_EQ(cell->titleLabel()->text(), strip.dataSource()[item]->title);
    EXPECT_EQ(cell->indexPath(), (ui::IndexPath{0, item}));
  }
  // Item 4 existed in the fixture's list of five, so this also shows that the update took the old
  // fifth cell away.
  EXPECT_EQ(strip.cellForItemAtIndexPath({0, 4}), nullptr);
}

TEST_F(Strip, AnEmptyListLeavesAnEmptyGrid) {
  strip.updateLVBtnCtrlViewWithArray({});
  EXPECT_EQ(strip.numberOfItemsInSection(0), 0);
  EXPECT_EQ(strip.cellForItemAtIndexPath({0, 0}), nullptr);
  // Old cells may still be on their way out when the update returns, so the queue runs before the
  // children are counted.
  EXPECT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(strip.collectionView()->findChildren<LVBCtrlCollectionViewCell*>().isEmpty());
}

TEST_F(Strip, ToggledButtonsReportTheirNewStateAndOthersTheirOwn) {
  struct Case {
    int item;
    uint32_t type;
    bool state;
  };
  // The steps build on each other in one strip. Record is tapped twice and goes on, then off;
  // unlock is tapped twice and stays off, so it is no toggle.
  const Case cases[] = {
      {0, LiveFuncButtonTypeRecord, true},    {0, LiveFuncButtonTypeRecord, false},
      {1, LiveFuncButtonTypeSnapshot, false}, {2, LiveFuncButtonTypeIntercom, true},
      {3, LiveFuncButtonTypeTransfer, false}, {4, LiveFuncButtonTypeUnlock, false},
      {4, LiveFuncButtonTypeUnlock, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Cleared before each tap, so that a size of 1 proves one report for one tap.
    recorder->taps.clear();
    tap(c.item);
    ASSERT_EQ(recorder->taps.size(), 1u);
    EXPECT_EQ(recorder->taps[0], std::make_tuple(c.type, c.state, c.item));
    EXPECT_EQ(strip.dataSource()[c.item]->selected, c.state);
    EXPECT_EQ(strip.cellForItemAtIndexPath({0, c.item})->button()->isSelected(), c.state);
  }
}

TEST_F(Strip, TapsWithoutAPlaceOrADelegateAreSafe) {
  strip.didClickButtonWithIndexPath(std::nullopt);
  // The five items are 0 to 4, so row 5 is the first place without a record.
  strip.didClickButtonWithIndexPath(ui::IndexPath{0, 5});
  // Must be checked before the reset below, which leaves the recorder pointer null.
  EXPECT_TRUE(recorder->taps.empty());
  recorder.reset();
  tap(0);  // the delegate is gone: the record still toggles
  EXPECT_TRUE(strip.dataSource()[0]->selected);
}

TEST(StripCell, AnEmptySlotShowsNothingAndASelectedRecordShowsSelected) {
  LVBCtrlCollectionViewCell cell;
  cell.resize(125, 80);
  EXPECT_EQ(cell.titleLabel()->text(), QStringLiteral("text"));
  cell.refreshUIWithModel(*LVBButtonModel::modelWithType(0));
  EXPECT_TRUE(cell.button()->isHidden());
  EXPECT_TRUE(cell.titleLabel()->isHidden());
  // The same cell is filled again, so the second refresh must undo the hiding as well as set title
  // and state.
  auto talk = LVBButtonModel::modelWithType(LiveFuncButtonTypeIntercom);
  talk->selected = true;
  cell.refreshUIWithModel(*talk);
  EXPECT_FALSE(cell.button()->isHidden());
  EXPECT_TRUE(cell.button()->isSelected());
  EXPECT_EQ(cell.titleLabel()->text(), QStringLiteral("TALK"));
}

}  // namespace
}  // namespace live
