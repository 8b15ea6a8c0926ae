/*
 * Checks solid-colour images, scaling to a width, suffix joining and thumbnails taken from a
 * video's first frame. The thumbnail tests write real clips into a temporary directory and pass a
 * cache that keeps its files there too, so each test starts with nothing stored. A clip's upper
 * half is red, and the side on which the red ends up tells whether its rotation was applied. The
 * last test goes through the process-wide cache instead and flushes it before ending.
 */
#include "ui_foundation/my_image.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "image_cache/pok_image_cache.h"
#include "test_clip.h"
#include "ui_foundation/add_suffix.h"

namespace {

// Compares every pixel exactly. An empty image also passes, so the size has to be checked
// separately.
bool wholly(const QImage& image, QColor colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) != colour) return false;
    }
  }
  return true;
}

TEST(MyImage, SolidColourTakesTheRectsSizeOnly) {
  const QImage image = MyImage::createImageWithColor(QColor(10, 200, 30), QRectF(10, 10, 40, 20));
  EXPECT_EQ(image.size(), QSize(40, 20));
  EXPECT_TRUE(wholly(image, QColor(10, 200, 30)));
  // One side of zero is enough for a null image, even when the other is 20.
  for (const QRectF& empty : {QRectF(0, 0, 0, 0), QRectF(5, 5, 0, 20), QRectF(5, 5, 20, 0)}) {
    EXPECT_TRUE(MyImage::createImageWithColor(Qt::red, empty).isNull());
  }
}

TEST(MyImage, ScaleToWidthShrinksOnlyWiderImages) {
  QImage wide(400, 300, QImage::Format_RGB32);
  wide.fill(Qt::green);
  const QImage scaled = MyImage::scaleToWidth(wide, 100);
  // The height follows the ratio: 300 × 100 / 400 = 75.
  EXPECT_EQ(scaled.size(), QSize(100, 75));
  for (double width : {400.0, 500.0}) {
    // The very same picture, not a copy.
    EXPECT_EQ(MyImage::scaleToWidth(wide, width).cacheKey(), wide.cacheKey());
  }
}

TEST(AddSuffix, AppendsAPointAndTheSuffix) {
  EXPECT_EQ(addSuffix("clip", "mp4"), "clip.mp4");
  EXPECT_EQ(addSuffix("clip", ""), "clip.");
  EXPECT_EQ(addSuffix("a.b", "c"), "a.b.c");
}

class ThumbnailTest : public ::testing::Test {
 protected:
  QString file(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  QTemporaryDir dir_;
  // Declared after dir_ because its initializer calls file(), which reads dir_. At the end the
  // cache goes first and the directory is removed after it.
  PokImageCache cache_{file("ImageCache")};
};

// Which way the red half of the stored picture ends up in the thumbnail.
enum class RedAt { Top, Right, Bottom, Left };

// Expects exactly one half to be red; a picture without red would read as Left. If the upper and
// lower samples differ, the border runs across and they decide. If they agree, the halves lie side
// by side and one sample on the right decides. For 100 × 178 the points are (25, 22), (25, 155)
// and (87, 44).
RedAt redSide(const QImage& image) {
  const auto reddish = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.red() > 180 && c.blue() < 90;
  };
  // Samples away from the border between the halves, whichever way it runs.
  const int w = image.width(), h = image.height();
  const bool top = reddish(w / 4, h / 8), bottom = reddish(w / 4, h * 7 / 8);
  if (top != bottom) return top ? RedAt::Top : RedAt::Bottom;
  return reddish(w * 7 / 8, h / 4) ? RedAt::Right : RedAt::Left;
}

// The width of 100 is that of the upright picture. Unturned, 180 × 100 / 320 = 56.25 gives a
// height of 56; turned by a quarter the picture is 180 × 320, and 320 × 100 / 180 = 177.8 gives
// 178.
TEST_F(ThumbnailTest, FirstFrameComesOutUprightAtWidth100) {
  struct Case {
    int clockwise;
    QSize size;
    RedAt red;
  };
  // Stored 320 × 180 with red on top.
  const Case cases[] = {
      {0, {100, 56}, RedAt::Top},
      {90, {100, 178}, RedAt::Right},
      {-90, {100, 178}, RedAt::Left},
      {180, {100, 56}, RedAt::Bottom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clockwise);
    // Each case needs its own name: the path is the cache key, so a reused one would return the
    // previous case's thumbnail.
    const QString path = file(QString("clip%1.mp4").arg(c.clockwise));
    ASSERT_TRUE(writeTestClip(path, 320, 180, c.clockwise));
    const QImage thumbnail = MyImage::getImageFilePath(path, cache_);
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.size(), c.size);
    EXPECT_EQ(redSide(thumbnail), c.red);
  }
}

TEST_F(ThumbnailTest, IsKeptInMemoryAndOnDisk) {
  const QString path = file("clip.mp4");
  ASSERT_TRUE(writeTestClip(path, 320, 180, 90));
  const QImage first = MyImage::getImageFilePath(path, cache_);
  ASSERT_FALSE(first.isNull());
  cache_.flush();
  // The clip is gone: later answers can only come from the cache.
  QFile::remove(path);
  EXPECT_EQ(MyImage::getImageFilePath(path, cache_).cacheKey(), first.cacheKey());

  // A second cache on the same directory starts with empty memory and has to read the file. The
  // stored picture is already upright, so turning it again by 90 degrees would move the red from
  // the right to the bottom.
  PokImageCache restarted(file("ImageCache"));
  const QImage fromDisk = MyImage::getImageFilePath(path, restarted);
  EXPECT_EQ(fromDisk.size(), QSize(100, 178));
  EXPECT_EQ(redSide(fromDisk), RedAt::Right);
}

TEST_F(ThumbnailTest, AClipNarrowerThan100KeepsItsSize) {
  const QString path = file("small.mp4");
  ASSERT_TRUE(writeTestClip(path, 64, 48, 0));
  EXPECT_EQ(MyImage::getImageFilePath(path, cache_).size(), QSize(64, 48));
}

TEST_F(ThumbnailTest, AFileWithoutVideoGivesNoneAndIsTriedAgain) {
  const QString path = file("notes.mp4");
  QFile text(path);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("this is not a video\n");
  text.close();
  // A failure must not be remembered under the path, or the real clip written there later would
  // never get its thumbnail.
  EXPECT_TRUE(MyImage::getImageFilePath(path, cache_).isNull());
  EXPECT_TRUE(MyImage::getImageFilePath(file("missing.mp4"), cache_).isNull());
  EXPECT_TRUE(MyImage::getImageFilePath("", cache_).isNull());

  // Once the path holds a real clip the next call makes its thumbnail.
  QFile::remove(path);
  ASSERT_TRUE(writeTestClip(path, 320, 180, 0));
  EXPECT_EQ(MyImage::getImageFilePath(path, cache_).size(), QSize(100, 56));
}

// A clip's header can declare any picture size: above 4K nothing is decoded, so no picture of
// that size is ever made.
TEST_F(ThumbnailTest, AClipAbove4KGivesNone) {
  struct Case {
    int width, height;
    bool shown;
  };
  // The width limit includes 4096, and 16 columns more are refused. The accepted clip gives 2160 ×
  // 100 / 4096 = 52.7, so a height of 53, while a null image has the size 0 × 0.
  const Case cases[] = {{4096, 2160, true}, {4112, 2160, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 x %2").arg(c.width).arg(c.height).toStdString());
    const QString path = file(QString("clip%1x%2.mp4").arg(c.width).arg(c.height));
    ASSERT_TRUE(writeTestClip(path, c.width, c.height, 0));
    const QImage thumbnail = MyImage::getImageFilePath(path, cache_);
    EXPECT_EQ(thumbnail.size(), c.shown ? QSize(100, 53) : QSize(0, 0));
  }
}

TEST_F(ThumbnailTest, TheSharedCacheServesTheOneArgumentForm) {
  const QString path = file("shared.mp4");
  ASSERT_TRUE(writeTestClip(path, 320, 180, 0));
  const QImage thumbnail = MyImage::getImageFilePath(path);
  ASSERT_FALSE(thumbnail.isNull());
  EXPECT_EQ(PokImageCache::shareImageCache().imageFromMemoryCacheForKey(path).cacheKey(),
            thumbnail.cacheKey());
  // Its disk write ends before the process does: a write left running met Qt's teardown.
  PokImageCache::shareImageCache().flush();
}

}  // namespace
