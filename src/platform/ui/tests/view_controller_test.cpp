/*
 * Checks how screens appear, disappear and are released as navigation stacks, modals and tabs
 * change. The screens write their hooks to one shared log, where "A+will" and "A+did" mark A
 * appearing and "A-will" and "A-did" mark it leaving. A test makes one change, drains the log and
 * compares the order; the log must be drained before the next change, or entries of both would
 * mix. The lifetime tests count live view controllers instead, and wait because screens are let go
 * through the main queue.
 */
#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING

#include <QTest>

#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "screen_log.h"

using platform::testing::waitUntil;
using ui::testing::LoggingScreen;

namespace {

class Appearance : public ::testing::Test {
 protected:
  void SetUp() override { window.makeKeyAndVisible(); }

  std::shared_ptr<LoggingScreen> screen(const QString& name) {
    return std::make_shared<LoggingScreen>(name, log);
  }
  // Runs the loop until the hooks of a transition have all run.
  QStringList drain(int expected) {
    // The result of the wait is ignored on purpose of the comparison that follows: after a timeout
    // the caller gets the shorter list, and its EXPECT shows which hooks are absent. Clearing the
    // log lets the next change start from an empty one.
    waitUntil([&] { return log->size() >= expected; }, 5000);
    QStringList out = *log;
    log->clear();
    return out;
  }

  // Shared with the screens, so one that is released late still has a list to write to.
  std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
  ui::Window window;
};

TEST_F(Appearance, PushAndPopRunTheHooksInThePlatformsOrder) {
  auto nav = std::make_shared<ui::NavigationController>(screen("A"));
  window.setRootViewController(nav);
  EXPECT_EQ(drain(2), QStringList({"A+will", "A+did"}));

  // Animation may change when the hooks run, but not their order: both passes expect the same
  // lists.
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated);
    nav->pushViewController(screen("B"), animated);
    EXPECT_EQ(drain(4), QStringList({"A-will", "B+will", "A-did", "B+did"}));
    nav->popViewController(animated);
    EXPECT_EQ(drain(4), QStringList({"B-will", "A+will", "B-did", "A+did"}));
  }
}

TEST_F(Appearance, PopToRootAndPopToAScreenOnlyTouchTheTopAndTheTarget) {
  auto root = screen("A");
  auto b = screen("B");
  auto nav = std::make_shared<ui::NavigationController>(root);
  window.setRootViewController(nav);
  nav->pushViewController(b, false);
  nav->pushViewController(screen("C"), false);
  nav->pushViewController(screen("D"), false);
  // Two hooks for the root's appearance and four for each of the three pushes, 14 in total.
  drain(2 + 4 * 3);

  // The stack is A, B, C, D, so D and C are popped. C was covered and not visible, so it adds no
  // hooks; only D leaves and B appears.
  auto popped = nav->popToViewController(b.get(), true);
  ASSERT_EQ(popped.size(), 2u);
  EXPECT_EQ(drain(4), QStringList({"D-will", "B+will", "D-did", "B+did"}));
  popped.clear();

  nav->pushViewController(screen("E"), false);
  drain(4);
  // Pops E and B from the stack A, B, E. As before, the covered screen B stays silent.
  EXPECT_EQ(nav->popToRootViewController(false).size(), 2u);
  EXPECT_EQ(drain(4), QStringList({"E-will", "A+will", "E-did", "A+did"}));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(nav->popViewController(true), nullptr) << "the root stays";
}

TEST_F(Appearance, ModalPresentAndDismissCoverTheWholeTree) {
  auto nav = std::make_shared<ui::NavigationController>(screen("A"));
  window.setRootViewController(nav);
  drain(2);
  bool presented = false;
  auto modal = screen("M");
  // Presented from the top screen, yet the navigation controller around it becomes the presenter,
  // as the checks on nav and modal below show.
  nav->topViewController()->presentViewController(modal, true, [&] { presented = true; });
  EXPECT_EQ(drain(4), QStringList({"A-will", "M+will", "A-did", "M+did"}));
  // The completion callback is waited for separately, since it may come after the last hook.
  EXPECT_TRUE(waitUntil([&] { return presented; }, 5000));
  EXPECT_EQ(nav->presentedViewController(), modal.get());
  EXPECT_EQ(modal->presentingViewController(), nav.get());
  EXPECT_EQ(ui::currentViewController(), modal.get());
  EXPECT_EQ(window.topmostSubview(), modal.get());

  bool dismissed = false;
  modal->dismissViewController(true, [&] { dismissed = true; });
  EXPECT_EQ(drain(4), QStringList({"M-will", "A+will", "M-did", "A+did"}));
  EXPECT_TRUE(waitUntil([&] { return dismissed; }, 5000));
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  // Once the modal is gone, the current controller is the screen inside the navigation controller,
  // not the container.
  EXPECT_EQ(ui::currentViewController(), nav->topViewController());
}

TEST_F(Appearance, PresentingWhilePresentingIsRefused) {
  auto root = screen("A");
  window.setRootViewController(root);
  drain(2);
  auto first = screen("M");
  root->presentViewController(first, false);
  // Empties the log, so the check at the end shows that the refused call ran no hook, neither for
  // N nor for M.
  drain(4);
  root->presentViewController(screen("N"), false);
  EXPECT_EQ(root->presentedViewController(), first.get());
  EXPECT_TRUE(log->isEmpty());
}

class GatedTabs : public ui::TabBarController {
 public:
  // The answer given to the tab bar controller when it asks whether a tab may be selected; the
  // test flips it between two identical clicks.
  bool allow = true;

 protected:
  bool shouldSelectViewController(ui::ViewController*) override { return allow; }
};

TEST_F(Appearance, TabSwitchAsksFirstAndMovesTheHooks) {
  auto tabs = std::make_shared<GatedTabs>();
  tabs->setViewControllers({std::make_shared<ui::NavigationController>(screen("A")),
                            std::make_shared<ui::NavigationController>(screen("B"))});
  window.setRootViewController(tabs);
  // Only the selected tab's screen appears. B is already in the tabs but has logged nothing.
  EXPECT_EQ(drain(2), QStringList({"A+will", "A+did"}));

  tabs->allow = false;
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->itemRect(1).center());
  EXPECT_EQ(tabs->selectedIndex(), 0);
  EXPECT_TRUE(log->isEmpty());

  tabs->allow = true;
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->itemRect(1).center());
  EXPECT_EQ(tabs->selectedIndex(), 1);
  EXPECT_EQ(drain(4), QStringList({"A-will", "B+will", "A-did", "B+did"}));
}

TEST_F(Appearance, ATabChosenWhileAModalGoesAwayAppears) {
  auto a = screen("A");
  auto b = screen("B");
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({std::make_shared<ui::NavigationController>(a),
                            std::make_shared<ui::NavigationController>(b)});
  window.setRootViewController(tabs);
  tabs->presentViewController(screen("M"), false);
  // Two hooks for A appearing, then four as M covers it.
  drain(6);
  bool dismissed = false;
  tabs->dismissViewController(true, [&] { dismissed = true; });
  // Called right after the animated dismissal has started, without waiting for it. The dismissal
  // must then bring up B, the newly chosen screen, and not A, which M had covered.
  tabs->setSelectedIndex(1);
  ASSERT_TRUE(waitUntil([&] { return dismissed; }, 5000));
  EXPECT_EQ(b->appearance(), ui::ViewController::Appearance::Appeared);
  EXPECT_EQ(a->appearance(), ui::ViewController::Appearance::Disappeared);
  // filter() matches plain text, so this counts B+will and B+did: B appears exactly once, though
  // both the dismissal and the tab change could trigger it.
  EXPECT_EQ(log->filter("B+").size(), 2) << log->join(" ").toStdString();
}

TEST_F(Appearance, APushedScreenCanHideTheTabBar) {
  auto tabs = std::make_shared<ui::TabBarController>();
  auto nav = std::make_shared<ui::NavigationController>(screen("A"));
  tabs->setViewControllers({nav});
  window.setRootViewController(tabs);
  EXPECT_FALSE(tabs->isTabBarHidden());
  auto detail = screen("B");
  // Set before the push, as the tab bar's state is checked directly after it.
  detail->setHidesBottomBarWhenPushed(true);
  nav->pushViewController(detail, false);
  EXPECT_TRUE(tabs->isTabBarHidden());
  nav->popViewController(false);
  EXPECT_FALSE(tabs->isTabBarHidden());
}

TEST(Navigation, BackButtonShowsOnlyWhenTheStackCanGoBack) {
  ui::Window window;
  // isVisible() is true only if the ancestors are visible too, so without a shown window the back
  // button would count as hidden in both states.
  window.show();
  auto log = std::make_shared<QStringList>();
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<LoggingScreen>("A", log));
  window.setRootViewController(nav);
  EXPECT_FALSE(nav->navigationBar()->backButton()->isVisible());
  nav->pushViewController(std::make_shared<LoggingScreen>("B", log), false);
  EXPECT_TRUE(nav->navigationBar()->backButton()->isVisible());
  QTest::mouseClick(nav->navigationBar()->backButton(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }, 5000));
}

TEST(Lifetime, PushingAndPoppingAThousandScreensLeavesNoneAlive) {
  ui::Window window;
  window.show();
  ASSERT_TRUE(platform::testing::drainMainQueue());  // screens of earlier tests are let go
  // Taken as a baseline, so the test does not depend on the count being zero when it starts.
  const int before = ui::ViewController::liveCount();
  {
    auto log = std::make_shared<QStringList>();
    auto nav =
        std::make_shared<ui::NavigationController>(std::make_shared<LoggingScreen>("root", log));
    window.setRootViewController(nav);
    // Screens with an odd number are popped right after their push and the 500 even ones stay, so
    // the stack ends with 501 screens including the root. Some pushes and pops are animated and
    // the next call does not wait for them, so transitions get interrupted.
    for (int i = 0; i < 1000; ++i) {
      nav->pushViewController(std::make_shared<LoggingScreen>(QString::number(i), log),
                              i % 10 == 0);
      if (i % 2 == 1) nav->popViewController(i % 7 == 0);
    }
    nav->popToRootViewController(true);
    // The two left alive are the navigation controller and its root screen.
    EXPECT_TRUE(waitUntil([&] { return ui::ViewController::liveCount() == before + 2; }, 10000))
        << ui::ViewController::liveCount() - before;
    // The window lets go of the navigation controller here and the local pointers end with the
    // block; both must happen before the count can return to the baseline.
    window.setRootViewController(nullptr);
  }
  EXPECT_TRUE(waitUntil([&] { return ui::ViewController::liveCount() == before; }, 10000))
      << ui::ViewController::liveCount() - before;
}

TEST(Lifetime, AScreenHeldElsewhereSurvivesItsContainer) {
  auto log = std::make_shared<QStringList>();
  auto kept = std::make_shared<LoggingScreen>("kept", log);
  {
    ui::Window window;
    window.show();
    // The test keeps its own pointer to the screen. A Qt parent deletes its children, so the
    // container has to release this one from its widget tree before it is destroyed.
    window.setRootViewController(std::make_shared<ui::NavigationController>(kept));
  }
  ASSERT_TRUE(platform::testing::drainMainQueue());
  // Neither the widget parent nor the controller parent may remain, as both would point to
  // destroyed objects.
  EXPECT_EQ(kept->parentWidget(), nullptr);
  EXPECT_EQ(kept->parentViewController(), nullptr);
}

}  // namespace
