#include <gtest/gtest.h>

#include <QString>
#include <cmath>

#include "media/view/matrix_helpers.h"
#include "media/view/picture_fit.h"
#include "media/view/zoom_pan.h"

namespace media {
namespace {

TEST(PictureFitTest, PortraitFillsTheWidthLandscapeTheHeight) {
  struct Case {
    int viewW, viewH, videoW, videoH;
    bool landscape;
    PictureRect expected;
  };
  const Case cases[] = {
      {2000, 1000, 640, 480, true, {333, 0, 1333, 1000}},
      {750, 1334, 1280, 720, false, {0, 456, 750, 421}},
      {640, 360, 640, 360, false, {0, 0, 640, 360}},
      {1000, 500, 1280, 480, true, {-166, 0, 1333, 500}},  // wider than the area: overhangs
      {0, 0, 640, 360, false, {0, 0, 0, 0}},               // before the first layout
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitPicture(c.viewW, c.viewH, c.videoW, c.videoH, c.landscape), c.expected)
        << c.viewW << "x" << c.viewH << " " << c.videoW << "x" << c.videoH;
  }
}

// A texture cropped to fill a target of another shape: the long direction loses equal parts on
// both sides; the other keeps all of the texture.
TEST(TextureCropTest, CropsTheLongerDirectionEquallyOnBothSides) {
  struct Case {
    QSizeF texture, target;
    QRectF expected;
  };
  const double phone = 375.0 * 360 / (640 * 667);  // a 640 x 360 texture filling 375 x 667
  const Case cases[] = {
      {{1280, 720}, {720, 720}, {0.21875, 0, 0.5625, 1}},
      {{1280, 720}, {1280, 360}, {0, 0.25, 1, 0.5}},
      {{1280, 720}, {1920, 1080}, {0, 0, 1, 1}},  // same shape, another size: no crop
      {{640, 360}, {375, 667}, {(1 - phone) / 2, 0, phone, 1}},
      {{1280, 720}, {0, 0}, {0, 0, 1, 1}},  // before the first layout
      {{0, 0}, {375, 667}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1x%2 to %3x%4")
                     .arg(c.texture.width())
                     .arg(c.texture.height())
                     .arg(c.target.width())
                     .arg(c.target.height())
                     .toStdString());
    const QRectF crop = textureSamplingRectForCroppingTextureWithAspectRatio(c.texture, c.target);
    EXPECT_NEAR(crop.x(), c.expected.x(), 1e-9);
    EXPECT_NEAR(crop.y(), c.expected.y(), 1e-9);
    EXPECT_NEAR(crop.width(), c.expected.width(), 1e-9);
    EXPECT_NEAR(crop.height(), c.expected.height(), 1e-9);
  }
}

TEST(ZoomPanTest, UnzoomedShowsTheWholePicture) {
  ZoomPan zoom;
  const auto t = zoom.textureCoordinates(640, 360, 1.0, 1.0);
  EXPECT_EQ(t, (std::array<float, 8>{0, 1, 1, 1, 0, 0, 1, 0}));
  EXPECT_FALSE(zoom.isScaling());
}

TEST(ZoomPanTest, ZoomAndPanStayInsideThePicture) {
  ZoomPan zoom;
  zoom.textureCoordinates(1280, 720, 1.0, 1.0);  // takes the centre at factor 1
  zoom.setScale(2.0f, 0);
  EXPECT_TRUE(zoom.isScaling());
  auto t = zoom.textureCoordinates(1280, 720, 1.0, 1.0);
  EXPECT_FLOAT_EQ(t[0], 0.25f);  // left
  EXPECT_FLOAT_EQ(t[4], 0.25f);
  EXPECT_FLOAT_EQ(t[5], 0.25f);  // top
  EXPECT_FLOAT_EQ(t[2], 0.75f);
  zoom.setMove(2000.0f, 0.0f, 0);  // 1.5625 texture widths: pulled back to the right edge
  t = zoom.textureCoordinates(1280, 720, 1.0, 1.0);
  EXPECT_FLOAT_EQ(t[0], 0.5f);
  EXPECT_FLOAT_EQ(t[2], 1.0f);
  zoom.setMove(-5000.0f, -5000.0f, 0);
  t = zoom.textureCoordinates(1280, 720, 1.0, 1.0);
  EXPECT_FLOAT_EQ(t[0], 0.000001f);
  EXPECT_FLOAT_EQ(t[5], 0.00001f);
}

TEST(ZoomPanTest, ScaleSteps) {
  struct Case {
    float committed, step, scale, committedAfter;
  };
  const Case cases[] = {
      {1.0f, 0.5f, 1.0f, 1.0f},    // zooming out below 1 clamps
      {8.0f, 3.0f, 10.0f, 10.0f},  // adds, clamps, and commits at once
      {4.0f, 0.5f, 2.0f, 4.0f},    // zooming out multiplies
      {2.0f, 1.5f, 2.5f, 2.0f},
  };
  for (const Case& c : cases) {
    ZoomPan zoom;
    zoom.setScale(c.committed, 0);
    zoom.setScale(c.committed, 0);
    zoom.setScale(0.0f, 1);  // commit
    ASSERT_FLOAT_EQ(zoom.committedScale(), c.committed);
    zoom.setScale(c.step, 0);
    EXPECT_FLOAT_EQ(zoom.scale(), c.scale) << c.committed << " " << c.step;
    EXPECT_FLOAT_EQ(zoom.committedScale(), c.committedAfter);
  }
}

TEST(MatrixHelpersTest, Loads) {
  float m[16];
  mat4f_LoadPerspective(static_cast<float>(M_PI / 2), 1.0f, 1.0f, 3.0f, m);
  EXPECT_NEAR(m[0], 1.0f, 1e-6);
  EXPECT_NEAR(m[5], 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(m[10], -2.0f);
  EXPECT_FLOAT_EQ(m[11], -1.0f);
  EXPECT_FLOAT_EQ(m[14], -3.0f);
  EXPECT_FLOAT_EQ(m[15], 0.0f);
  mat4f_LoadOrtho(-1, 1, -1.5f, 1.5f, -1, 1, m);
  EXPECT_FLOAT_EQ(m[0], 1.0f);
  EXPECT_FLOAT_EQ(m[5], 1.0f / 1.5f);
  EXPECT_FLOAT_EQ(m[10], -1.0f);
  EXPECT_FLOAT_EQ(m[12] + m[13] + m[14], 0.0f);
  mat4f_LoadTranslation({1, 2, 3}, m);
  EXPECT_FLOAT_EQ(m[12], 1.0f);
  EXPECT_FLOAT_EQ(m[14], 3.0f);
  EXPECT_FLOAT_EQ(m[0] + m[5] + m[10] + m[15], 4.0f);
  mat4f_LoadZRotation(static_cast<float>(M_PI / 2), m);
  EXPECT_NEAR(m[1], 1.0f, 1e-6);
  EXPECT_NEAR(m[4], -1.0f, 1e-6);
}

TEST(MatrixHelpersTest, Multiply) {
  float identity[16], scale[16], rotation[16], out[16];
  mat4f_LoadIdentity(identity);
  mat4f_LoadScale({2, 3, 4}, scale);
  mat4f_MultiplyMat4f(identity, scale, out);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], scale[i]);
  // Rotating x by 90 degrees about x after scaling: y goes to z.
  mat4f_LoadXRotation(static_cast<float>(M_PI / 2), rotation);
  mat4f_MultiplyMat4f(rotation, scale, out);
  EXPECT_NEAR(out[5], 0.0f, 1e-6);  // column 1 (y) row 1
  EXPECT_NEAR(out[6], 3.0f, 1e-6);  // column 1 row 2: y scaled by 3 ends in z
  mat4f_LoadYRotation(static_cast<float>(M_PI), rotation);
  EXPECT_NEAR(rotation[0], -1.0f, 1e-6);
  EXPECT_NEAR(rotation[10], -1.0f, 1e-6);
}

}  // namespace
}  // namespace media
