#include "ui_foundation/select_mask_view.h"

#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/ui/animation.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "ui_foundation/select_mask_view_table_view_cell.h"

using platform::testing::waitUntil;

namespace {

struct Choices : SelectMaskViewDelegate {
  std::vector<qint64> picked;
  void didSelectedMenuItem(qint64 index) override { picked.push_back(index); }
};

// A host screen covered by a pop-up with the titles given.
class PopUp : public ::testing::Test {
 protected:
  void SetUp() override {
    window.makeKeyAndVisible();
    window.setRootViewController(host);
    make({"Save", "Share"});
  }
  void make(const QStringList& titles) {
    delete menu;
    menu = new SelectMaskView(titles, host.get());
    menu->setGeometry(host->rect());
    menu->setDelegate(choices);
  }
  void show() {
    menu->showMenuView();
    ui::finishAnimations(menu->tableView());
    ui::finishAnimations(menu->maskView());
  }
  // Taps the row's middle through the window.
  void tapRow(ui::IndexPath path) {
    const QRect row = menu->tableView()->rectForRow(path);
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      menu->tableView()->viewport()->mapTo(&window, row.center()));
  }
  bool hidden() {
    return waitUntil([&] { return !menu->isVisible(); }, 5000);
  }

  ui::Window window;
  std::shared_ptr<ui::ViewController> host = std::make_shared<ui::ViewController>();
  SelectMaskView* menu = nullptr;
  std::shared_ptr<Choices> choices = std::make_shared<Choices>();
};

TEST_F(PopUp, TheListIsFiftyAPerRowPlusTheGapAndRestsOnTheLowerEdge) {
  EXPECT_EQ(menu->tableViewH(), 160);
  EXPECT_FALSE(menu->isVisible()) << "hidden until shown";
  show();
  const QRect list = menu->tableView()->geometry();
  EXPECT_EQ(list, QRect(0, host->height() - 160, host->width(), 160));
  EXPECT_EQ(menu->tableView()->rectForRow({1, 0}).top(), 110) << "the cancel row below the gap";

  auto* cancel = static_cast<SelectMaskViewTableViewCell*>(menu->tableView()->cellForRow({1, 0}));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->title(), platform::Strings::get("ConfigViewLanguage12"));
  EXPECT_FALSE(cancel->isSeparated());
  auto* first = static_cast<SelectMaskViewTableViewCell*>(menu->tableView()->cellForRow({0, 0}));
  EXPECT_EQ(first->title(), "Save");
  EXPECT_TRUE(first->isSeparated());

  make({});
  EXPECT_EQ(menu->tableViewH(), 60);
}

TEST_F(PopUp, ATitleReportsItsIndexAndCancelOrTheMaskReportNone) {
  struct Case {
    const char* what;
    ui::IndexPath row;  // section 2: a tap on the mask instead
    std::vector<qint64> picked;
  };
  const Case cases[] = {
      {"first title", {0, 0}, {0}},
      {"second title", {0, 1}, {1}},
      {"cancel row", {1, 0}, {}},
      {"mask", {2, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    choices->picked.clear();
    show();
    if (c.row.section == 2) {
      QTest::mouseClick(&window, Qt::LeftButton, {}, host->mapTo(&window, QPoint(100, 100)));
    } else {
      tapRow(c.row);
    }
    EXPECT_TRUE(hidden());
    EXPECT_EQ(choices->picked, c.picked);
    EXPECT_FALSE(menu->isMenuShown());
  }
}

// A key pressed as the list rises is the list's: Enter right after the Menu key takes the first
// title, on a loaded machine too, where the rise can outlast a quick hand.
TEST_F(PopUp, TheFirstTitleHasTheKeysWhileTheListRises) {
  // Shown and hidden once: the list lies below its host, where it rises from, and the host has
  // the keys again.
  show();
  menu->hideMenuView();
  ui::finishAnimations(menu->tableView());
  ASSERT_TRUE(hidden());
  host->setFocus(Qt::OtherFocusReason);
  menu->showMenuView();
  ASSERT_GT(menu->tableView()->y(), host->height() - 160) << "the list is still rising";
  auto* first = menu->tableView()->cellForRow({0, 0});
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(window.focusWidget(), first);
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_TRUE(hidden());
  EXPECT_EQ(choices->picked, std::vector<qint64>{0});
}

TEST_F(PopUp, ATapOnTheGapStaysOnTheList) {
  show();
  const QRect list = menu->tableView()->geometry();
  QTest::mouseClick(&window, Qt::LeftButton, {},
                    host->mapTo(&window, QPoint(100, list.top() + 105)));
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(menu->isMenuShown()) << "no slide down began";
  EXPECT_TRUE(menu->isVisible());
  EXPECT_TRUE(choices->picked.empty());
}

TEST_F(PopUp, WithoutADelegateATitleOnlyHides) {
  menu->setDelegate({});
  show();
  tapRow({0, 0});
  EXPECT_TRUE(hidden());
  EXPECT_TRUE(choices->picked.empty());
}

TEST_F(PopUp, AShowDuringTheSlideDownWins) {
  show();
  const int rest = menu->tableView()->y();
  menu->hideMenuView();
  ASSERT_TRUE(waitUntil([&] { return menu->tableView()->y() > rest; }, 5000))
      << "the slide is under way";
  // The show takes the slide over: the slide's end runs now, and must leave the menu up.
  show();
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->tableView()->y(), host->height() - 160);
}

}  // namespace
