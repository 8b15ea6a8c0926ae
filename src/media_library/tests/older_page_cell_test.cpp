#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QCoreApplication>

#include "media_library/event_list_collection_view_cell.h"
#include "platform/testing/stepped_animation_driver.h"
#include "platform/testing/wait.h"
#include "platform/ui/label.h"

namespace media_library {
namespace {

using platform::testing::SteppedAnimationDriver;
using platform::testing::waitUntil;
using State = ui::GestureRecognizer::State;

const QRectF kRest(0, 0, 375, 667);

class OlderPageCell : public ::testing::Test {
 protected:
  void SetUp() override {
    cell_.resize(375, 667);
    cell_.refreshUIWithModel({}, 0, {});
  }
  // Waits for the running settle to end.
  bool settled() {
    return waitUntil([&] { return !cell_.isAnimating(); });
  }
  void pinch(double scale, QPointF at) {
    cell_.handlePinch(State::Began, 1.0, at);
    cell_.handlePinch(State::Changed, scale, at);
    cell_.handlePinch(State::Ended, scale, at);
  }
  // No edge of the page shows a gap where the picture is larger than the page.
  void expectCoversPage() {
    const QRectF f = cell_.imageFrame();
    EXPECT_LE(f.left(), 0.001) << f.left();
    EXPECT_GE(f.right(), 375 - 0.001) << f.right();
    EXPECT_LE(f.top(), 0.001) << f.top();
    EXPECT_GE(f.bottom(), 667 - 0.001) << f.bottom();
  }

  EventListCollectionViewCell cell_;
};

TEST_F(OlderPageCell, APinchSettlesAtRestAtItsScaleOrAtTheMost) {
  const struct { double ended, settled; } cases[] = {{1.1, 1.0}, {2.0, 2.0}, {4.0, 3.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ended);
    cell_.refreshUIWithModel({}, 0, {});
    // Near the bottom right corner, so a zoomed picture has to move back to cover the page.
    pinch(c.ended, {350, 640});
    ASSERT_TRUE(settled());
    EXPECT_DOUBLE_EQ(cell_.tmpScale(), c.settled);
    EXPECT_DOUBLE_EQ(cell_.transformScale(), c.settled);
    if (c.settled == 1.0) {
      EXPECT_EQ(cell_.imageFrame(), kRest);
      EXPECT_FALSE(cell_.panReceivesTouches());
    } else {
      EXPECT_NEAR(cell_.imageFrame().width(), 375 * c.settled, 0.001);
      expectCoversPage();
    }
  }
}

TEST_F(OlderPageCell, APanMovesOnlyAZoomedPictureAndSlidesBackToCoverThePage) {
  cell_.handlePan(State::Began, {});
  cell_.handlePan(State::Changed, {120, 80});
  cell_.handlePan(State::Ended, {120, 80});
  EXPECT_FALSE(cell_.isAnimating());
  EXPECT_EQ(cell_.imageFrame(), kRest);

  cell_.handleDoubleTap({187.5, 333.5});
  ASSERT_TRUE(settled());
  EXPECT_DOUBLE_EQ(cell_.transformScale(), 3.0);
  ASSERT_TRUE(cell_.panReceivesTouches());
  const QPointF before = cell_.imageCenter();
  cell_.handlePan(State::Began, {});
  cell_.handlePan(State::Changed, {30, -20});
  EXPECT_EQ(cell_.imageCenter(), before + QPointF(30, -20));
  // Dragged far past the left and top edges: released, it slides back.
  cell_.handlePan(State::Changed, {900, 1500});
  cell_.handlePan(State::Ended, {900, 1500});
  ASSERT_TRUE(settled());
  expectCoversPage();

  // A second double tap returns to rest.
  cell_.handleDoubleTap({100, 100});
  ASSERT_TRUE(settled());
  EXPECT_DOUBLE_EQ(cell_.tmpScale(), 1.0);
  EXPECT_EQ(cell_.imageFrame(), kRest);
}

TEST_F(OlderPageCell, ALoadReturnsAZoomedPictureToRest) {
  cell_.handleDoubleTap({300, 500});
  ASSERT_TRUE(settled());
  ASSERT_DOUBLE_EQ(cell_.transformScale(), 3.0);
  // Reused for another page, even in the middle of a settle.
  pinch(2.0, {50, 50});
  cell_.refreshUIWithModel({}, 4, {});
  EXPECT_FALSE(cell_.isAnimating());
  EXPECT_DOUBLE_EQ(cell_.tmpScale(), 1.0);
  EXPECT_DOUBLE_EQ(cell_.transformScale(), 1.0);
  EXPECT_EQ(cell_.imageFrame(), kRest);
  EXPECT_FALSE(cell_.panReceivesTouches());
  // A double tap after the load zooms in, as on a fresh page.
  cell_.handleDoubleTap({187.5, 333.5});
  ASSERT_TRUE(settled());
  EXPECT_DOUBLE_EQ(cell_.tmpScale(), 3.0);
}

TEST_F(OlderPageCell, TheCloseAnimationEndsWithThePictureBackAtFullSize) {
  cell_.handleDoubleTap({187.5, 333.5});
  ASSERT_TRUE(settled());
  cell_.endRefreshUIWithEndCenter({187.5, 100});
  ASSERT_TRUE(settled());
  EXPECT_DOUBLE_EQ(cell_.transformScale(), 1.0);
  // The page faded out comes back for the cell's next use.
  EXPECT_TRUE(waitUntil([&] { return !cell_.backView()->isHidden(); }));
}

TEST_F(OlderPageCell, TheCloseAnimationShrinksThePictureTowardsTheEnd) {
  const struct {
    QPointF end;
    double scale;
  } cases[] = {
      // On the page's vertical centre line: almost nothing.
      {{187.5, 100}, double(0.02f)},
      // Elsewhere: a picture as wide as the page ends 100 points wide.
      {{60, 100}, 100.0 / 375},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end.x());
    cell_.refreshUIWithModel({}, 0, {});
    SteppedAnimationDriver clock;
    cell_.endRefreshUIWithEndCenter(c.end);
    clock.advanceTo(1);
    clock.advanceTo(100);
    // Part way, as far in place as in scale. Qt's animation timer counts the real time between
    // the start and its first tick in too, so how far it is depends on the machine's load.
    const double progress = (1 - cell_.transformScale()) / (1 - c.scale);
    EXPECT_GT(progress, 0.1);
    EXPECT_LT(progress, 0.9);
    EXPECT_NEAR(cell_.imageCenter().x(), 187.5 + progress * (c.end.x() - 187.5), 1);
    clock.advanceTo(1000);
    EXPECT_FALSE(cell_.isAnimating());
    EXPECT_DOUBLE_EQ(cell_.transformScale(), 1.0);
  }
}

TEST_F(OlderPageCell, TheCounterTakesItsTextButStaysHidden) {
  cell_.setCountString("3/12");
  EXPECT_EQ(cell_.countLabel()->text(), "3/12");
  EXPECT_TRUE(cell_.countLabel()->isHidden());
}

}  // namespace
}  // namespace media_library
