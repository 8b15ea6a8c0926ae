/*
 * Tests the live view's button panel: which buttons a device gets, where they are placed for a
 * given count and height, and how taps, refreshes and clear-ups behave. Most cases build the panel
 * step by step and lay it out at once with refreshSubviews. Those that go through refreshUI get
 * their layout later from the main queue, so they drain it before looking at the items. Taps are
 * collected by the callback given to setupUI.
 */
#include "live/live_func_view.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <vector>

#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"

namespace live {
namespace {

using platform::testing::drainMainQueue;
using platform::testing::waitUntil;

devices::DeviceModelPtr funcDevice(const char* type, bool shared, bool intercom) {
  auto model = std::make_shared<devices::DeviceModel>();
  model->device = QString::fromLatin1(type);
  model->isShare = shared;
  model->isVideo_intercom = intercom;
  return model;
}

// A panel 375 points wide whose scroll view is `height` high, with its buttons' taps recorded.
struct Panel : ::testing::Test {
  // The panel is made 10 higher than asked because its scroll view is that much shorter. It has to
  // be shown before a tap, which needs the window's handle. An empty type list leaves a sized
  // panel for a later refreshUI to fill.
  void open(int height, QList<int> types) {
    panel.setupUI([this](ui::Button* button) { taps.push_back(button); });
    panel.resize(375, height + 10);
    panel.show();
    panel.setupItems(types);
    panel.refreshSubviews();
  }
  QList<QRect> frames() const {
    QList<QRect> out;
    for (QWidget* item : panel.items()) out << item->geometry();
    return out;
  }
  // A tap where a finger would land, found by the window as a real touch is.
  void tapAt(QWidget* target) {
    QWidget* top = panel.window();
    // The click goes to the window at the target's centre, so Qt's own hit test decides who gets
    // it. That is what lets a test see a disabled panel swallow a tap.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                      target->mapTo(top, target->rect().center()));
  }
  LiveFuncView panel;
  std::vector<ui::Button*> taps;
};

TEST_F(Panel, ShowsTheButtonsTheDeviceAndShareAllow) {
  struct Case {
    const char* type;
    bool shared;
    bool intercom;
    QList<int> types;
  };
  // Unshared, type 2 adds unlock (5) and types 3 and 4 lack transfer (4), whatever the intercom
  // flag says. Sharing removes transfer. Shared without intercom leaves only record and snapshot,
  // so even type 2 loses its unlock: {1, 2}.
  const Case cases[] = {
      {"1", false, false, {1, 2, 3, 4}}, {"2", false, false, {1, 2, 3, 4, 5}},
      {"3", false, false, {1, 2, 3}},    {"4", false, false, {1, 2, 3}},
      {"0", false, false, {1, 2, 3, 4}}, {"5", false, false, {1, 2, 3, 4}},
      {"2", true, true, {1, 2, 3, 5}},   {"2", true, false, {1, 2}},
      {"1", true, true, {1, 2, 3}},      {"1", true, false, {1, 2}},
      {"3", true, true, {1, 2, 3}},      {"4", true, false, {1, 2}},
      {"", false, true, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "type " << c.type << " shared " << c.shared << " intercom " << c.intercom);
    EXPECT_EQ(panel.updateDisplayBtnTypes(*funcDevice(c.type, c.shared, c.intercom)), c.types);
  }
}

TEST_F(Panel, DressesEachRecordFromItsType) {
  panel.setupItems({1, 2, 3, 4, 5});
  // The lists are in type order, so index i describes type i + 1.
  const QStringList images = {"Live_rec_n", "Live_tp_n", "intercom_n", "transfer_n", "lock_n"};
  const QStringList selected = {"Live_rec_s", "Live_tp_s", "intercom_h", "transfer_h", "lock_h"};
  const QStringList titles = {"RECORD", "SNAPSHOT", "TALK", "TRANSFER", "UNLOCK"};
  ASSERT_EQ(panel.dataSource().size(), 5);
  for (int i = 0; i < 5; ++i) {
    const LVBButtonModel& model = *panel.dataSource()[i];
    EXPECT_EQ(model.buttonType, static_cast<uint32_t>(i + 1));
    EXPECT_EQ(model.imageName, images[i]);
    EXPECT_EQ(model.selectedImageName, selected[i]);
    EXPECT_EQ(model.title, titles[i]);
    EXPECT_FALSE(model.selected);
  }
}

// Item frames for each count and height. The scroll view is 375 wide; a button is 92.5 high,
// so two rows need 185 and shrunk ones 154.2.
TEST(PanelLayout, PlacesTheItemsForTheirCountAndHeight) {
  struct Case {
    const char* name;
    int count;
    int height;
    QList<QRectF> frames;
    float btnHeight;  // after the layout
  };
  const float b = 92.5f;
  // The buttons take 185 of the 200, and the remaining 15 in three parts gives 5. Each row starts
  // that far below the top of its half, at 5 and at 105.
  const float g = (200 - 2 * b) / 3;  // the gap of two rows in 200
  // The height picks the arrangement. 200 holds two full rows, 170 lies between 154.2 and 185 so
  // its buttons shrink to 170 / 2 = 85, and 100 leaves one row, which goes on to a second page
  // when there are more than four. Three items stay in one row even at 200. A shorter second row
  // is centred or spread: three of 93.75 leave 93.75 over, so they start at about 46. Nine items
  // in two rows get no frames at all.
  const Case cases[] = {
      {"three in two rows' height fill it",
       3,
       200,
       {{0, 0, 125, 200}, {125, 0, 125, 200}, {250, 0, 125, 200}},
       b},
      {"four: the fourth in the middle column",
       4,
       200,
       {{0, g, 125, b}, {125, g, 125, b}, {250, g, 125, b}, {125, 100 + g, 125, b}},
       b},
      {"five: the second row in the outer columns",
       5,
       200,
       {{0, g, 125, b},
        {125, g, 125, b},
        {250, g, 125, b},
        {0, 100 + g, 125, b},
        {250, 100 + g, 125, b}},
       b},
      {"seven: three centred under four",
       7,
       200,
       {{0, g, 93.75, b},
        {93.75, g, 93.75, b},
        {187.5, g, 93.75, b},
        {281.25, g, 93.75, b},
        {46, 100 + g, 93.75, b},
        {139.75, 100 + g, 93.75, b},
        {233.5, 100 + g, 93.75, b}},
       b},
      {"five shrunk to half the height",
       5,
       170,
       {{0, 0, 125, 85},
        {125, 0, 125, 85},
        {250, 0, 125, 85},
        {0, 85, 125, 85},
        {250, 85, 125, 85}},
       85},
      {"four in one row",
       4,
       100,
       {{0, 0, 93.75, 100},
        {93.75, 0, 93.75, 100},
        {187.5, 0, 93.75, 100},
        {281.25, 0, 93.75, 100}},
       b},
      {"five on two pages, the second spread",
       5,
       100,
       {{0, 0, 125, 100},
        {125, 0, 125, 100},
        {250, 0, 125, 100},
        {375, 0, 187, 100},
        {562, 0, 187, 100}},
       b},
      {"seven on two pages of four",
       7,
       100,
       {{0, 0, 93.75, 100},
        {93.75, 0, 93.75, 100},
        {187.5, 0, 93.75, 100},
        {281.25, 0, 93.75, 100},
        {375, 0, 125, 100},
        {500, 0, 125, 100},
        {625, 0, 125, 100}},
       b},
      {"nine in two rows: none", 9, 200, {}, b},
      {"none in two rows", 0, 200, {}, b},
      {"none in one row", 0, 100, {}, b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveFuncView panel;
    panel.setupUI({});
    panel.resize(375, c.height + 10);
    panel.show();
    QList<int> types;
    // Types run from 1 to 5 and start again, so seven items are 1, 2, 3, 4, 5, 1, 2.
    for (int i = 0; i < c.count; ++i) types << (i % 5) + 1;
    panel.setupItems(types);
    panel.refreshSubviews();
    const QList<QWidget*> items = panel.items();
    // Fatal, because the loop below indexes the expected frames by item.
    ASSERT_EQ(items.size(), c.frames.size());
    for (int i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(i);
      const QRect got = items[i]->geometry();
      const QRectF& want = c.frames[i];
      // Widget geometry is in whole pixels while the expected frames have fractions such as 93.75,
      // hence the tolerance of 1.
      EXPECT_NEAR(got.x(), want.x(), 1);
      EXPECT_NEAR(got.y(), want.y(), 1);
      EXPECT_NEAR(got.width(), want.width(), 1);
      EXPECT_NEAR(got.height(), want.height(), 1);
      // The button is a square of the button height in the middle of its item.
      const ui::Button* button = panel.button(static_cast<int>(types[i]));
      ASSERT_NE(button, nullptr);
      // Looked up inside the item, since with repeated types panel.button() cannot tell the two
      // buttons of one type apart.
      const QWidget* own = items[i]->findChild<ui::Button*>();
      EXPECT_NEAR(own->width(), c.btnHeight, 1);
      EXPECT_NEAR(own->geometry().center().x(), items[i]->width() / 2.0, 1);
      EXPECT_NEAR(own->geometry().center().y(), items[i]->height() / 2.0, 1);
    }
    EXPECT_FLOAT_EQ(panel.btnHeight(), c.btnHeight);
  }
}

TEST_F(Panel, AShrunkButtonHeightStaysWhenResizedLater) {
  open(170, {1, 2, 3, 4, 5});
  EXPECT_FLOAT_EQ(panel.btnHeight(), 85);
  // The new height of 200 has room for buttons of 92.5, yet the 85 from the first layout is kept
  // and only the gap grows.
  panel.resize(375, 210);  // laid out again for the new size
  ASSERT_EQ(panel.items().size(), 5);
  EXPECT_EQ(panel.items()[0]->geometry(), QRect(0, 10, 125, 85));  // gap (200 - 170) / 3
}

TEST_F(Panel, TwoPagesShowTheSecondAndSlideBackToTheFirst) {
  open(100, {1, 2, 3, 4, 5});
  // Two pages of 375 make 750.
  EXPECT_EQ(panel.scrollView()->contentSize(), QSize(750, 100));
  QScrollBar* bar = panel.scrollView()->horizontalScrollBar();
  // The second page starts at 375, so a value above 300 means the slide has barely begun.
  EXPECT_GT(bar->value(), 300);  // the second page, at the start of the slide
  EXPECT_TRUE(waitUntil([&] { return bar->value() == 0; }));
}

TEST_F(Panel, ATapHandsTheTaggedButtonToTheCallback) {
  open(200, {1, 2, 3, 4});
  ui::Button* talk = panel.button(LiveFuncButtonTypeIntercom);
  ASSERT_NE(talk, nullptr);
  tapAt(talk);
  panel.clickBtn(LiveFuncButtonTypeRecord);
  // A type that has no button still reaches the callback, with null, so a callback must check what
  // it is given.
  panel.clickBtn(5);  // no unlock button here
  ASSERT_EQ(taps.size(), 3u);
  EXPECT_EQ(taps[0], talk);
  EXPECT_EQ(taps[0]->property("tag").toInt(), 3);
  EXPECT_EQ(taps[1], panel.button(1));
  EXPECT_EQ(taps[2], nullptr);
}

// setupUI is not called here, so there is no callback; neither the real tap nor clickBtn may try
// to call one.
TEST_F(Panel, WithoutACallbackATapDoesNothing) {
  panel.resize(375, 210);
  panel.show();
  panel.setupItems({1, 2});
  panel.refreshSubviews();
  ASSERT_NE(panel.button(2), nullptr);
  tapAt(panel.button(2));
  panel.clickBtn(2);
  EXPECT_TRUE(panel.btnClickBlock() == nullptr);
}

TEST_F(Panel, DisabledItIsDimmedAndTakesNoTouches) {
  open(200, {1, 2, 3, 4});
  panel.setUserInteractionEnabled(false);
  EXPECT_DOUBLE_EQ(panel.alpha(), 0.5);
  tapAt(panel.button(3));
  EXPECT_TRUE(taps.empty());
  panel.setUserInteractionEnabled(true);
  EXPECT_DOUBLE_EQ(panel.alpha(), 1.0);
  tapAt(panel.button(3));
  // One tap in all: the one made while disabled was dropped, not kept for later.
  EXPECT_EQ(taps.size(), 1u);
}

TEST_F(Panel, RefreshRebuildsForTheDeviceAndLaysOutOnce) {
  open(200, {});
  // Two refreshes before the first layout: the second device's buttons, each once.
  panel.refreshUI(funcDevice("2", false, false));
  // Type 2 would give five buttons and type 1 gives four. If the refreshes added up there would be
  // nine, and unlock (5) would still be found.
  panel.refreshUI(funcDevice("1", false, false));
  EXPECT_FALSE(panel.isClearup());
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(panel.dataSource().size(), 4);
  EXPECT_EQ(panel.items().size(), 4);
  EXPECT_EQ(panel.button(5), nullptr);
}

TEST_F(Panel, AClearUpBeforeTheLayoutLeavesItEmpty) {
  open(100, {});
  panel.refreshUI(funcDevice("2", false, false));
  // The layout queued by the refresh still runs after this, and must find nothing to place.
  panel.clearupUI();  // before the refresh's layout has run
  EXPECT_TRUE(panel.isClearup());
  ASSERT_TRUE(drainMainQueue());
  EXPECT_TRUE(panel.dataSource().isEmpty());
  EXPECT_TRUE(panel.items().isEmpty());
  panel.refreshUI(funcDevice("3", false, false));
  // A refresh takes the panel out of the cleared state, so the next layout fills it again.
  EXPECT_FALSE(panel.isClearup());
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(panel.items().size(), 3);
}

TEST_F(Panel, ACallbackMayClearThePanelFromItsOwnTap) {
  open(200, {1, 2, 3});
  // Replaces the callback that open() set; the count of one below shows that only this one runs.
  panel.setupUI([this](ui::Button* button) {
    taps.push_back(button);
    // The button's own click is still being handled here, so clearing must not destroy it on the
    // spot.
    panel.clearupUI();
  });
  tapAt(panel.button(2));
  ASSERT_TRUE(drainMainQueue());
  // Only the count is checked, as the recorded button may be gone by now.
  EXPECT_EQ(taps.size(), 1u);
  EXPECT_TRUE(panel.items().isEmpty());
}

TEST_F(Panel, ARefreshBeforeThePanelHasASizeWaitsForIt) {
  panel.setupUI({});
  panel.refreshUI(funcDevice("1", false, false));
  // The queued layout runs while the panel has no usable size and places nothing.
  ASSERT_TRUE(drainMainQueue());
  EXPECT_TRUE(panel.items().isEmpty());
  panel.resize(375, 210);
  panel.show();
  // The queue is not drained again: getting a size and being shown is enough to lay out the four
  // buttons.
  EXPECT_EQ(panel.items().size(), 4);
}

}  // namespace
}  // namespace live
