#include "events/clip_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>

#include "image_cache/pok_image_cache.h"

namespace events {
namespace {

void put(const QString& name, const QByteArray& bytes) {
  QDir().mkpath(ClipFiles::folder());
  QFile file(ClipFiles::folder() + "/" + name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray read(const QString& name) {
  QFile file(ClipFiles::folder() + "/" + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ClipFolder : public ::testing::Test {
 protected:
  void SetUp() override { QDir(ClipFiles::folder()).removeRecursively(); }
  void TearDown() override { QDir(ClipFiles::folder()).removeRecursively(); }
};

TEST_F(ClipFolder, WithoutTheFolderLookupsFindNothingAndCreateNothing) {
  EXPECT_FALSE(ClipFiles::getLocalRecVideoFileNames());
  EXPECT_FALSE(ClipFiles::getLocalVideoPathWithFileName("1_A1"));
  EXPECT_TRUE(ClipFiles::deleteRecVideoFileWithFileName("1_A1"));
  EXPECT_FALSE(QDir(ClipFiles::folder()).exists());
  // The first request's offset makes the folder and an empty partial.
  EXPECT_EQ(ClipFiles::getDownloadFileOffetWithFileName("1_A1"), 0u);
  EXPECT_EQ(ClipFiles::getLocalRecVideoFileNames(), QStringList{"1_A1.quorvel"});
}

TEST_F(ClipFolder, Mp4BeforeMovAndDeleteOneAtATime) {
  put("5_A1.mp4", "mp4");
  put("5_A1.mov", "mov");
  put("5.mp4", "live");  // a live recording of the same second
  EXPECT_EQ(ClipFiles::getLocalVideoPathWithFileName("5_A1"), ClipFiles::folder() + "/5_A1.mp4");
  EXPECT_TRUE(ClipFiles::deleteRecVideoFileWithFileName("5_A1"));
  EXPECT_EQ(ClipFiles::getLocalVideoPathWithFileName("5_A1"), ClipFiles::folder() + "/5_A1.mov");
  EXPECT_TRUE(ClipFiles::deleteRecVideoFileWithFileName("5_A1.mov"));
  EXPECT_FALSE(ClipFiles::getLocalVideoPathWithFileName("5_A1"));
  EXPECT_EQ(read("5.mp4"), "live");
  EXPECT_TRUE(ClipFiles::deleteRecVideoFileWithFileName("nothing"));
}

TEST_F(ClipFolder, TheListingHoldsPartialsAndRecordingsToo) {
  put("7_A1.quorvel", "");
  put("7_A1.mp4", "x");
  put("1797000000.mp4", "y");
  auto names = *ClipFiles::getLocalRecVideoFileNames();
  names.sort();
  EXPECT_EQ(names, (QStringList{"1797000000.mp4", "7_A1.mp4", "7_A1.quorvel"}));
}

TEST_F(ClipFolder, AWholePartialReplacesTheOlderClipInOneStep) {
  put("9_A1.mp4", "old");
  put("9_A1.quorvel", "new clip");
  EXPECT_TRUE(ClipFiles::saveReceiveDataWithFileName("9_A1", "mp4"));
  EXPECT_EQ(read("9_A1.mp4"), "new clip");
  EXPECT_FALSE(ClipFiles::getRECVideoPathWithFileName("9_A1.quorvel"));
}

// A clip that goes or is replaced takes its thumbnail with it, or the next clip stored under its
// name shows the old picture: the event list's "File Error!" delete by clip name, the library's
// delete by file name, and a finished download over an older clip.
TEST_F(ClipFolder, AClipThatGoesOrIsReplacedTakesItsThumbnail) {
  const struct {
    const char* way;
    std::function<bool()> act;
  } cases[] = {
      {"by clip name", [] { return ClipFiles::deleteRecVideoFileWithFileName("9_A1"); }},
      {"by file name", [] { return ClipFiles::deleteRecVideoFileWithFileName("9_A1.mp4"); }},
      {"downloaded over",
       [] {
         put("9_A1.quorvel", "new clip");
         return ClipFiles::saveReceiveDataWithFileName("9_A1", "mp4");
       }},
  };
  auto& cache = PokImageCache::shareImageCache();
  const QString path = QDir(ClipFiles::folder()).filePath("9_A1.mp4");
  QImage thumbnail(4, 3, QImage::Format_RGB32);
  thumbnail.fill(Qt::red);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    put("9_A1.mp4", "old");
    cache.storeImage(thumbnail, path);
    cache.flush();
    ASSERT_TRUE(c.act());
    cache.flush();
    EXPECT_TRUE(cache.imageFromMemoryCacheForKey(path).isNull());
    EXPECT_FALSE(QFile::exists(cache.diskCachePathWithKey(path)));
  }
}

}  // namespace
}  // namespace events
