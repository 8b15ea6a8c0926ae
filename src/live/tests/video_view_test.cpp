#include <gtest/gtest.h>

#include "live/brightness_view.h"
#include "live/live_video_view.h"
#include "live/volume_view.h"
#include "media/view/eagl_view.h"
#include "platform/testing/quiet_sound_server.h"
#include "platform/testing/wait.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace live {
namespace {

namespace mouse = platform::testing::window_mouse;

using platform::testing::fingerPause;
using platform::testing::quietFor;
using platform::testing::waitUntil;

// The volume, the screen brightness and the overlay, as plain values.
struct FakeFaders : LiveVideoView::Faders {
  float volume = 0.8f;
  float brightness = 0.5f;
  int64_t level = -1;
  ui::View overlay;
  float getVolume() override { return volume; }
  void setSysVolumWith(float v) override { volume = v; }
  float screenBrightness() override { return brightness; }
  void setScreenBrightness(float b) override { brightness = b; }
  QWidget* brightnessView() override { return &overlay; }
  void setBrightness(int64_t n) override { level = n; }
};

// The video area 30 points down the screen, as under the live screen's top bar, with the
// picture in it at rest.
class VideoView : public ::testing::Test {
 protected:
  static constexpr int kWidth = 375;
  static constexpr int kHeight = 211;

  void SetUp() override {
    window.makeKeyAndVisible();
    root = new QWidget(&window);
    root->setGeometry(window.rect());
    root->show();
    video = new LiveVideoView(root);
    if (useFakes) video->setFaders(faders);
    video->setGeometry(0, 30, kWidth, kHeight);
    video->show();
    picture = new media::EAGLView;
    picture->setGeometry(0, 0, kWidth, kHeight);
    video->addSubview(picture);
    video->addBrightnessViewFor(root);
    ASSERT_TRUE(waitUntil([&] { return picture->isValid(); }));
    // As the live screen does: the picture takes its drawing size from its frame.
    picture->setAllowSetScreen(true);
    picture->layoutSubviews();
  }
  // The overlay belongs to the fakes, not to the window.
  void TearDown() override { faders->overlay.setParent(nullptr); }
  bool atRest() const {
    return video->zoomScale() == 1.0 && video->scaleLabel()->isHidden() &&
           video->faderPanGesture()->isEnabled() && picture->allowSetScreen();
  }
  // Where the visible area's middle lies in the picture, in the picture's 1x points.
  QPointF middleInPicture() const {
    const QPointF middle =
        picture->mapFrom(video->viewport(), QPointF(kWidth / 2.0, kHeight / 2.0));
    return middle / video->zoomScale();
  }
  void dragOnVideo(QPoint from, QPoint step, int moves) {
    QWidget* target = video->viewport();
    mouse::press(target, from);
    QPoint at = from;
    for (int i = 0; i < moves; ++i) {
      fingerPause(10);
      at += step;
      mouse::move(target, at, 16);
    }
    mouse::release(target, at, 16);
  }

  bool useFakes = true;
  ui::Window window;
  QWidget* root = nullptr;
  LiveVideoView* video = nullptr;
  media::EAGLView* picture = nullptr;
  std::shared_ptr<FakeFaders> faders = std::make_shared<FakeFaders>();
};

TEST(VideoViewRect, ADoubleTapAsksForATenthOfTheViewAroundTheTap) {
  struct Case {
    QPointF tap;
    QSizeF view;
    qreal max;
    QRectF rect;
  };
  const Case cases[] = {
      {{187.5, 105.5}, {375, 211}, 10, {168.75, 94.95, 37.5, 21.1}},
      {{0, 0}, {375, 211}, 10, {-18.75, -10.55, 37.5, 21.1}},
      {{100, 50}, {667, 375}, 10, {66.65, 31.25, 66.7, 37.5}},
      {{100, 50}, {300, 200}, 2, {25, 0, 150, 100}},
  };
  for (const Case& c : cases) {
    const QRectF r = LiveVideoView::doubleTapZoomRect(c.tap, c.view, c.max);
    EXPECT_NEAR(r.x(), c.rect.x(), 1e-9);
    EXPECT_NEAR(r.y(), c.rect.y(), 1e-9);
    EXPECT_NEAR(r.width(), c.rect.width(), 1e-9);
    EXPECT_NEAR(r.height(), c.rect.height(), 1e-9);
  }
}

TEST_F(VideoView, ADoubleTapZoomsTenfoldAroundTheTapAndASecondOneBack) {
  EXPECT_TRUE(atRest());
  // The tap point is the same in the visible area and in the picture at rest; the view's own
  // place on the screen (30 points down) plays no part.
  mouse::doubleClick(video->viewport(), {100, 50});
  ASSERT_TRUE(
      waitUntil([&] { return video->zoomScale() == 10.0 && !video->scaleLabel()->isHidden(); }));
  ASSERT_TRUE(waitUntil([&] { return video->scaleLabel()->text() == "10.0x"; }));
  const QPointF middle = middleInPicture();
  EXPECT_NEAR(middle.x(), 100, 1.0);
  EXPECT_NEAR(middle.y(), 50, 1.0);
  EXPECT_FALSE(video->faderPanGesture()->isEnabled());
  EXPECT_FALSE(picture->allowSetScreen());
  EXPECT_EQ(picture->size(), QSize(kWidth * 10, kHeight * 10));
  EXPECT_EQ(video->scaleLabel()->geometry(), QRect(20, 20, 50, 20)) << "in the visible corner";

  mouse::doubleClick(video->viewport(), {300, 150});
  ASSERT_TRUE(
      waitUntil([&] { return video->zoomScale() == 1.0 && video->scaleLabel()->isHidden(); }));
  EXPECT_TRUE(video->faderPanGesture()->isEnabled());
  EXPECT_EQ(picture->geometry(), QRect(0, 0, kWidth, kHeight));
}

TEST_F(VideoView, ZoomStaysBetweenOneAndTenAndTheLabelRoundsUpToATenth) {
  struct Case {
    qreal asked;
    qreal scale;
    const char* label;
    bool rest;
  };
  const Case cases[] = {{20, 10, "10.0x", false},
                        {0.5, 1, "1.0x", true},
                        {1.04, 1.04, "1.1x", false},
                        {3.0, 3.0, "3.0x", false},
                        {1.0, 1.0, "1.0x", true}};
  for (const Case& c : cases) {
    // As a pinch would: it begins, moves the scale and ends there.
    emit video->willBeginZooming();
    video->setZoomScale(c.asked);
    emit video->didEndZooming(video->zoomScale());
    EXPECT_EQ(video->zoomScale(), c.scale) << c.asked;
    EXPECT_EQ(video->scaleLabel()->text(), c.label) << c.asked;
    EXPECT_EQ(video->scaleLabel()->isHidden(), c.rest) << c.asked;
    EXPECT_EQ(video->faderPanGesture()->isEnabled(), c.rest) << c.asked;
  }
}

TEST_F(VideoView, CancellingTheZoomReturnsToRestAndDoesNothingAtRest) {
  const int drawing = picture->drawingWidth();
  video->cancleZoom();
  EXPECT_TRUE(atRest());
  EXPECT_EQ(picture->drawingWidth(), drawing);

  video->setZoomScale(4, true);
  ASSERT_TRUE(waitUntil([&] { return video->zoomScale() == 4.0; }));
  EXPECT_FALSE(picture->allowSetScreen());
  EXPECT_EQ(picture->drawingWidth(), drawing) << "zoomed, the picture keeps its drawing size";
  video->cancleZoom();
  EXPECT_TRUE(atRest());
  EXPECT_EQ(picture->size(), QSize(kWidth, kHeight));
  EXPECT_EQ(picture->drawingWidth(), drawing);
}

TEST_F(VideoView, AVerticalPanOnTheRightStepsTheVolumeNeverBelowThreeTenths) {
  faders->volume = 0.8f;
  // Down: the first move begins the pan, each of the other nine is one step down.
  dragOnVideo({300, 40}, {0, 12}, 10);
  EXPECT_NEAR(faders->volume, 0.8f - 9 * 0.03f, 1e-4);
  EXPECT_TRUE(faders->overlay.isHidden()) << "the brightness overlay never shows on the right";
  EXPECT_NEAR(faders->brightness, 0.5f, 1e-6);

  faders->volume = 0.35f;
  dragOnVideo({300, 40}, {0, 12}, 10);
  EXPECT_NEAR(faders->volume, 0.3f, 1e-6);
  faders->volume = 0.2f;  // already under: a step down lifts it to the floor
  dragOnVideo({300, 40}, {0, 12}, 3);
  EXPECT_NEAR(faders->volume, 0.3f, 1e-6);

  faders->volume = 0.95f;
  dragOnVideo({300, 160}, {0, -12}, 10);
  EXPECT_NEAR(faders->volume, 1.0f, 1e-6);
}

TEST_F(VideoView, AVerticalPanOnTheLeftStepsTheBrightnessAndShowsItsLevel) {
  faders->brightness = 0.5f;
  video->recordInitValue();
  QWidget* target = video->viewport();
  mouse::press(target, {60, 160});
  QPoint at(60, 160);
  for (int i = 0; i < 10; ++i) {
    fingerPause(10);
    at += QPoint(0, -12);
    mouse::move(target, at, 16);
  }
  EXPECT_NEAR(faders->brightness, 0.5f + 9 * 0.03f, 1e-4);
  EXPECT_EQ(faders->level, static_cast<int64_t>(faders->brightness * 16));
  ASSERT_TRUE(waitUntil([&] { return !faders->overlay.isHidden(); }));  // faded in
  EXPECT_EQ(faders->overlay.size(), QSize(155, 155));
  EXPECT_EQ(faders->overlay.geometry().center(), root->rect().center());
  mouse::release(target, at, 16);
  ASSERT_TRUE(waitUntil([&] { return faders->overlay.isHidden(); }));

  // Leaving puts back the brightness found on entry.
  video->reset();
  EXPECT_EQ(faders->brightness, 0.5f);

  // Down stops once at or under 0.3 (no clamp: 0.31 becomes 0.28).
  faders->brightness = 0.31f;
  dragOnVideo({60, 40}, {0, 12}, 5);
  EXPECT_NEAR(faders->brightness, 0.28f, 1e-4);
}

TEST_F(VideoView, AMostlySidewaysPanChangesNothingYetItsEndFadesTheOverlay) {
  faders->overlay.show();
  dragOnVideo({60, 100}, {12, 2}, 10);
  EXPECT_NEAR(faders->brightness, 0.5f, 1e-6);
  EXPECT_NEAR(faders->volume, 0.8f, 1e-6);
  EXPECT_FALSE(video->isVerticalPan());
  ASSERT_TRUE(waitUntil([&] { return faders->overlay.isHidden(); }));
}

TEST_F(VideoView, ZoomedThePanIsOffAndDragsMoveThePicture) {
  video->setZoomScale(3, true);
  ASSERT_TRUE(
      waitUntil([&] { return video->zoomScale() == 3.0 && !video->scaleLabel()->isHidden(); }));
  const QPoint before = video->contentOffset();
  dragOnVideo({300, 150}, {-12, -6}, 10);
  EXPECT_NEAR(faders->volume, 0.8f, 1e-6) << "no volume step while zoomed";
  ASSERT_TRUE(waitUntil([&] { return video->contentOffset() != before; }, 5000));
}

// As the live screen has it, with nothing injected: the sound server's output (a null sink
// under the test environment) and the key window's brightness. The levels are set on the
// server no other test plays on, so the tests beside it are not turned down.
class VideoViewOnTheSystem : public VideoView {
 protected:
  void SetUp() override {
    useFakes = false;
    VideoView::SetUp();
  }

 private:
  platform::testing::QuietSoundServer server_;
};

TEST_F(VideoViewOnTheSystem, PansSetTheOutputVolumeOnTheRightAndTheWindowBrightnessOnTheLeft) {
  VolumeView::setSysVolumWith(0.8f);
  window.setBrightness(0.5);
  dragOnVideo({300, 40}, {0, 12}, 10);
  EXPECT_NEAR(VolumeView::getVolume(), 0.8f - 9 * 0.03f, 1e-3);
  EXPECT_DOUBLE_EQ(window.brightness(), 0.5);

  dragOnVideo({60, 160}, {0, -12}, 10);
  EXPECT_NEAR(window.brightness(), 0.5 + 9 * 0.03, 1e-3);
  EXPECT_EQ(BrightnessView::instance()->brightness(),
            static_cast<int64_t>(static_cast<float>(window.brightness()) * 16));
  EXPECT_NEAR(VolumeView::getVolume(), 0.8f - 9 * 0.03f, 1e-3);
}

}  // namespace
}  // namespace live
