/*
 * Checks how the app reads files in its own folders and keeps them closed to other users. Reading
 * is tried against different things standing at one path, and each result is compared by fault,
 * bytes and reason. The second test makes folders and tightens an older tree, and compares
 * permission bits before and after.
 */
#include "platform/own_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "platform/testing/pipe_in_place.h"

namespace {

using platform::OwnFiles;
using Fault = OwnFiles::Read::Fault;

// Uses lstat, so a link would be looked at itself and not followed. The mask keeps the permission
// bits and drops the file type; a path that can't be examined gives 0, which no expected mode here
// equals.
mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Anything may stand where the app left a file; only a regular file within the limit is read,
// and nothing waits on what stands there instead.
TEST(OwnFiles, OnlyARegularFileWithinTheLimitIsRead) {
  QTemporaryDir dir;
  const QString path = dir.filePath("kept.json");
  // The limit itself is allowed: 16 bytes are read and 17 are refused as too large.
  constexpr qint64 kLimit = 16;
  struct Case {
    const char* name;
    std::function<void()> make;
    Fault fault;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"missing", [] {}, Fault::Missing, {}},
      {"a file", [&] { write(path, "{\"a\":1}"); }, Fault::None, "{\"a\":1}"},
      {"empty", [&] { write(path, {}); }, Fault::None, {}},
      {"at the limit", [&] { write(path, QByteArray(kLimit, 'x')); }, Fault::None,
       QByteArray(kLimit, 'x')},
      {"past the limit", [&] { write(path, QByteArray(kLimit + 1, 'x')); }, Fault::TooLarge, {}},
      {"a link to a file",
       [&] {
         write(dir.filePath("target"), "linked");
         QFile::link(dir.filePath("target"), path);
       },
       Fault::None, "linked"},
      {"a folder", [&] { QDir().mkpath(path); }, Fault::NotAFile, {}},
      {"a device that never ends", [&] { QFile::link("/dev/zero", path); }, Fault::NotAFile, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses the same path, so whatever the last one left must go first. The first call
    // removes a file or a link, the second a folder.
    QFile::remove(path);
    QDir(path).removeRecursively();
    c.make();
    const OwnFiles::Read read = OwnFiles::read(path, kLimit);
    EXPECT_EQ(read.fault, c.fault);
    EXPECT_EQ(read.bytes, c.bytes);
    // A missing file is an ordinary state and comes without a reason; the other faults must
    // explain themselves.
    const bool toldWhy = c.fault != Fault::None && c.fault != Fault::Missing;
    EXPECT_EQ(read.reason.isEmpty(), !toldWhy) << read.reason.toStdString();
    // A percent sign would mean that a placeholder in the message was never filled in.
    EXPECT_FALSE(read.reason.contains('%')) << read.reason.toStdString();
  }
  platform::testing::PipeInPlace pipe(dir.filePath("pipe.json"));
  ASSERT_TRUE(pipe.made());
  EXPECT_EQ(OwnFiles::read(dir.filePath("pipe.json"), kLimit).fault, Fault::NotAFile);
  EXPECT_FALSE(pipe.rescued());
}

// Folders and files left open by earlier versions become the user's alone; what a link points
// to elsewhere is not the app's to change.
TEST(OwnFiles, MadeFoldersAndTightenedTreesAreTheUsersAlone) {
  QTemporaryDir dir;
  const QString made = dir.filePath("new/own");
  ASSERT_TRUE(OwnFiles::makeFolder(made));
  EXPECT_EQ(modeOf(made), 0700u);
  // Making a folder that already exists counts as success, so callers needn't check first.
  EXPECT_TRUE(OwnFiles::makeFolder(made));

  const QString root = dir.filePath("old");
  QDir().mkpath(root + "/recVideo");
  write(root + "/recVideo/1.mp4", "mp4");
  write(root + "/device-list.json", "{}");
  write(dir.filePath("elsewhere.png"), "png");
  QFile::link(dir.filePath("elsewhere.png"), root + "/link.png");
  // The last entry lies outside the tree and is reached only through link.png, so its mode must
  // stay 0644. The others lose what group and others could do: 0775 becomes 0700 for a folder,
  // 0640 becomes 0600 for a file.
  const struct {
    QString path;
    mode_t before, after;
  } entries[] = {
      {root, 0755, 0700},
      {root + "/recVideo", 0775, 0700},
      {root + "/recVideo/1.mp4", 0644, 0600},
      {root + "/device-list.json", 0640, 0600},
      {dir.filePath("elsewhere.png"), 0644, 0644},
  };
  // The modes are set explicitly, because those of newly made files depend on the umask of the
  // process.
  for (const auto& e : entries) ASSERT_EQ(::chmod(QFile::encodeName(e.path), e.before), 0);
  OwnFiles::tighten(root);
  for (const auto& e : entries) EXPECT_EQ(modeOf(e.path), e.after) << e.path.toStdString();
}

}  // namespace
