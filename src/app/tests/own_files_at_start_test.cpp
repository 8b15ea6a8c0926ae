#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/testing/file_mode.h"
#include "platform/testing/pipe_in_place.h"
#include "platform/testing/wait.h"

namespace {

using platform::testing::waitUntil;

// The app started on a data folder of its own (so with a meeting point of its own too).
void startIn(QProcess& app, const QString& home, const QStringList& arguments = {},
             const QString& config = {}) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PORCHLIGHT_HOME", home);
  if (!config.isEmpty()) environment.insert("PORCHLIGHT_CONFIG", config);
  app.setProcessEnvironment(environment);
  app.setProcessChannelMode(QProcess::ForwardedChannels);
  app.start(PORCHLIGHT_PROGRAM, arguments);
}

// What an earlier version left readable by others (recordings, pictures, the settings) is the
// user's alone once the app has started.
TEST(OwnFilesAtStart, WhatEarlierVersionsLeftOpenIsClosed) {
  QTemporaryDir home;
  const QStringList files = {
      "Documents/recVideo/1765700000.mp4", "Documents/ImageCache/0a1b.png",
      "Documents/device-list.json",        "Caches/WebImageCache/2c3d",
      "Config/user-defaults.json",         "Pictures/porchlight/1765700001.png",
  };
  QStringList folders = {"Documents", "Caches", "Config", "Pictures/porchlight"};
  for (const QString& name : files) {
    const QString path = home.filePath(name);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(name.endsWith(".json") ? "{}" : "bytes");
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    const QString folder = QFileInfo(name).path();
    if (!folders.contains(folder)) folders << folder;
  }
  for (const QString& name : folders)
    ASSERT_EQ(::chmod(QFile::encodeName(home.filePath(name)).constData(), 0755), 0);

  QProcess app;
  startIn(app, home.path());
  ASSERT_TRUE(app.waitForStarted());
  const auto closed = [&] {
    for (const QString& name : files)
      if (platform::testing::modeOf(home.filePath(name)) != 0600) return false;
    for (const QString& name : folders)
      if (platform::testing::modeOf(home.filePath(name)) != 0700) return false;
    return true;
  };
  EXPECT_TRUE(waitUntil([&] { return closed() || app.state() != QProcess::Running; }, 60000));
  for (const QString& name : files)
    EXPECT_EQ(platform::testing::modeOf(home.filePath(name)), 0600u) << name.toStdString();
  for (const QString& name : folders)
    EXPECT_EQ(platform::testing::modeOf(home.filePath(name)), 0700u) << name.toStdString();
  // The user's own pictures folder is theirs to set.
  EXPECT_EQ(platform::testing::modeOf(home.filePath("Pictures")), 0755u);
  app.terminate();
  EXPECT_TRUE(waitUntil([&] { return app.state() == QProcess::NotRunning; }, 60000));
}

// The pictures shared as files in an earlier run go at the next start once a day old, not only
// at the next share; a picture shared lately stays for whoever is reading it.
TEST(OwnFilesAtStart, SharedPicturesADayOldGoAtStart) {
  QTemporaryDir home;
  const QDir shared(home.filePath("Caches/Shared"));
  ASSERT_TRUE(shared.mkpath("."));
  const std::pair<const char*, qint64> pictures[] = {{"old.png", 2 * 24 * 3600}, {"new.png", 60}};
  for (const auto& [name, age] : pictures) {
    QFile file(shared.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    ASSERT_TRUE(file.flush());  // else the write at close dates it now
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age),
                                 QFileDevice::FileModificationTime));
  }

  QProcess app;
  startIn(app, home.path());
  ASSERT_TRUE(app.waitForStarted());
  EXPECT_TRUE(waitUntil(
      [&] { return !shared.exists("old.png") || app.state() != QProcess::Running; }, 60000));
  EXPECT_EQ(shared.entryList(QDir::Files), QStringList{"new.png"});
  app.terminate();
  EXPECT_TRUE(waitUntil([&] { return app.state() == QProcess::NotRunning; }, 60000));
}

// A pipe in place of the configuration kept the window from ever showing.
TEST(OwnFilesAtStart, AConfigurationThatIsAPipeDoesNotHoldTheWindowBack) {
  QTemporaryDir home;
  // Never rescued within the test's wait: a start that waits on the pipe does not end.
  platform::testing::PipeInPlace config(home.filePath("config.json"), 600000);
  ASSERT_TRUE(config.made());
  const QString screenshot = home.filePath("window.png");
  QProcess app;
  startIn(app, home.path(), {"--screenshot", screenshot}, home.filePath("config.json"));
  ASSERT_TRUE(app.waitForStarted());
  const bool ended = waitUntil([&] { return app.state() == QProcess::NotRunning; }, 60000);
  if (!ended) {
    app.kill();
    app.waitForFinished();
  }
  EXPECT_TRUE(ended) << "the start waits on the pipe";
  EXPECT_EQ(app.exitCode(), 0);
  EXPECT_TRUE(QFile::exists(screenshot)) << "the window never showed";
}

}  // namespace
