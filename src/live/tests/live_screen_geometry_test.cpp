/*
 * Pins the layout numbers of the live screen as plain arithmetic, with no window or session
 * opened. The cases go from the default height of the picture area, through the height that fits a
 * given picture, to the picture's frame inside its box and the rectangle the flash shrinks to.
 */
#include "live/live_screen_geometry.h"

#include <gtest/gtest.h>

namespace live {
namespace {

TEST(LiveScreenGeometry, DefaultHeightsByDeviceTypeOnA375PointScreen) {
  // The device type picks the ratio: type 2 gives 375 * 400 / 720 = 208.33, types 3 and 4 give 375
  // * 9 / 16 = 210.9375, and 0 and 5 share type 1's 300.
  const std::pair<int, double> cases[] = {
      {1, 300}, {2, 375.0 * 400 / 720}, {3, 210.9375}, {4, 210.9375}, {0, 300}, {5, 300}};
  for (const auto& [type, height] : cases) {
    EXPECT_DOUBLE_EQ(LiveScreenGeometry::defaultVideoHeight(type, 375), height) << type;
  }
  EXPECT_NEAR(LiveScreenGeometry::defaultVideoHeight(2, 375), 208.33, 0.01);
}

TEST(LiveScreenGeometry, TheAreaFitsThePicturesAspectAndNeverDividesByNothing) {
  struct Case {
    QSize picture;
    float height;
  };
  const Case cases[] = {
      {{1280, 720}, 210.9375f}, {{640, 480}, 281.25f}, {{640, 360}, 210.9375f}, {{0, 0}, 0.f},
      {{640, 0}, 0.f},          {{0, 480}, 0.f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LiveScreenGeometry::fittedVideoHeight(375, c.picture), c.height)
        << c.picture.width() << "x" << c.picture.height();
  }
}

TEST(LiveScreenGeometry, ThePictureFillsTheWidthInPortraitAndTheHeightInLandscape) {
  struct Case {
    QSizeF box;
    QSize picture;
    bool landscape;
    QRectF frame;
  };
  // In portrait 640x360 becomes 375x210.9375, which leaves (300 - 210.9375) / 2 = 44.53125 above
  // it in a 300 high box.
  const Case cases[] = {
      {{375, 210.9375}, {640, 360}, false, {0, 0, 375, 210.9375}},
      {{375, 300}, {640, 360}, false, {0, 44.53125, 375, 210.9375}},
      {{667, 375}, {640, 360}, true, {0.1666870117, 0, 666.6666870117, 375}},
      {{667, 375}, {640, 480}, true, {83.5, 0, 500, 375}},
      {{667, 375}, {0, 0}, true, {0, 0, 667, 375}},
  };
  for (const auto& c : cases) {
    const QRectF frame = LiveScreenGeometry::pictureFrame(
        float(c.box.width()), float(c.box.height()), c.picture, c.landscape);
    EXPECT_NEAR(frame.x(), c.frame.x(), 1e-3);
    EXPECT_NEAR(frame.y(), c.frame.y(), 1e-3);
    EXPECT_NEAR(frame.width(), c.frame.width(), 1e-3);
    EXPECT_NEAR(frame.height(), c.frame.height(), 1e-3);
  }
}

TEST(LiveScreenGeometry, TheFlashShrinksIntoTheLowerLeftCorner) {
  // Both sides shrink to 30 percent, 112.5 by 60, while the lower edge stays at 30 + 200 = 230, so
  // the top lands at 170.
  EXPECT_EQ(LiveScreenGeometry::flashTarget({0, 30, 375, 200}), QRectF(0, 170, 112.5, 60));
  EXPECT_EQ(LiveScreenGeometry::flashTarget({}), QRectF());
}

}  // namespace
}  // namespace live
