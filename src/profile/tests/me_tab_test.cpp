/*
 * Shows the Me tab's root inside the tabs and checks what it fetches, what its rows and header
 * open, and how a menu row is laid out. A change to the session that should count for the first
 * appearance has to come before showMe(). After that, reappear() brings about another appearance
 * by covering the root with an empty screen and uncovering it. Fetches are counted from the
 * requests the cloud has seen, which tells a kept record from one fetched again.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "friends/friend_manager_view_controller.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "profile/about_view_controller.h"
#include "profile/my_table_view_cell.h"
#include "profile/my_view_controller.h"
#include "profile/tests/profile_stage.h"
#include "profile/user_info1_view_controller.h"
#include "sharing/share_group_manager_view_controller.h"

namespace profile {
namespace {

using testing::ProfileStage;
using testing::waitUntil;

class MeTab : public ProfileStage {
 protected:
  // Without an argument the help factory is empty, which is enough for tests that do not open the
  // Help row.
  std::shared_ptr<MyViewController> showMe(MyViewController::Factory help = {}) {
    me = std::make_shared<MyViewController>(MyViewController::Factory(), std::move(help));
    showInTabs(me);
    return me;
  }
  QString shownName() const { return me->usernameLabel()->text(); }
  // Leaves the Me tab's root for a pushed screen and comes back.
  void reappear() {
    pushAndSettle(std::make_shared<ui::ViewController>());
    popAndSettle();
  }
  int userFetches() { return seen("GET", "/v1/api/user"); }

  std::shared_ptr<MyViewController> me;
};

TEST_F(MeTab, ShowsTheFetchedNameAndKeepsTheRecordWhileTheSessionIsTheSame) {
  showMe();
  ASSERT_TRUE(waitUntil([&] { return me->userInfoModel() != nullptr; }));
  EXPECT_EQ(shownName(), "demo");
  EXPECT_EQ(me->userInfoModel()->email, "demo@porchlight.test");
  reappear();
  reappear();
  // Three appearances and one request: the record from the first is used again by the other two.
  EXPECT_EQ(userFetches(), 1);
}

TEST_F(MeTab, ANameThatDiffersOnlyInCaseIsFetchedAgainOnEveryAppearance) {
  showMe();
  ASSERT_TRUE(waitUntil([&] { return me->userInfoModel() != nullptr; }));
  // Only the session's name changes, the token stays. The cloud goes on answering "demo", which
  // never equals "DEMO", so the record just fetched counts as another user's at the next
  // appearance.
  account::UserLoginModel::shareManager().setUsername("DEMO");
  // The first showing made request 1, so the two reappearances make requests 2 and 3.
  for (int expected : {2, 3}) {
    reappear();
    // The cloud may count a request before the screen has its reply, so the record is awaited too.
    ASSERT_TRUE(waitUntil([&] { return userFetches() == expected && me->userInfoModel(); }));
    EXPECT_EQ(me->userInfoModel()->username, "demo");
  }
}

TEST_F(MeTab, AfterAnotherUserSignsInTheirNameIsShown) {
  showMe();
  ASSERT_TRUE(waitUntil([&] { return shownName() == "demo" && me->userInfoModel(); }));
  addUser("walter");
  signInAs("walter");
  reappear();
  // The record can be null until the new reply arrives, so it is tested before its name is read.
  ASSERT_TRUE(
      waitUntil([&] { return me->userInfoModel() && me->userInfoModel()->username == "walter"; }));
  EXPECT_EQ(shownName(), "walter");
}

TEST_F(MeTab, WithoutATokenNothingIsFetchedAndTheSessionNameShows) {
  account::UserLoginModel::shareManager().setToken(QString());
  showMe();
  // Reloads the table with no record at hand; the name shown must then come from the session.
  me->myTableView()->reloadData();
  EXPECT_EQ(shownName(), "demo");
  EXPECT_EQ(userFetches(), 0);
  EXPECT_EQ(me->userInfoModel(), nullptr);
}

TEST_F(MeTab, TheMenuRowsAndTheTabBar) {
  int helpOpened = 0;
  showMe([&] {
    ++helpOpened;
    return std::make_shared<ui::ViewController>();
  });
  ASSERT_EQ(me->titleArr().size(), 5);
  EXPECT_FALSE(tabs->isTabBarHidden());
  auto* table = me->myTableView();
  // The Messages row stays in the list with no height. It cannot be seen, yet the rows after it
  // keep their places in the enum and in titleArr().
  EXPECT_EQ(table->rectForRow({0, MyViewController::Messages}).height(), 0);
  EXPECT_EQ(table->rectForRow({0, MyViewController::Help}).height(), 50);

  me->didSelectRow(table, {0, MyViewController::Friends});
  // A screen can be on top of the stack before its transition has ended. Waiting for Appeared
  // keeps the pop below from cutting into a running push.
  ASSERT_TRUE(waitUntil([&] {
    return dynamic_cast<friends::FriendManagerViewController*>(nav->topViewController()) &&
           nav->topViewController()->appearance() == ui::ViewController::Appearance::Appeared;
  }));
  EXPECT_TRUE(tabs->isTabBarHidden());
  popAndSettle();
  EXPECT_FALSE(tabs->isTabBarHidden());

  me->didSelectRow(table, {0, MyViewController::ShareGroups});
  ASSERT_TRUE(waitUntil([&] {
    return dynamic_cast<sharing::ShareGroupManagerViewController*>(nav->topViewController()) &&
           nav->topViewController()->appearance() == ui::ViewController::Appearance::Appeared;
  }));
  popAndSettle();

  me->didSelectRow(table, {0, MyViewController::Help});
  // One selection calls the factory once, and the screen it returns hides the tab bar like the
  // other pushed screens.
  EXPECT_EQ(helpOpened, 1);
  EXPECT_TRUE(tabs->isTabBarHidden());
  popAndSettle();

  me->didSelectRow(table, {0, MyViewController::About});
  auto* about = dynamic_cast<AboutViewController*>(nav->topViewController());
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->titleName(), me->titleArr()[MyViewController::About]);
  popAndSettle();

  // Called directly, since a row without height cannot be clicked. It switches to the tab at index
  // 1 and pushes nothing, so the stack still holds the root alone.
  me->didSelectRow(table, {0, MyViewController::Messages});
  EXPECT_EQ(tabs->selectedIndex(), 1);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(MeTab, TheHeaderOpensTheUserInformationWithTheRecordOrWithout) {
  // With no token there is no fetch, so the header is tapped while the record is null.
  account::UserLoginModel::shareManager().setToken(QString());
  showMe();
  ASSERT_TRUE(waitUntil([&] { return me->headerBand() != nullptr; }));
  // A real click tests that the band itself passes on the tap. The second half of the test calls
  // clickTap() directly.
  QTest::mouseClick(me->headerBand(), Qt::LeftButton, {}, QPoint(200, 60));
  ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 2; }));
  auto* info = dynamic_cast<UserInfo1ViewController*>(nav->topViewController());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->userInfoModel(), nullptr);
  popAndSettle();

  signInAs(devsim::CloudAccounts::kDemoUser);
  // The new token is noticed only when the root appears again, and that starts the fetch.
  reappear();
  ASSERT_TRUE(waitUntil([&] { return me->userInfoModel() != nullptr; }));
  me->clickTap();
  info = dynamic_cast<UserInfo1ViewController*>(nav->topViewController());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->userInfoModel(), me->userInfoModel());  // the same record, not a copy
}

TEST_F(MeTab, MenuRowLayout) {
  showMe();
  auto* cell = dynamic_cast<MyTableViewCell*>(me->myTableView()->cellForRow({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->iconImageView()->width(), 25);
  EXPECT_EQ(cell->nextImageView()->height(), 20);
  // Without an icon the column keeps its width and the title its place.
  const int titleX = cell->titleLabel()->x();
  cell->setIconImage(ui::Image());
  EXPECT_EQ(cell->titleLabel()->x(), titleX);
  EXPECT_EQ(cell->iconImageView()->width(), 25);
}

}  // namespace
}  // namespace profile
