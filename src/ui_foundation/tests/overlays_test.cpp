/*
 * Checks what is laid over the key window, namely a short-lived tip, an alert card and a busy
 * indicator, along with a progress ring tested without a window. The fixture's screen has a button
 * that counts its taps, which shows whether touches get past an overlay. Showing and hiding
 * involve timers and fades, so tests poll with waitUntil for a change to arrive, and use quietFor,
 * for a multiple of the time concerned, to show that one does not.
 */
#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/run_loop_timer.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "ui_foundation/circle_progress_view.h"
#include "ui_foundation/my_alert_view.h"
#include "ui_foundation/my_indicator_view.h"
#include "ui_foundation/tips_alert_view.h"

using platform::testing::quietFor;
using platform::testing::waitUntil;

namespace {

// A key window with a button on its screen, to see whether touches get through.
class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    window.makeKeyAndVisible();
    window.setRootViewController(screen);
    button = new ui::Button(screen.get());
    button->setGeometry(20, 100, 100, 44);
    button->show();
    QObject::connect(button, &ui::Button::clicked, [this] { ++taps; });
  }
  // Aimed at the button but sent through the window, so an overlay lying above takes the click and
  // the count stays the same.
  void tapButton() { QTest::mouseClick(button, Qt::LeftButton); }
  void tapAt(QPoint p) { QTest::mouseClick(&window, Qt::LeftButton, {}, p); }

  ui::Window window;
  std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
  ui::Button* button = nullptr;
  int taps = 0;
};

using Tip = Overlay;

TEST_F(Tip, ShowsTopmostAndHidesByItselfAfterOneAndAHalfSeconds) {
  TipsAlertView tip;
  QElapsedTimer clock;
  clock.start();
  tip.showTipsWithContent("Saved");
  EXPECT_TRUE(tip.isShow());
  EXPECT_EQ(window.topmostSubview(), &tip);
  EXPECT_EQ(tip.tipsLabel()->text(), "Saved");
  ASSERT_TRUE(waitUntil([&] { return !tip.isShow(); }, 10000));
  // The tip stands for 1500 ms and fades for 300 ms, and it counts as shown until the fade is
  // over. The 50 ms are leeway, so at least 1750 ms must have passed.
  EXPECT_GE(clock.elapsed(), 1500 + 300 - 50);
  EXPECT_FALSE(window.hasOverlay(&tip));
  tapButton();
  EXPECT_EQ(taps, 1);
}

TEST_F(Tip, BoxHugsTheTextNearTheFoot) {
  TipsAlertView tip;
  tip.showTipsWithContent("Network error");
  const QRect box = tip.backView()->geometry();
  // The label's frame is relative to the box, so it is moved by the box's corner to compare both
  // in the same coordinates.
  const QRect label = tip.tipsLabel()->geometry().translated(box.topLeft());
  EXPECT_NEAR(label.left() - box.left(), 30, 1);
  EXPECT_NEAR(box.right() - label.right(), 30, 1);
  // 20 / 3 is about 6.67, which no whole pixel can match, hence the tolerance of 1.
  EXPECT_NEAR(label.top() - box.top(), 20.0 / 3, 1);
  EXPECT_NEAR(window.height() - (label.bottom() + 1), 60, 1);
  EXPECT_EQ(tip.backView()->cornerRadius(), box.height() / 2.0);
  EXPECT_NEAR(box.center().x(), window.width() / 2, 1);
}

TEST_F(Tip, OnlyOneTipAtATimeUntilSomethingElseIsAbove) {
  TipsAlertView first, second;
  first.showTipsWithContent("first");
  first.showTipsWithContent("again");
  EXPECT_EQ(first.tipsLabel()->text(), "first") << "a shown tip keeps its text";

  int completions = 0;
  second.showTipsWithContent("second", [&] { ++completions; });
  EXPECT_FALSE(second.isShow()) << "dropped while a tip is topmost";
  EXPECT_TRUE(second.completion() != nullptr) << "the callback is kept anyway";

  // The first tip is still up, but the indicator now lies above it. Only the topmost overlay is
  // looked at, so the same call that was dropped before goes through.
  MyIndicatorView indicator;
  indicator.startAnimating();
  // No callback is passed this time. The one kept from the dropped call stays in place, and it is
  // what raises the count when the tip hides.
  second.showTipsWithContent("second");
  EXPECT_TRUE(second.isShow());
  EXPECT_EQ(window.topmostSubview(), &second);
  indicator.stopAnimating();

  second.hide();
  EXPECT_EQ(completions, 1) << "the completion runs as the fade starts";
  EXPECT_TRUE(second.isShow());
  ASSERT_TRUE(waitUntil([&] { return !second.isShow(); }, 5000));
  EXPECT_TRUE(second.completion() == nullptr);
}

TEST_F(Tip, ATapHidesAtOnceAndAFreshShowGetsAFreshTimer) {
  TipsAlertView tip;
  tip.showTipsWithContent("one");
  tapAt({200, 300});
  EXPECT_EQ(taps, 0);
  ASSERT_TRUE(waitUntil([&] { return !tip.isShow(); }, 5000));
  tip.showTipsWithContent("two");
  EXPECT_TRUE(tip.isShow());
  EXPECT_EQ(tip.tipsLabel()->text(), "two");
  EXPECT_TRUE(tip.hideTimer()->isValid());
}

TEST_F(Tip, ADragHoldsTheHideBackUntilItEnds) {
  TipsAlertView tip;
  tip.hideTimer()->setInterval(100);  // instead of 1.5 s
  // A timer that comes due during tracking waits until tracking ends. The state is shared by the
  // process, so each begin needs its end, or later tests would find their timers held.
  ui::Tracking::begin();
  tip.showTipsWithContent("held");
  quietFor(300);  // 3x the hide timer
  EXPECT_TRUE(tip.isShow());
  ui::Tracking::end();
  EXPECT_TRUE(waitUntil([&] { return !tip.isShow(); }, 5000));
}

TEST_F(Tip, TurnsForLandscapeAndIgnoresOtherOrientations) {
  TipsAlertView tip;
  const QSize screen = window.size();
  struct Case {
    qint64 orientation;
    qreal rotation;
    QSize back;
  };
  // One tip goes through all the cases in turn. Orientation 1 comes last, so it has to bring the
  // rotation back from −90 to 0 instead of finding it there. The inner view swaps width and height
  // for a quarter turn, while the tip itself keeps covering the screen.
  for (const Case& c :
       {Case{3, 90, screen.transposed()}, Case{2, 90, screen.transposed()},
        Case{4, -90, screen.transposed()}, Case{5, -90, screen.transposed()}, Case{1, 0, screen}}) {
    SCOPED_TRACE(c.orientation);
    tip.updateDeviceOrientation(c.orientation);
    EXPECT_EQ(tip.rotation(), c.rotation);
    EXPECT_EQ(tip.tipsBackView()->size(), c.back);
    EXPECT_EQ(tip.size(), screen);
  }
}

using Alert = Overlay;

TEST_F(Alert, CardHeightFollowsTheMessageAndTheViewsAtItsFoot) {
  struct Case {
    int views;
    int extra;
    int buttonWidth;
  };
  // The message has 20 above and 20 below it, which makes 40; views at the foot add their height
  // of 50, which makes 90. A single view takes the full 272, and two share it at 136 each.
  for (const Case& c : {Case{0, 40, 0}, Case{1, 90, 272}, Case{2, 90, 136}}) {
    SCOPED_TRACE(c.views);
    MyAlertView alert;
    EXPECT_EQ(alert.tipsViewWidth(), 272);
    QList<QWidget*> views;
    for (int i = 0; i < c.views; ++i) {
      views << new ui::Button;
      i == 0 ? alert.setLeftCustomView(views.last()) : alert.setRightCustomView(views.last());
    }
    alert.showWithTips("Delete this share? The friend can no longer watch the device.");
    const int h = alert.tipsLabel()->height();
    EXPECT_GT(h, 20) << "the message wraps";
    EXPECT_EQ(alert.tipsBackView()->height(), c.extra + h);
    EXPECT_EQ(alert.tipsLabel()->geometry().topLeft(), QPoint(30, 20));
    for (QWidget* v : views) {
      EXPECT_EQ(v->size(), QSize(c.buttonWidth, 50));
      EXPECT_EQ(v->geometry().bottom() + 1, alert.tipsBackView()->height());
    }
    if (c.views == 2) {
      EXPECT_EQ(views[1]->x(), 136);
    }
  }
}

TEST_F(Alert, ANarrowScreenGetsAFifthLessThanItsWidth) {
  window.resize(320, 568);
  // Made after the resize, so it measures the narrow window: 320 − 320 / 5 = 256, which is less
  // than the 272 used on a wider one.
  MyAlertView alert;
  EXPECT_EQ(alert.tipsViewWidth(), 256);
}

TEST_F(Alert, ATapOutsideTheCardHidesATapOnItDoesNot) {
  MyAlertView alert;
  int completions = 0;
  alert.showWithTips("Saved", [&] { ++completions; });
  EXPECT_TRUE(alert.isShowing());
  // Touches wait for the pop-in to end, as on the phone; the card shows again once it has.
  ASSERT_TRUE(waitUntil([&] { return alert.tipsBackView()->isVisible(); }, 5000));
  tapAt(alert.tipsBackView()->geometry().center());
  EXPECT_EQ(completions, 0);
  tapAt({10, 600});
  // The completion has already run when the tap returns, while the alert is still fading; only the
  // wait below sees it go.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(taps, 0);
  ASSERT_TRUE(waitUntil([&] { return !alert.isShowing(); }, 5000));
  EXPECT_FALSE(window.hasOverlay(&alert));
  // This show passes no callback. If the alert still held the first one, the hide after it would
  // raise the count to 2.
  alert.showWithTips("Again");
  alert.hide();
  EXPECT_EQ(completions, 1) << "the completion was dropped after the fade";
}

TEST_F(Alert, AutomaticHidingByIntervalOrFlag) {
  MyAlertView alert;
  // An interval of 0 means that no timer is started, not that the alert hides at once.
  alert.showWithTips("no timer", 0.0, {});
  quietFor(600);  // 3x the 200 ms fade that a hide at once would have ended by now
  EXPECT_TRUE(alert.isShowing());
  int completions = 0;
  alert.setHiddenInterval(0.3);
  // The type of the second argument picks the overload: a bool uses the interval set just before,
  // 0.3 s, while a number, as in the later call, brings its own.
  alert.showWithTips("flag", true, [&] { ++completions; });
  ASSERT_TRUE(waitUntil([&] { return !alert.isShowing(); }, 5000));
  EXPECT_EQ(completions, 1);
  alert.showWithTips("interval", 0.2, [&] { ++completions; });
  // Comes before the 0.2 s are over, so the second completion is due to this call and not to the
  // timer.
  alert.hide();
  ASSERT_TRUE(waitUntil([&] { return !alert.isShowing(); }, 5000));
  quietFor(600);  // 3x the 0.2 s interval
  EXPECT_EQ(completions, 2) << "hide stopped the pending timer";
}

TEST_F(Alert, AShowDuringTheFadeWins) {
  MyAlertView alert;
  alert.showWithTips("first");
  // The card stands in for its snapshot again once the pop-in has ended.
  ASSERT_TRUE(waitUntil([&] { return alert.tipsBackView()->isVisible(); }, 5000));
  alert.hide();
  // Comes while the first fade is under way. The end of that fade arrives later and must notice
  // that a newer show has taken over.
  alert.showWithTips("second");
  quietFor(600);  // 3x the 200 ms fade, whose end must not take the alert away
  EXPECT_TRUE(alert.isShowing());
  EXPECT_TRUE(window.hasOverlay(&alert));
  EXPECT_TRUE(alert.tipsBackView()->isVisible());
  EXPECT_EQ(alert.tipsLabel()->text(), "second");
}

TEST_F(Alert, ACompletionThatShowsAgainWinsOverItsHide) {
  MyAlertView alert;
  alert.setHiddenInterval(0.2);
  int completions = 0;
  // The callback runs inside the hide and shows the alert again with a new text, timer and
  // callback. Once it returns, the hide has to see that the alert is wanted again and stop there.
  // The first completion is due at 0.2 s, the second about 0.2 s after it.
  alert.showWithTips("first", true, [&] {
    ++completions;
    alert.showWithTips("second", true, [&] { ++completions; });
  });
  ASSERT_TRUE(waitUntil([&] { return completions == 1; }, 5000));
  // The hide that ran the completion started no fade; the second's own hide is 0.2 s away.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(alert.isShowing());
  EXPECT_TRUE(window.hasOverlay(&alert));
  EXPECT_EQ(alert.tipsLabel()->text(), "second");
  ASSERT_TRUE(waitUntil([&] { return !alert.isShowing(); }, 5000));
  EXPECT_EQ(completions, 2);
  alert.hide();
  EXPECT_EQ(completions, 2) << "each completion runs once";
}

// A screen that goes while its tip is up leaves the tip to fade as usual, and nothing behind.
TEST_F(Alert, AnAlertLeftByItsOwnerGoesNowOrOnceItsTipHasFaded) {
  // Both alerts are on the heap because they delete themselves, and a QPointer turns null when its
  // object is destroyed.
  QPointer<MyAlertView> idle = new MyAlertView;
  idle->deleteOnceHidden();
  QPointer<MyAlertView> shown = new MyAlertView;
  shown->showWithTips("saved", 0.2, {});
  shown->deleteOnceHidden();
  // As the event loop would between its rounds: the test runs outside one.
  const auto gone = [](const QPointer<MyAlertView>& alert) {
    // The inner lambda refers to the caller's QPointer, not to a copy, so it must be given a named
    // one that outlives the wait.
    return [&alert] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return alert.isNull();
    };
  };
  // Handling the deferred deletes removes the idle alert but must leave the other, whose tip is
  // still up at this point.
  ASSERT_TRUE(waitUntil(gone(idle)));
  ASSERT_FALSE(shown.isNull());
  EXPECT_TRUE(window.hasOverlay(shown));
  EXPECT_TRUE(waitUntil(gone(shown), 5000));
}

using Indicator = Overlay;

TEST_F(Indicator, CoversTheScreenUntilStoppedOnceAfterTwoStarts) {
  MyIndicatorView indicator;
  // A stop without a start must do nothing.
  indicator.stopAnimating();
  EXPECT_FALSE(window.hasOverlay(&indicator));
  indicator.startAnimating();
  // Starts are not counted: a second one adds no overlay, and the single stop further down ends
  // both.
  indicator.startAnimating();
  EXPECT_EQ(window.overlays().size(), 1);
  EXPECT_TRUE(indicator.indicatorView()->isAnimating());
  indicator.setIsHideMask(true);
  EXPECT_FALSE(indicator.backView()->isVisible());
  tapButton();
  EXPECT_EQ(taps, 0) << "touches stop at the indicator, mask or not";
  indicator.stopAnimating();
  EXPECT_FALSE(window.hasOverlay(&indicator));
  EXPECT_FALSE(indicator.indicatorView()->isAnimating());
  tapButton();
  EXPECT_EQ(taps, 1);
}

TEST(ProgressRing, LabelShowsTheValueAsGivenTheRingClamps) {
  CircleProgressView ring(QRect(0, 0, 40, 40));
  EXPECT_EQ(ring.progressLabel()->text(), "0%");
  EXPECT_EQ(ring.strokeEnd(), 0);
  struct Case {
    double progress;
    const char* text;
    double stroke;
  };
  // The label rounds to the nearest percent, so 0.456 reads 46%, and it follows values outside the
  // range: 1.5 reads 150% and −0.2 reads -20%. The ring's stroke is held between 0 and 1, so the
  // same two give 1 and 0.
  for (const Case& c : {Case{0.5, "50%", 0.5}, Case{0.456, "46%", 0.456}, Case{1, "100%", 1},
                        Case{1.5, "150%", 1}, Case{-0.2, "-20%", 0}, Case{0.37, "37%", 0.37}}) {
    ring.setProgress(c.progress);
    EXPECT_EQ(ring.progressLabel()->text(), c.text);
    EXPECT_DOUBLE_EQ(ring.strokeEnd(), c.stroke);
  }
}

TEST(ProgressRing, ColoursAndWidthReadUnsetUntilSet) {
  CircleProgressView ring(QRect(0, 0, 40, 40));
  EXPECT_FALSE(ring.progressColor().isValid());
  EXPECT_FALSE(ring.progressBackColor().isValid());
  EXPECT_EQ(ring.lineWidth(), 0);
  ring.setProgressColor(QColor(18, 150, 219));
  EXPECT_EQ(ring.progressLabel()->textColor(), QColor(18, 150, 219));
  // Only the progress colour is passed on to the label; the back colour must leave it as it was.
  ring.setProgressBackColor(Qt::lightGray);
  EXPECT_EQ(ring.progressLabel()->textColor(), QColor(18, 150, 219));
  ring.setLineWidth(3);
  EXPECT_EQ(ring.lineWidth(), 3);
  ring.setHideProgressLabel(true);
  // Asks isHidden() because the ring is never shown: isVisible() would be false here even without
  // the call above.
  EXPECT_TRUE(ring.progressLabel()->isHidden());
}

}  // namespace
