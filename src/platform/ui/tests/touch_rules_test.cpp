/*
 * Checks two rules about touches: a button with an interval drops actions that follow an accepted
 * one too soon, and a scroll view passes touches on to the screen beneath it depending on its
 * class. The button tests move the button's noted time back instead of sleeping. The scroll view
 * tests place a view inside a screen that records touch phases, send a drag or click through the
 * window, and compare the recorded list.
 */
#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING

#include <QMouseEvent>
#include <QScroller>
#include <QTest>

#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

using platform::testing::fingerPause;
using platform::testing::waitUntil;

namespace {

// The tap guard: actions sooner than the button's interval after the last accepted one drop.
class TapGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    button.resize(100, 44);
    button.show();
    QObject::connect(&button, &ui::Button::clicked, [this] { ++clicks; });
  }
  void tap() { QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(50, 22)); }
  // Pretends the last accepted action was `seconds` ago.
  void acceptedAgo(double seconds) {
    // The button notes its time in seconds, Qt's clock gives milliseconds. Dividing by 1000.0, not
    // 1000, keeps fractions such as 0.5.
    button.setMyAcceptEventTime(QDateTime::currentMSecsSinceEpoch() / 1000.0 - seconds);
  }

  ui::Button button;
  int clicks = 0;
};

TEST_F(TapGuard, WithoutAnIntervalEveryTapGoesOut) {
  for (int i = 0; i < 5; ++i) tap();
  EXPECT_EQ(clicks, 5);
  EXPECT_EQ(button.myAcceptEventTime(), 0) << "no interval, nothing noted";
}

TEST_F(TapGuard, AnIntervalDropsTapsThatComeTooSoon) {
  button.setResponeIimeInerval(1);
  struct Step {
    double sinceLastAccepted;  // seconds; < 0 for the first tap
    int clicksAfter;
  };
  // A tap, a second 0.5 s later, a third 1.2 s after the first.
  const Step steps[] = {{-1, 1}, {0.5, 1}, {1.2, 2}};
  // With an interval of 1, a tap 0.5 after the last accepted one is dropped and the count stays 1;
  // at 1.2 it passes and the count becomes 2.
  for (const Step& step : steps) {
    if (step.sinceLastAccepted >= 0) acceptedAgo(step.sinceLastAccepted);
    tap();
    EXPECT_EQ(clicks, step.clicksAfter) << step.sinceLastAccepted;
  }
  tap();
  EXPECT_EQ(clicks, 2) << "right after an accepted tap";
}

TEST_F(TapGuard, OfTwoActionsForOneTouchOnlyTheFirstGoesOutUnderAnInterval) {
  int presses = 0;
  QObject::connect(&button, &ui::Button::pressed, [&] { ++presses; });
  tap();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(clicks, 1);

  button.setResponeIimeInerval(1);
  // Five seconds exceed the interval of 1, so the press is accepted and becomes the latest
  // accepted action. The click of the same tap follows at once and is dropped.
  acceptedAgo(5);
  tap();
  EXPECT_EQ(presses, 2) << "the touch-down action went out";
  EXPECT_EQ(clicks, 1) << "the touch-up action came within the interval";
}

// A screen that counts the touches it is handed.
class Responder : public ui::ViewController {
 public:
  QStringList phases;

 protected:
  void mousePressEvent(QMouseEvent*) override { phases << "began"; }
  void mouseMoveEvent(QMouseEvent*) override {
    // Successive moves are recorded as one entry, so a drag of ten moves still reads began, moved,
    // ended. The empty check comes first because last() needs a non-empty list.
    if (phases.isEmpty() || phases.last() != "moved") phases << "moved";
  }
  void mouseReleaseEvent(QMouseEvent*) override { phases << "ended"; }
};

// Adds nothing but a type of its own, which is enough to change the outcome: a plain
// ui::ScrollView hands touches on, this one must not.
class OwnScroller : public ui::ScrollView {};

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    window.makeKeyAndVisible();
    window.setRootViewController(screen);
  }
  void place(ui::ScrollView* view) {
    // The screen becomes the Qt parent and deletes the view, so the tests can pass in a bare
    // `new`.
    view->setParent(screen.get());
    view->setGeometry(0, 100, 375, 300);
    view->setContentSize({375, 2000});
    view->show();
  }
  // A finger put down in the scroll view, moved up and lifted.
  void drag() {
    // The view spans y 100 to 399. Ten moves of 12 take the finger from 350 to 230, so it stays
    // inside throughout.
    QPoint at(100, 350);
    QTest::mousePress(&window, Qt::LeftButton, {}, at);
    fingerPause(16);
    for (int i = 0; i < 10; ++i) {
      at.ry() -= 12;
      QTest::mouseMove(&window, at, 16);
      fingerPause(16);
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at, 16);
    // Gives the loop a turn after the release as well, so that a phase handed on late is recorded
    // before the test compares.
    fingerPause(16);
  }

  ui::Window window;
  std::shared_ptr<Responder> screen = std::make_shared<Responder>();
};

TEST_F(HandOver, APlainScrollViewHandsOnEveryPhase) {
  auto* view = new ui::ScrollView;
  place(view);
  drag();
  EXPECT_GT(view->contentOffset().y(), 0) << "the drag still scrolled";
  EXPECT_EQ(screen->phases, QStringList({"began", "moved", "ended"}));
  ASSERT_TRUE(waitUntil([&] {
    return QScroller::scroller(view->viewport())->state() == QScroller::Inactive;
  })) << "the content comes to rest";
  screen->phases.clear();
  drag();
  EXPECT_EQ(screen->phases, QStringList({"began", "moved", "ended"})) << "the next touch too";
}

TEST_F(HandOver, APlainTableHandsOnOnlyTheStart) {
  place(new ui::TableView);
  drag();
  EXPECT_EQ(screen->phases, QStringList({"began"}));
}

TEST_F(HandOver, OtherScrollViewsHandOnNothing) {
  place(new OwnScroller);
  drag();
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(100, 200));
  EXPECT_TRUE(screen->phases.isEmpty()) << screen->phases.join(',').toStdString();
}

TEST_F(HandOver, ATapOnAPlainScrollViewReachesTheScreenOnce) {
  place(new ui::ScrollView);
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(100, 200));
  // Waits for two entries, then compares the exact list, so a phase recorded twice or a stray move
  // fails the test.
  ASSERT_TRUE(waitUntil([&] { return screen->phases.size() >= 2; }, 5000));
  EXPECT_EQ(screen->phases, QStringList({"began", "ended"}));
}

}  // namespace
