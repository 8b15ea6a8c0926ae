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

TEST_F(Gestures, AnUpwardSwipeIsAQuickMostlyStraightStrokeUpwards) {
  struct Case {
    const char* name;
    QPoint from, to;
    int steps;
    int gapMs;      // between the moves' time stamps
    int arrivesMs;  // how late each move reaches a busy program
    bool recognised;
  };
  const Case cases[] = {
      {"quick stroke up", {150, 200}, {150, 120}, 4, 10, 0, true},
      {"up with a little drift", {150, 200}, {165, 120}, 4, 10, 0, true},
      {"too short", {150, 200}, {150, 180}, 4, 10, 0, false},
      {"down", {150, 120}, {150, 200}, 4, 10, 0, false},
      {"sideways", {100, 150}, {200, 140}, 4, 10, 0, false},
      {"slow drag up", {150, 250}, {150, 200}, 5, 200, 0, false},
      {"quick stroke up that arrives late", {150, 200}, {150, 120}, 4, 10, 200, true},
  };
  for (const Case& c : cases) {
    int swipes = 0;
    int taps = 0;
    auto* swipe = new ui::SwipeGestureRecognizer(
        &view,
        [&](ui::GestureRecognizer& g) {
          swipes += g.state() == ui::GestureRecognizer::State::Ended;
        },
        ui::SwipeGestureRecognizer::Direction::Up);
    auto* tap = new ui::TapGestureRecognizer(&view, [&](ui::GestureRecognizer&) { ++taps; });
    tap->requireGestureRecognizerToFail(swipe);
    QTest::mousePress(&view, Qt::LeftButton, {}, c.from);
    for (int i = 1; i <= c.steps; ++i) {
      fingerPause(c.arrivesMs);
      QTest::mouseMove(&view, c.from + (c.to - c.from) * i / c.steps, c.gapMs);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, c.to, 16);
    EXPECT_EQ(swipes, c.recognised ? 1 : 0) << c.name;
    EXPECT_EQ(taps, 0) << c.name;
    delete swipe;
    delete tap;
  }
  // A plain tap: the swipe fails at the release and the tap waiting on it runs.
  int taps = 0;
  auto* swipe = new ui::SwipeGestureRecognizer(
      &view, [](ui::GestureRecognizer&) {}, ui::SwipeGestureRecognizer::Direction::Up);
  auto* tap = new ui::TapGestureRecognizer(&view, [&](ui::GestureRecognizer&) { ++taps; });
  tap->requireGestureRecognizerToFail(swipe);
  QTest::mouseClick(&view, Qt::LeftButton, {}, {50, 50});
  EXPECT_EQ(taps, 1);
}

TEST(ScrollView, ZoomToRectFillsTheViewWithTheRectAndReportsAnAnimatedZoom) {
  ui::ScrollView scroll;
  scroll.resize(300, 200);
  scroll.show();
  auto* picture = new ui::View;
  picture->resize(300, 200);
  scroll.setZoomView(picture);
  scroll.setMaximumZoomScale(10);
  QStringList events;
  QObject::connect(&scroll, &ui::ScrollView::willBeginZooming, [&] { events << "will"; });
  QObject::connect(&scroll, &ui::ScrollView::didEndZooming,
                   [&](qreal scale) { events << QString("end %1").arg(scale); });

  // A rect a tenth of the view around (240, 50): 10x, that point in the middle of the view.
  scroll.zoomToRect(QRectF(225, 40, 30, 20), true);
  ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }, 5000));
  EXPECT_EQ(events, (QStringList{"will", "end 10"}));
  EXPECT_EQ(scroll.zoomScale(), 10);
  EXPECT_EQ(picture->size(), QSize(3000, 2000));
  EXPECT_EQ(scroll.contentOffset(), QPoint(2400 - 150, 500 - 100));

  // Near an edge the offset stops at the content's edge.
  scroll.zoomToRect(QRectF(-15, -10, 30, 20), false);
  EXPECT_EQ(scroll.contentOffset(), QPoint(0, 0));

  // Resized by its owner at 1x, the picture zooms from its new size.
  scroll.setZoomScale(1);
  picture->resize(300, 100);
  scroll.setZoomScale(2);
  EXPECT_EQ(picture->size(), QSize(600, 200));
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
  // Past half a page: a finger that rests before it lifts ends on the page nearest, a flick
  // heads on (the scroller measures its speed in real time), and either way by one page only.
  QPoint at(250, 150);
  QTest::mousePress(scroll.viewport(), Qt::LeftButton, {}, at);
  fingerPause(10);
  for (int i = 0; i < 16; ++i) {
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
  EXPECT_EQ(scroll.contentOffset().x(), 300) << "one page per drag";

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
