#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "platform/testing/wait.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/run_loop_timer.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"

using platform::testing::fingerPause;
using platform::testing::quietFor;
using platform::testing::waitUntil;

namespace {

class Gestures : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(300, 300);
    view.show();
  }
  // A finger: the loop runs between the events, as it does for real input.
  void drag(QPoint from, QPoint to, int steps = 10) {
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    fingerPause(10);
    for (int i = 1; i <= steps; ++i) {
      QTest::mouseMove(&view, from + (to - from) * i / steps, 16);
      fingerPause(10);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to, 16);
  }
  ui::View view;
};

TEST_F(Gestures, ASingleTapWaitsForTheDoubleTapToFail) {
  std::vector<QString> seen;
  auto* doubleTap = new ui::TapGestureRecognizer(
      &view, [&](ui::GestureRecognizer&) { seen.push_back("double"); }, 2);
  auto* singleTap = new ui::TapGestureRecognizer(
      &view, [&](ui::GestureRecognizer&) { seen.push_back("single"); });
  singleTap->requireGestureRecognizerToFail(doubleTap);

  QTest::mouseClick(&view, Qt::LeftButton, {}, {50, 50});
  EXPECT_TRUE(seen.empty()) << "held back while a second tap may come";
  ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }, 5000));
  EXPECT_EQ(seen, std::vector<QString>{"single"});

  seen.clear();
  QTest::mouseDClick(&view, Qt::LeftButton, {}, {50, 50});
  ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }, 5000));
  quietFor(900);  // 3x the 300 ms in which a second tap may follow: no single tap comes late
  EXPECT_EQ(seen, std::vector<QString>{"double"});
}

TEST_F(Gestures, APanReportsItsTranslationAndHoldsDefaultModeTimers) {
  std::vector<ui::GestureRecognizer::State> states;
  QPointF translation;
  bool trackingDuringPan = false;
  new ui::PanGestureRecognizer(&view, [&](ui::GestureRecognizer& g) {
    states.push_back(g.state());
    translation = static_cast<ui::PanGestureRecognizer&>(g).translation();
    trackingDuringPan = trackingDuringPan || ui::Tracking::active();
  });
  drag({20, 20}, {120, 70});
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states.front(), ui::GestureRecognizer::State::Began);
  EXPECT_EQ(states.back(), ui::GestureRecognizer::State::Ended);
  EXPECT_EQ(translation, QPointF(100, 50));
  EXPECT_TRUE(trackingDuringPan);
  EXPECT_FALSE(ui::Tracking::active());
}

TEST_F(Gestures, ALongPressBeginsAfterHalfASecondUnlessTheFingerMoves) {
  int began = 0;
  new ui::LongPressGestureRecognizer(&view, [&](ui::GestureRecognizer& g) {
    if (g.state() == ui::GestureRecognizer::State::Began) ++began;
  });
  QTest::mousePress(&view, Qt::LeftButton, {}, {40, 40});
  ASSERT_TRUE(waitUntil([&] { return began == 1; }, 5000));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, {40, 40});

  QTest::mousePress(&view, Qt::LeftButton, {}, {40, 40});
  QTest::mouseMove(&view, {90, 40});
  quietFor(1500);  // 3x the 500 ms press that would begin a long press
  QTest::mouseRelease(&view, Qt::LeftButton, {}, {90, 40});
  EXPECT_EQ(began, 1);
}

TEST_F(Gestures, PinchScalesWithCtrlWheel) {
  qreal scale = 0;
  new ui::PinchGestureRecognizer(&view, [&](ui::GestureRecognizer& g) {
    scale = static_cast<ui::PinchGestureRecognizer&>(g).scale();
  });
  QWheelEvent zoomIn({50, 50}, view.mapToGlobal(QPointF(50, 50)), {}, {0, 240}, Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&view, &zoomIn);
  EXPECT_GT(scale, 1.3);
}

TEST(RefreshControl, PullingPastTheThresholdRefreshesUntilEnded) {
  ui::ScrollView scroll;
  scroll.resize(320, 400);
  scroll.setContentSize({320, 1000});
  scroll.show();
  ui::RefreshControl refresh(&scroll);
  int pulls = 0;
  QObject::connect(&refresh, &ui::RefreshControl::valueChanged, [&] { ++pulls; });

  QPoint at(160, 50);
  QTest::mousePress(scroll.viewport(), Qt::LeftButton, {}, at);
  fingerPause(10);
  for (int i = 0; i < 30; ++i) {
    at.ry() += 10;
    QTest::mouseMove(scroll.viewport(), at, 16);
    fingerPause(10);
  }
  EXPECT_GE(scroll.overscrollTop(), ui::RefreshControl::kThreshold);
  QTest::mouseRelease(scroll.viewport(), Qt::LeftButton, {}, at, 16);
  ASSERT_TRUE(waitUntil([&] { return pulls == 1; }, 5000));
  EXPECT_TRUE(refresh.isRefreshing());
  EXPECT_EQ(scroll.contentInsetTop(), ui::RefreshControl::kThreshold);
  refresh.endRefreshing();
  EXPECT_FALSE(refresh.isRefreshing());
  EXPECT_EQ(scroll.contentInsetTop(), 0);

  // Started before the list has its final size, the spinner still ends up in its middle.
  refresh.beginRefreshing();
  scroll.resize(375, 400);
  EXPECT_EQ(refresh.width(), 375);
}

TEST(ScrollView, PagingStopsOnWholePagesAndZoomStaysInItsLimits) {
  ui::ScrollView scroll;
  scroll.resize(300, 300);
  scroll.setContentSize({900, 300});
  scroll.setPagingEnabled(true);
  scroll.show();
  QPoint at(250, 150);
  QTest::mousePress(scroll.viewport(), Qt::LeftButton, {}, at);
  fingerPause(10);
  for (int i = 0; i < 10; ++i) {
    at.rx() -= 12;
    QTest::mouseMove(scroll.viewport(), at, 16);
    fingerPause(10);
  }
  QTest::mouseRelease(scroll.viewport(), Qt::LeftButton, {}, at, 16);
  ASSERT_TRUE(waitUntil(
      [&] {
        return !scroll.isDragging() && scroll.contentOffset().x() % 300 == 0 &&
               scroll.contentOffset().x() > 0;
      },
      5000))
      << scroll.contentOffset().x();

  auto* picture = new ui::View;
  picture->resize(300, 300);
  scroll.setZoomView(picture);
  scroll.setMinimumZoomScale(1);
  scroll.setMaximumZoomScale(3);
  scroll.setZoomScale(5);
  EXPECT_EQ(scroll.zoomScale(), 3);
  EXPECT_EQ(picture->size(), QSize(900, 900));
  scroll.setZoomScale(0.2);
  EXPECT_EQ(scroll.zoomScale(), 1);
}

}  // namespace
