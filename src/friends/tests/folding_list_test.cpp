/*
 * Tests the folding list at two levels, and the add-friend form's typing. The scroll rule is
 * checked as a plain function with positions given by hand; the screen is then run in a real
 * window, so its flags, row heights and offsets come from an actual table.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "friends/add_friend_view_controller.h"
#include "friends/friend_view_controller.h"
#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace friends {
namespace {

using platform::testing::waitUntil;

TEST(FoldingList, TheFourScrollDecisions) {
  struct Case {
    bool open;
    std::optional<int> firstRowY;
    int offsetY;
    bool scrolls;
  };
  const Case cases[] = {
      {true, 100, 100, true},          // first row less than 44 below the top
      {true, 144, 100, false},         // exactly 44 below: stays
      {true, std::nullopt, 0, true},   // open, first row off screen
      {false, std::nullopt, 0, true},  // shut, first row off screen
      {false, 100, 100, false},        // shut, first row on screen
  };
  for (const auto& c : cases) EXPECT_EQ(foldingScrolls(c.open, c.firstRowY, c.offsetY), c.scrolls);
}

// Puts the list in a navigation controller and a shown window, since the table is made only when
// the view loads. A counter replaces the random source, which makes the row counts predictable.
class FoldingScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    uint32_t next = 0;
    screen = std::make_shared<FriendViewController>([next]() mutable { return next++; });
    screen->setTitleName("Folding");
    window.setRootViewController(std::make_shared<ui::NavigationController>(screen));
    window.show();
    ASSERT_TRUE(waitUntil([&] { return screen->isViewLoaded(); }));
  }
  ui::Window window;
  std::shared_ptr<FriendViewController> screen;
};

TEST_F(FoldingScreen, SectionsStartShutAndOpenByTheirHeaderTags) {
  const auto& nodes = screen->friendDataSource();
  ASSERT_EQ(nodes.size(), 20u);
  for (size_t i = 0; i < nodes.size(); ++i) {
    // The counter gives section 0 three rows, section 6 nine and section 7 three again.
    EXPECT_EQ(nodes[i].numberLines, int(i % 7 + 3));
    EXPECT_FALSE(nodes[i].flag);
  }
  ui::TableView* table = screen->friendTableView();
  EXPECT_EQ(table->rectForRow({0, 0}).height(), 0);
  auto* header = screen->viewForHeader(table, 2);
  auto* button = header->findChild<ui::Button*>();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->property("tag").toInt(), 3);
  EXPECT_EQ(button->title(), "section:2");
  // Made by a direct call rather than for the table, so the test deletes it.
  delete header;

  // Section 0's first row is on screen: opening it does not scroll.
  screen->clickTitileButton(1);
  EXPECT_TRUE(screen->friendDataSource()[0].flag);
  EXPECT_EQ(table->rectForRow({0, 0}).height(), 44);
  EXPECT_EQ(table->contentOffset().y(), 0);
  // Section 19 is far below: opening it scrolls 88 further.
  const int before = table->contentOffset().y();
  // The headers of sections 0 to 18 and section 0's three open rows put 22 x 44 = 968 points above
  // this section. Its first row has no cell, which is the case that scrolls on opening; the move
  // is animated, hence the wait.
  screen->clickTitileButton(20);
  ASSERT_TRUE(waitUntil([&] { return table->contentOffset().y() == before + 88; }));
}

TEST(AddFriendForm, TheIdFieldTakesDigitsOnly) {
  auto form = std::make_shared<AddFriendViewController>();
  ui::Window window;
  window.setRootViewController(form);
  window.show();
  ASSERT_TRUE(waitUntil([&] { return form->isViewLoaded(); }));
  form->idTF()->setFocus();
  // The letter and the dash are dropped while the digits around them are kept, and the name field
  // below takes letters and a space unchanged.
  QTest::keyClicks(form->idTF(), "12a3-4");
  EXPECT_EQ(form->idTF()->text(), "1234");
  form->nameTF()->setFocus();
  QTest::keyClicks(form->nameTF(), "ann 1");
  EXPECT_EQ(form->nameTF()->text(), "ann 1");
  form->clickAddButton();
  EXPECT_EQ(form->nameTF()->text(), "ann 1");
}

}  // namespace
}  // namespace friends
