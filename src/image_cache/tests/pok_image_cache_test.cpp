/*
 * Checks PokImageCache against real PNG files in a temporary folder. Many tests write through one
 * cache, flush it, and then open a second one over the same folder: its memory starts empty, so
 * whatever it returns must have come from disk. Pictures of one solid colour stand for their keys,
 * so comparing a single pixel tells which store was read back. The test on oversized files decodes
 * in a forked child under an address space limit, so running out of memory ends the child and not
 * the test run.
 */
#include "image_cache/pok_image_cache.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "platform/paths.h"

namespace {

// RGB32 has no transparency and PNG is lossless, so the colour compares exactly after a trip
// through disk.
QImage solid(QColor colour, int w = 8, int h = 6) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// A null picture gives an invalid QColor, which equals none of the expected colours, so a missing
// entry fails the comparison.
QColor colourOf(const QImage& image) { return image.isNull() ? QColor() : image.pixelColor(0, 0); }

class ImageCacheTest : public ::testing::Test {
 protected:
  // Two levels below the temporary folder, neither of which exists yet, so the cache has to create
  // the parent as well.
  QString folder() const { return QDir(dir_.path()).filePath("Documents/ImageCache"); }
  QTemporaryDir dir_;
};

TEST_F(ImageCacheTest, MakesItsFolder) {
  PokImageCache cache(folder());
  EXPECT_TRUE(QDir(folder()).exists());
}

TEST_F(ImageCacheTest, StoreIsServedFromMemoryAtOnce) {
  PokImageCache cache(folder());
  const QImage red = solid(Qt::red);
  cache.storeImage(red, "/videos/a.mp4");
  // Copies of a QImage that share their pixels have the same cacheKey, so equality here means the
  // stored picture itself came back, not one decoded from the file.
  EXPECT_EQ(cache.imageFromMemoryCacheForKey("/videos/a.mp4").cacheKey(), red.cacheKey());
  EXPECT_EQ(cache.imageFromCacheForKey("/videos/a.mp4").cacheKey(), red.cacheKey());
}

TEST_F(ImageCacheTest, AfterARestartTheFileIsReadBackIntoMemory) {
  {
    PokImageCache cache(folder());
    cache.storeImage(solid(Qt::red, 100, 75), "/videos/a.mp4");
    cache.flush();
  }
  PokImageCache restarted(folder());
  EXPECT_TRUE(restarted.imageFromMemoryCacheForKey("/videos/a.mp4").isNull());
  const QImage read = restarted.imageFromCacheForKey("/videos/a.mp4");
  EXPECT_EQ(read.size(), QSize(100, 75));
  EXPECT_EQ(colourOf(read), QColor(Qt::red));
  // The same cacheKey shows that the disk read left its own result in memory, so a further lookup
  // needs no decoding.
  EXPECT_EQ(restarted.imageFromMemoryCacheForKey("/videos/a.mp4").cacheKey(), read.cacheKey());
}

// Keys that end alike must not share a file, whatever their shape.
TEST_F(ImageCacheTest, EveryKeyHasItsOwnFile) {
  // The same file name in two folders, the bare name, a trailing slash and non-ASCII text: a path
  // built from the last component or from a lossy conversion would make some of these collide.
  const std::vector<std::pair<QString, QColor>> entries = {
      {"/a/clip.mp4", Qt::red},   {"/b/clip.mp4", Qt::green},     {"clip.mp4", Qt::blue},
      {"/a/clip.mp4/", Qt::cyan}, {"名前/クリップ", Qt::magenta},
  };
  {
    PokImageCache cache(folder());
    for (const auto& [key, colour] : entries) cache.storeImage(solid(colour), key);
    cache.flush();
  }
  PokImageCache restarted(folder());
  for (const auto& [key, colour] : entries) {
    EXPECT_EQ(colourOf(restarted.imageFromDiskCacheForKey(key)), colour) << key.toStdString();
  }
  // Five keys must give exactly five files; fewer would mean sharing, more would mean leftovers.
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), qsizetype(entries.size()));
}

TEST_F(ImageCacheTest, TheLastStoreOfAKeyIsTheOneOnDisk) {
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
  {
    PokImageCache cache(folder());
    // The last pass has i = 59, and 59 % 3 = 2 picks blue, so any other colour on disk means the
    // writes were reordered.
    for (int i = 0; i < 60; ++i) cache.storeImage(solid(colours[i % 3]), "/v/a.mp4");
    cache.flush();
  }
  PokImageCache restarted(folder());
  EXPECT_EQ(colourOf(restarted.imageFromCacheForKey("/v/a.mp4")), QColor(Qt::blue));
  // Atomic writes leave no partial or temporary files behind.
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 1);
}

TEST_F(ImageCacheTest, MissingEmptyOrForeignEntriesReadAsNothing) {
  PokImageCache cache(folder());
  EXPECT_TRUE(cache.imageFromCacheForKey("/never/stored.mp4").isNull());
  EXPECT_TRUE(cache.imageFromCacheForKey("").isNull());
  EXPECT_TRUE(cache.diskCachePathWithKey("").isEmpty());

  // Puts bytes that are no PNG exactly where the cache will look for this key, so the lookup finds
  // a file but cannot decode it.
  QFile junk(cache.diskCachePathWithKey("/v/junk.mp4"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  EXPECT_TRUE(cache.imageFromCacheForKey("/v/junk.mp4").isNull());

  cache.storeImage(solid(Qt::red), "");
  cache.flush();
  // The one file is the junk written above; the store under the empty key added none.
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 1);
}

TEST_F(ImageCacheTest, ANullPictureLeavesNothingReadableOnDisk) {
  PokImageCache cache(folder());
  cache.storeImage(solid(Qt::red), "/v/a.mp4");
  // Follows a real store with no flush between them, so the removal has to take effect after the
  // red write still queued. The next line removes a key that never had a file.
  cache.storeImage(QImage(), "/v/a.mp4");
  cache.storeImage(QImage(), "/v/b.mp4");
  cache.flush();
  EXPECT_TRUE(cache.imageFromMemoryCacheForKey("/v/b.mp4").isNull());
  PokImageCache restarted(folder());
  EXPECT_TRUE(restarted.imageFromCacheForKey("/v/a.mp4").isNull());
  EXPECT_TRUE(restarted.imageFromCacheForKey("/v/b.mp4").isNull());
}

TEST_F(ImageCacheTest, AStoreWhileTheFileIsReadWinsInMemory) {
  {
    PokImageCache cache(folder());
    cache.storeImage(solid(Qt::red), "/v/a.mp4");
  }
  PokImageCache restarted(folder());
  // Not flushed, so the file may still hold red when it is read below. The expected green has to
  // hold whichever picture the disk read finds.
  restarted.storeImage(solid(Qt::green), "/v/a.mp4");
  // An older file read afterwards does not replace the newer picture in memory.
  EXPECT_EQ(colourOf(restarted.imageFromDiskCacheForKey("/v/a.mp4")), QColor(Qt::green));
}

TEST_F(ImageCacheTest, ThreadsStoreAndReadAtOnce) {
  PokImageCache cache(folder());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&cache, t] {
      for (int i = 0; i < 25; ++i) {
        // Each thread stores under its own keys, 4 x 25 = 100 in all, with colours that stay
        // within 0 to 255 (at most 180 and 240) and differ for each key.
        const QString key = QString("/t%1/clip%2.mp4").arg(t).arg(i);
        cache.storeImage(solid(QColor(t * 60, i * 10, 0)), key);
        // Reads the neighbour's key, thread 3 taking thread 0's, while that thread may still be
        // storing it. The result is not checked because either a picture or nothing is correct at
        // this moment.
        cache.imageFromCacheForKey(QString("/t%1/clip%2.mp4").arg((t + 1) % 4).arg(i));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  cache.flush();
  PokImageCache restarted(folder());
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 25; ++i) {
      EXPECT_EQ(colourOf(restarted.imageFromCacheForKey(QString("/t%1/clip%2.mp4").arg(t).arg(i))),
                QColor(t * 60, i * 10, 0));
    }
  }
}

// A PNG of one colour: a few kilobytes, whatever its size.
QByteArray pngOf(QSize size) {
  // One bit per pixel keeps the source small too: 5600 x 5600 takes 700 bytes a row, about 3.9 MB
  // before compression.
  QImage image(size, QImage::Format_Mono);
  image.fill(0);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return buffer.data();
}

// The size of the picture the cache reads back for `key`, read in a child process whose address
// space may grow by no more than `room` bytes; nothing when the child did not live to tell.
std::optional<QSize> readWithin(PokImageCache& cache, const QString& key, rlim_t room) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    // The first field of statm is the whole address space in pages, while RLIMIT_AS counts bytes,
    // hence the page size. Adding `room` to the present size makes the limit bound growth only,
    // however large the test process already is.
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    const rlimit limit{pages * rlim_t(::sysconf(_SC_PAGESIZE)) + room, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    const QImage image = cache.imageFromDiskCacheForKey(key);
    // A null image has sides 0 x 0, so a refused file is reported as QSize(0, 0) and stays
    // distinct from a child that died. _exit then skips the destructors and exit handlers copied
    // from the parent.
    const int sides[2] = {image.width(), image.height()};
    ::_exit(::write(pipeEnds[1], sides, sizeof sides) == sizeof sides ? 0 : 3);
  }
  ::close(pipeEnds[1]);
  int sides[2] = {};
  // With the parent's write end closed, the read returns 0 once a child that wrote nothing is
  // gone, instead of blocking.
  const ssize_t got = child > 0 ? ::read(pipeEnds[0], sides, sizeof sides) : 0;
  ::close(pipeEnds[0]);
  int status = 0;
  // A failed fork is tested first, because waitpid(-1) would wait for any child.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0 || got != sizeof sides)
    return std::nullopt;
  return QSize(sides[0], sides[1]);
}

// A cached file is read as a download is: a few hundred bytes declaring a 1.2 GB text chunk or
// 31 million pixels cost what they hold, not what they declare.
TEST_F(ImageCacheTest, AFileIsReadOnlyAsFarAsWhatItHoldsAndThePixelBudget) {
  const QByteArray plain = pngOf({32, 24});
  // The closing chunk of a PNG is 12 bytes: a 4-byte length, the type at offset 4 and a 4-byte
  // checksum.
  const QByteArray end = plain.right(12);
  ASSERT_EQ(end.mid(4, 4), "IEND");
  // The first file gets a chunk before its end whose length field, 4b000025, declares
  // 1,258,291,237 bytes. The pixel data come earlier, so 32 x 24 is still expected. The second is
  // a well-formed PNG of 31,360,000 pixels, which must read as null.
  const struct {
    const char* what;
    QByteArray file;
    QSize read;
  } cases[] = {
      {"a text chunk past the end",
       plain.chopped(12) + QByteArray::fromHex("4b000025") + "tEXtComment: a few bytes" + end,
       QSize(32, 24)},
      {"5600 x 5600 pixels", pngOf({5600, 5600}), QSize(0, 0)},
  };
  PokImageCache cache(folder());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile file(cache.diskCachePathWithKey(c.what));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(c.file), c.file.size());
    file.close();
    // 200 << 20 is 200 MB of room, far less than the declared chunk, so allocating by the declared
    // length would fail in the child.
    EXPECT_EQ(readWithin(cache, c.what, 200 << 20), std::optional(c.read));
  }
}

TEST(SharedImageCache, IsOneCacheInTheDocumentsFolder) {
  // Two threads may race for the first call. Each writes its own slot, and the joins come before
  // the slots are read, so no lock is needed.
  PokImageCache* seen[2] = {};
  std::thread a([&] { seen[0] = &PokImageCache::shareImageCache(); });
  std::thread b([&] { seen[1] = &PokImageCache::shareImageCache(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0]->imgDiskCachePath(), QDir(platform::Paths::documents()).filePath("ImageCache"));
  EXPECT_TRUE(QDir(seen[0]->imgDiskCachePath()).exists());
}

}  // namespace
