#include "events/clip_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <set>
#include <thread>

#include "image_cache/pok_image_cache.h"
#include "platform/testing/file_mode.h"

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

TEST_F(ClipFolder, AFinishedClipByNameAndTypeAndWhereOneIsSaved) {
  EXPECT_FALSE(ClipFiles::getRECVideoPathWithFileName("3_A1", "mov"));
  EXPECT_FALSE(QDir(ClipFiles::folder()).exists()) << "a lookup makes no folder";
  // The save path makes the folder, the user's alone, and puts nothing there.
  EXPECT_EQ(ClipFiles::getSaveFilePathWithFileName("3_A1", "mov"),
            ClipFiles::folder() + "/3_A1.mov");
  EXPECT_EQ(platform::testing::modeOf(ClipFiles::folder()), 0700u);
  EXPECT_EQ(ClipFiles::getLocalRecVideoFileNames(), QStringList{});

  put("3_A1.mov", "mov");
  EXPECT_EQ(ClipFiles::getRECVideoPathWithFileName("3_A1", "mov"),
            ClipFiles::folder() + "/3_A1.mov");
  EXPECT_FALSE(ClipFiles::getRECVideoPathWithFileName("3_A1", "mp4"));
  // What stood at the save path goes; the other type of the same name stays.
  put("3_A1.mp4", "mp4");
  EXPECT_EQ(ClipFiles::getSaveFilePathWithFileName("3_A1", "mov"),
            ClipFiles::folder() + "/3_A1.mov");
  EXPECT_EQ(ClipFiles::getLocalRecVideoFileNames(), QStringList{"3_A1.mp4"});

  // A file where the folder should be: no path.
  QDir(ClipFiles::folder()).removeRecursively();
  QFile blocker(ClipFiles::folder());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(ClipFiles::getSaveFilePathWithFileName("3_A1", "mov"));
  QFile::remove(ClipFiles::folder());
}

TEST_F(ClipFolder, AWholeClipInMemoryIsWrittenAsTheUsersAloneInOneStep) {
  QTemporaryDir outside;
  const QString elsewhere = outside.filePath("elsewhere.mp4");
  const struct {
    const char* what;
    std::function<void()> before;
  } cases[] = {
      {"no folder yet: the write makes it", {}},
      {"over an older clip", [] { put("4_A1.mp4", "an older clip"); }},
      {"in place of a link",
       [&] {
         QFile target(elsewhere);
         ASSERT_TRUE(target.open(QIODevice::WriteOnly));
         target.write("not ours");
         target.close();
         QDir().mkpath(ClipFiles::folder());
         ASSERT_TRUE(QFile::link(elsewhere, ClipFiles::folder() + "/4_A1.mp4"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(ClipFiles::folder()).removeRecursively();
    if (c.before) c.before();
    EXPECT_TRUE(ClipFiles::writeDataToFile("4_A1", "mp4", "the whole clip"));
    EXPECT_EQ(read("4_A1.mp4"), "the whole clip");
    EXPECT_FALSE(QFileInfo(ClipFiles::folder() + "/4_A1.mp4").isSymLink());
    EXPECT_EQ(platform::testing::modeOf(ClipFiles::folder() + "/4_A1.mp4"), 0600u);
    if (!c.before) {
      EXPECT_EQ(platform::testing::modeOf(ClipFiles::folder()), 0700u);
    }
    EXPECT_EQ(ClipFiles::getLocalRecVideoFileNames(), QStringList{"4_A1.mp4"})
        << "no temporary file left";
  }
  QFile target(elsewhere);
  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_EQ(target.readAll(), "not ours");

  // A folder in the clip's place is not replaced, and the write says so.
  QDir(ClipFiles::folder()).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(ClipFiles::folder() + "/4_A1.mp4"));
  EXPECT_FALSE(ClipFiles::writeDataToFile("4_A1", "mp4", "the whole clip"));
  EXPECT_TRUE(QFileInfo(ClipFiles::folder() + "/4_A1.mp4").isDir());
  EXPECT_EQ(ClipFiles::getLocalRecVideoFileNames(), QStringList{"4_A1.mp4"});
}

// Whoever looks at the clip's name while a new clip is written finds the older clip or the new
// one, whole: never a truncated or growing file, never nothing.
TEST_F(ClipFolder, NoHalfWrittenClipEverBearsTheName) {
  const QByteArray older(1000, 'o');
  const QByteArray newer(16 * 1024 * 1024, 'n');
  put("6_A1.mp4", older);
  const QString path = ClipFiles::folder() + "/6_A1.mp4";
  std::atomic<bool> written{false};
  std::set<qint64> seen;
  std::thread watcher([&] {
    while (!written) {
      const QFileInfo info(path);
      seen.insert(info.exists() ? info.size() : -1);
    }
  });
  const bool ok = ClipFiles::writeDataToFile("6_A1", "mp4", newer);
  written = true;
  watcher.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(read("6_A1.mp4"), newer);
  for (const qint64 size : seen) EXPECT_TRUE(size == older.size() || size == newer.size()) << size;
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
      {"written over", [] { return ClipFiles::writeDataToFile("9_A1", "mp4", "new clip"); }},
      {"its save path taken",
       [] { return ClipFiles::getSaveFilePathWithFileName("9_A1", "mp4").has_value(); }},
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
