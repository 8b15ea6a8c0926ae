/*
 * Checks that saving a picture either leaves a complete file or reports a fault and leaves what
 * was there before. The first test goes through ordinary successes and failures in a temporary
 * folder. The second needs a file system that is really full, so it starts itself again on a small
 * disk and does its checks in that second run, for direct saves and for the share sheet.
 */
#include "platform/image_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "platform/paths.h"
#include "platform/share_sheet.h"
#include "platform/testing/small_disk.h"
#include "platform/testing/wait.h"

namespace {

using Fault = platform::ImageFile::Fault;
using platform::testing::waitUntil;

QImage picture(QSize size, Qt::GlobalColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

TEST(ImageFile, APictureIsSavedWholeOrNoFileIsLeft) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  struct Case {
    const char* name;
    QImage image;
    QString file;
    std::optional<Fault> fault;
  } cases[] = {
      {"saved", picture({64, 48}, Qt::darkCyan), "a.png", std::nullopt},
      {"replaced", picture({32, 24}, Qt::darkCyan), "a.png", std::nullopt},
      {"null picture", QImage(), "null.png", Fault::NotEncoded},
      {"missing folder", picture({8, 8}, Qt::red), "none/a.png", Fault::NotWritten},
      {"a folder in the way", picture({8, 8}, Qt::red), "folder", Fault::NotWritten},
  };
  // The cases share one folder and depend on their order: "replaced" saves 32 by 24 over the 64 by
  // 48 file that "saved" left, and the size read back shows which of them is there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = QDir(dir.path()).filePath(c.file);
    EXPECT_EQ(platform::ImageFile::save(c.image, path), c.fault);
    if (c.fault) {
      // For "a folder in the way" the path still exists, so the check is for a regular file and
      // not for existence.
      EXPECT_FALSE(QFileInfo(path).isFile());
      continue;
    }
    const QImage read(path);
    EXPECT_EQ(read.size(), c.image.size());
    // The point (10, 10) lies inside both saved sizes.
    EXPECT_EQ(QColor(read.pixel(10, 10)), QColor(Qt::darkCyan));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.png"})
      << "no temporary file left behind";
}

// On a real file system that is full (ENOSPC): a 64 KiB tmpfs as the home, filled up. The write
// fails after the encoder's work is done, where libpng's own writes used to fail.
TEST(ImageFile, OnAFullDiskNothingIsSavedAndTheCallerHearsWhy) {
  const QString disk = platform::testing::smallDisk();
  // Without a small disk this is the outer run: it starts the test again on a 64 KiB one and
  // passes on the result, or skips where that can't be set up. The inner run finds the disk and
  // goes on below.
  if (disk.isEmpty()) {
    QTemporaryDir mountPoint;
    const auto run = platform::testing::runOnSmallDisk(mountPoint.path(), 64);
    if (!run.ran) GTEST_SKIP() << run.output;
    EXPECT_TRUE(run.passed) << run.output;
    return;
  }
  qputenv("PORCHLIGHT_HOME", disk.toUtf8());
  const QDir folder(disk);
  const QString earlier = folder.filePath("earlier.png");
  ASSERT_EQ(platform::ImageFile::save(picture({16, 16}, Qt::red), earlier), std::nullopt);
  const QString shared = QDir(platform::Paths::documents()).filePath("Shared");
  // The folder and the earlier picture must be made while there is still room.
  ASSERT_TRUE(QDir().mkpath(shared));
  QFile filler(folder.filePath("filler"));
  // Unbuffered, so that each write meets the disk at once and its result tells when the space has
  // run out.
  ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  const QByteArray block(4096, 'x');
  // At most 16 blocks of 4096 bytes fit in 64 KiB, so a short or failed write soon ends the loop.
  while (filler.write(block) == block.size()) {
  }
  const QImage large = picture({320, 240}, Qt::darkCyan);

  EXPECT_EQ(platform::ImageFile::save(large, folder.filePath("new.png")), Fault::DiskFull);
  EXPECT_EQ(platform::ImageFile::save(large, earlier), Fault::DiskFull);
  EXPECT_EQ(QImage(earlier).pixel(0, 0), QColor(Qt::red).rgb()) << "the earlier file is kept";
  EXPECT_EQ(folder.entryList(QDir::Files), (QStringList{"earlier.png", "filler"}));

  std::optional<bool> shareCompleted;
  platform::ShareSheet::shared().shareImage(
      large, platform::ShareSheet::kOpenFolder,
      [&](bool completed, const QString&) { shareCompleted = completed; });
  // The share sheet may answer later, so the test waits for its callback before reading the
  // result.
  ASSERT_TRUE(waitUntil([&] { return shareCompleted.has_value(); }));
  EXPECT_FALSE(*shareCompleted);
  EXPECT_TRUE(QDir(shared).entryList(QDir::Files).isEmpty());
}

}  // namespace
