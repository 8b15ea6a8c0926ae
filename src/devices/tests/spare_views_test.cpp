/*
 * Tests two views on their own, without the screens that would use them: a drop-down menu and a
 * device list cell. The menu is first measured without being shown, for its size and its arrow,
 * then shown over a window and closed by a pick and by a tap outside. The cell is given a picture
 * that can't load, then clicked. Both report to the same kind of recording delegate.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "devices/device_list_table_view_cell.h"
#include "devices/popover_menu_view.h"
#include "platform/testing/wait.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace devices {
namespace {

using platform::testing::waitUntil;
namespace mouse = platform::testing::window_mouse;

// One recorder serves both delegates. Every report is appended, so comparing the whole list checks
// the count and order of reports as well as their values.
struct Picks : PopoverMenuViewDelegate, DeviceListTableViewCellDelegate {
  std::vector<int> items;
  void didSelectedMenuItem(int index) override { items.push_back(index); }
  void clickSetButtonWihtIndex(int index) override { items.push_back(index); }
};

TEST(PopoverMenuView, MakesRoomForEveryTitleAndStopsGrowingDownAtFiveAndAHalfRows) {
  const QFontMetricsF metrics(ui::Style::systemFont(17));
  const qreal mid = metrics.horizontalAdvance("Add device");
  const qreal wide = metrics.horizontalAdvance("Share this device with a friend");
  // Makes sure this title needs more than the minimum width of 130 on the font in use; otherwise
  // its case could not be told from the minimum.
  ASSERT_GT(mid + 60, 130);
  // Width is the widest title plus 60, but at least 130. Height is 44 a row and half a row more:
  // 66 for one title, 110 for two. Seven titles would come to 330 but stop at 242, which is 5.5
  // rows.
  struct Case {
    std::vector<MenuTitleModel> titles;
    qreal w, h;
  } cases[] = {
      {{{"Add", ""}}, 130, 66},
      {{{"Add device", ""}}, mid + 60, 66},
      {{{"Add", ""}, {"Share this device with a friend", ""}}, wide + 60, 110},
      {std::vector<MenuTitleModel>(7, {"Scan", ""}), 130, 242},
  };
  for (const auto& c : cases) {
    PopoverMenuView menu(c.titles);
    EXPECT_DOUBLE_EQ(menu.menuW(), c.w);
    EXPECT_DOUBLE_EQ(menu.menuH(), c.h);
    // A widget's width is a whole number while the computed width may have a fraction, hence the
    // tolerance of 1.
    EXPECT_NEAR(menu.menuBackView()->width(), c.w, 1);
  }
}

// The arrow alone keeps the panel arrow's base and height at any menu width; only its tip moves
// to the middle of the base.
TEST(PopoverMenuView, TheArrowShapeStandsCentredOnThePanelArrowsBase) {
  const qreal wide =
      QFontMetricsF(ui::Style::systemFont(17)).horizontalAdvance("Share this device with a friend");
  struct Case {
    std::vector<MenuTitleModel> titles;
    qreal menuW;
  } cases[] = {
      {{{"Add", ""}}, 130},
      {{{"Add", ""}, {"Share this device with a friend", ""}}, wide + 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menuW);
    PopoverMenuView menu(c.titles);
    ASSERT_DOUBLE_EQ(menu.menuW(), c.menuW);
    const QPainterPath arrow = menu.getArrowShapeLayer();
    ASSERT_EQ(arrow.elementCount(), 4);  // base end, tip, other base end, closed
    // At a width of 130 the base runs from x = 87.5 to 120 and the tip stands at 103.75, halfway
    // between, 17.6 above the base.
    EXPECT_EQ(QPointF(arrow.elementAt(0)), QPointF(c.menuW - 42.5, 22.5));
    EXPECT_EQ(QPointF(arrow.elementAt(1)), QPointF(c.menuW - 26.25, 4.9));
    EXPECT_EQ(QPointF(arrow.elementAt(2)), QPointF(c.menuW - 10, 22.5));
    EXPECT_EQ(QPointF(arrow.elementAt(3)), QPointF(arrow.elementAt(0)));
  }
}

TEST(PopoverMenuView, AnEntryClosesTheMenuAndReportsItsPosition) {
  ui::Window window;
  window.makeKeyAndVisible();
  window.setRootViewController(std::make_shared<ui::ViewController>());
  auto picks = std::make_shared<Picks>();
  PopoverMenuView menu({{"Add device", "add_btn_w"}, {"Scan QR code", ""}});
  menu.setDelegate(picks);
  // Shown whole: the mask's fade-in has ended and the panel has dropped down all the way (what
  // clips it while it drops shows all of it).
  const auto shownWhole = [&] {
    const QWidget* panel = menu.menuBackView();
    return menu.maskBackView()->isVisible() && panel->parentWidget()->height() >= panel->height();
  };
  menu.showMenuView();
  EXPECT_TRUE(window.hasOverlay(&menu));
  ASSERT_TRUE(waitUntil(shownWhole, 5000));
  // The row comes first in the index, so {1, 0} is the second entry, and its pick is reported as
  // 1.
  ui::TableViewCell* second = menu.tableView()->cellForRow({1, 0});
  ASSERT_TRUE(second);
  mouse::click(second);
  EXPECT_EQ(picks->items, std::vector<int>{1});
  // The pick is checked right after the click, but the overlay may take a while to leave the
  // window, so its going is waited for.
  ASSERT_TRUE(waitUntil([&] { return !window.hasOverlay(&menu); }, 5000));

  // A tap outside the panel closes it without a pick.
  menu.showMenuView();
  ASSERT_TRUE(waitUntil(shownWhole, 5000));
  mouse::click(&window, QPoint(20, 400));
  ASSERT_TRUE(waitUntil([&] { return !window.hasOverlay(&menu); }, 5000));
  // Still the single pick from the first showing: the tap outside added nothing.
  EXPECT_EQ(picks->items, std::vector<int>{1});
}

TEST(DeviceListTableViewCell, TheSpinnerStopsWhenALoadEndsWithoutAPicture) {
  DeviceListTableViewCell cell;
  cell.resize(375, 80);
  cell.show();
  auto model = std::make_shared<DeviceModel>();
  model->uuid = "PLCAM000000000000001";
  model->name = "Living room";
  // A loopback address expected to refuse the connection, so the load fails without needing a
  // network.
  model->img = "https://127.0.0.1:1/nothing-listens-here.png";
  cell.refresUIWithModel(model, 4);
  // Read with no wait after the refresh: the spinner has to be turning by the time that call
  // returns.
  EXPECT_TRUE(cell.activityView()->isAnimating());
  EXPECT_EQ(cell.deviceNameLabel()->text(), "name:\nLiving room");
  EXPECT_EQ(cell.deviceUuidLabel()->text(), "uuid:\nPLCAM000000000000001");
  ASSERT_TRUE(waitUntil([&] { return !cell.activityView()->isAnimating(); }, 20000));

  auto picks = std::make_shared<Picks>();
  cell.setDelegate(picks);
  mouse::click(cell.setButton());
  mouse::click(cell.setArea(), QPoint(2, 2));
  // The 4 is the index given to the refresh above. A click on the button and one near the corner
  // of the area each report it once, though the delegate was set only after the refresh.
  EXPECT_EQ(picks->items, (std::vector<int>{4, 4}));
}

}  // namespace
}  // namespace devices
